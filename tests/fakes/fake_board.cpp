/*
 * Runs a fake board on loopback TCP. A board thread accepts one host at a time and greets it. It
 * then loops: it flushes queued messages, reads bytes into a buffer and cuts framed messages out
 * of it, and Handle records and answers each one over the fake kernel's memory. Every message the
 * board makes itself goes through SendRaw, which frames it, applies the fault the test chose and
 * writes it with Write, a byte at a time when dribbling. Test threads only queue bytes in the
 * outbox or copy the records, both under the mutex. A discovery datagram responder and a builder
 * of discovery replies sit alongside the board.
 */
#include "fakes/fake_board.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <md5.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/addr24.h"
#include "simboard/wire_bytes.h"

namespace tsw::testing {

namespace {

// The download handler sends a status, granting more credit, after this many image bytes since the
// last status, and again once the whole image has come.
constexpr uint32_t kStatusEvery = 2048;
constexpr uint32_t kGrantedCredit = 4096;
// Each poll waits at most this long, so a stop request is seen within a few milliseconds.
constexpr int kPollMs = 5;

using simboard::Big32;
using simboard::PutBig16;
using simboard::PutBig32;
using simboard::PutLittle32;

// Turns the three address bytes that open a memory request (p[0], then p[1..2] little-endian) plus
// an offset i into an index into the fake kernel's memory. The offset is added in address form
// before converting, and the AND with kMemorySize - 1 drops the higher bits.
uint32_t PhysicalOfPayload(const uint8_t *p, unsigned i) {
  ADDR24 a = MakeAddr24(p[0], uint16_t(p[1] | p[2] << 8));
  return Addr24ToPhysical(Addr24Add(a, int32_t(i))) & (FakeKernel::kMemorySize - 1);
}

// MD5 over a followed by b. With nb zero only a is hashed, which is how the login check gets the
// inner digest of the pass phrase.
std::array<uint8_t, 16> Md5(const uint8_t *a, size_t na, const uint8_t *b, size_t nb) {
  std::array<uint8_t, 16> out;
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, a, na);
  if (nb)
    MD5Update(&ctx, b, nb);
  MD5Final(out.data(), &ctx);
  return out;
}

} // namespace

uint32_t FakeBoard::Loopback() { return htonl(INADDR_LOOPBACK); }

FakeBoard::FakeBoard() {
  // The challenge is fixed at 0x10, 0x11 and so on for its 26 bytes, so a test can work out the
  // login answer it expects.
  for (unsigned i = 0; i < challenge.size(); ++i)
    challenge[i] = uint8_t(0x10 + i);
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // No port is set, so bind takes port 0 and the system picks a free one; getsockname reads it
  // back into port_.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = Loopback();
  ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(listen_, 4);
  socklen_t len = sizeof a;
  getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
  port_ = ntohs(a.sin_port);
  // The thread starts last, once the listening socket and port_ are ready for Run.
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

FakeBoard::~FakeBoard() {
  // The thread is stopped and joined before Drop, so the board thread no longer touches the client
  // socket or in_ when they are closed and cleared.
  thread_.request_stop();
  thread_.join();
  Drop();
  ::close(listen_);
}

void FakeBoard::Drop() {
  // The exchange makes a given descriptor close only once. From then on client_ reads as -1, which
  // Run takes as the cue to accept again.
  int fd = client_.exchange(-1);
  if (fd >= 0)
    ::close(fd);
  // Leftover bytes of the old connection must not be parsed as the start of the next connection's
  // messages.
  in_.clear();
}

std::vector<FakeBoard::Message> FakeBoard::Received() {
  std::lock_guard lock(mutex_);
  // Returned by value, so the caller can look at it while the board thread keeps appending.
  return received_;
}

size_t FakeBoard::CountOf(uint16_t type) {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const Message &m : received_)
    n += m.type == type;
  return n;
}

bool FakeBoard::WaitFor(uint16_t type, uint32_t ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Checks about once a millisecond. The last check, after the deadline, catches a message that
  // came during the final sleep.
  while (std::chrono::steady_clock::now() < end) {
    if (CountOf(type))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return CountOf(type) > 0;
}

// Builds a message of version 1 with sequence 0 and a six-byte zero trailer; a 3-byte payload
// gives 12 + 3 + 6 = 21 bytes. It is queued, not written, so it goes out on the board thread and
// is never passed to faultFor.
void FakeBoard::Send(uint16_t type, const std::vector<uint8_t> &payload) {
  std::vector<uint8_t> m;
  PutBig32(m, 1);
  m.push_back(uint8_t(type >> 8));
  m.push_back(uint8_t(type));
  m.push_back(0);
  m.push_back(0);
  PutBig32(m, uint32_t(payload.size()));
  m.insert(m.end(), payload.begin(), payload.end());
  m.resize(m.size() + 6, 0);
  SendBytes(m);
}

std::vector<uint8_t> FakeBoard::Downloaded() {
  std::lock_guard lock(mutex_);
  return downloaded_;
}

namespace {
// Waits until the host has read everything sent to it; a host that never
// reads again is given up on after a while.
void WaitUntilTaken(int hostSocket) {
  // FIONREAD gives the bytes still unread on the host's socket. The loop yields until that count
  // is zero, the ioctl fails or a million rounds have passed.
  constexpr int kGiveUpAfter = 1000000;
  int waiting = 0;
  for (int i = 0; i < kGiveUpAfter && ::ioctl(hostSocket, FIONREAD, &waiting) == 0 && waiting > 0; ++i)
    std::this_thread::yield();
}
} // namespace

void FakeBoard::Write(const std::vector<uint8_t> &bytes) {
  // Returns without a word when there is no client, or when send fails or returns 0. MSG_NOSIGNAL
  // keeps a closed peer from raising SIGPIPE.
  int fd = client_;
  if (fd < 0)
    return;
  const int host = dribbleTo;
  size_t done = 0;
  while (done < bytes.size()) {
    // With dribbleTo set, each send carries one byte and then waits until the host has read it, so
    // the host receives the message a byte per read. Otherwise each send takes as much as it can.
    size_t n = host >= 0 ? 1 : bytes.size() - done;
    ssize_t r = ::send(fd, bytes.data() + done, n, MSG_NOSIGNAL);
    if (r <= 0)
      return;
    done += size_t(r);
    if (host >= 0)
      WaitUntilTaken(host);
  }
}

bool FakeBoard::Idle() {
  // busy_ is tested before and again under the lock. Run sets it while it holds taken outbox
  // messages or handles received bytes, so true means no work was in hand at either point and no
  // host bytes were waiting unread.
  int fd = client_;
  int waiting = 0;
  if (fd < 0 || busy_ || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting > 0)
    return false;
  std::lock_guard lock(mutex_);
  return outbox_.empty() && !busy_;
}

void FakeBoard::SendRaw(uint16_t type, const std::vector<uint8_t> &payload, uint32_t claimedLength,
                        std::optional<uint16_t> answering) {
  // A reply carries its request's sequence unless ownSequence is set. The board's counter advances
  // on every message either way and restarts at 0 with each connection.
  const uint16_t sequence = answering && !ownSequence ? *answering : sequence_;
  ++sequence_;
  std::vector<uint8_t> m;
  PutBig32(m, 1);
  m.push_back(uint8_t(type >> 8));
  m.push_back(uint8_t(type));
  m.push_back(uint8_t(sequence >> 8));
  m.push_back(uint8_t(sequence));
  // claimedLength may differ from the payload's size; Reply uses this for oversized length claims.
  PutBig32(m, claimedLength);
  m.insert(m.end(), payload.begin(), payload.end());
  m.resize(m.size() + 6, 0);
  // faultFor is asked once per message, on the board thread. half is the first size/2 bytes, e.g.
  // 9 of an 18-byte empty message.
  const Fault fault = faultFor ? faultFor(type) : Fault::None;
  const std::vector<uint8_t> half(m.begin(), m.begin() + long(m.size() / 2));
  switch (fault) {
  case Fault::None: Write(m); break;
  case Fault::Drop: return;
  case Fault::Double:
    Write(m);
    Write(m);
    break;
  case Fault::EarlierFirst:
    // lastSent_ is empty before the first message sent whole, so an EarlierFirst on the very first
    // message adds nothing.
    Write(lastSent_);
    Write(m);
    break;
  // Drop, CutShort and CloseMidway return before lastSent_ is set, so a later EarlierFirst repeats
  // the last message that was neither lost nor cut.
  case Fault::CutShort: Write(half); return;
  case Fault::CloseMidway:
    Write(half);
    Drop();
    return;
  case Fault::WrongVersion:
    // Flips a bit in the low byte of the version word, so version 1 goes out as 3.
    m[3] ^= 2;
    Write(m);
    break;
  case Fault::DirtyTrailer:
    // The last trailer byte, otherwise zero.
    m.back() = 1;
    Write(m);
    break;
  }
  lastSent_ = m;
}

void FakeBoard::SendEventBeforeReply() {
  std::vector<uint8_t> event;
  {
    std::lock_guard lock(mutex_);
    // Swapping under the lock takes the event exactly once, so it goes ahead of one reply only.
    // The empty vector left behind lets later replies go out alone.
    event.swap(eventBeforeReply);
  }
  if (!event.empty())
    SendRaw(eventBeforeReplyType, event, uint32_t(event.size()));
}

void FakeBoard::Reply(const Message &request, uint16_t type, const std::vector<uint8_t> &payload) {
  SendEventBeforeReply();
  // Matched against the request's type. 0x4099 then replaces the usual request type | 0x4000.
  if (wrongReplyTypeFor != 0 && wrongReplyTypeFor == request.type)
    type = 0x4099;
  // A 3-byte payload with oversizedReplyLength 10 goes out as those 3 bytes plus seven 0xEE bytes,
  // claiming 10. A longer payload is cut to the claim. Above 65536 the body is left as it is, and
  // the claim exceeds the bytes sent.
  uint32_t claimed = oversizedReplyLength ? oversizedReplyLength.load() : uint32_t(payload.size());
  std::vector<uint8_t> body = payload;
  if (oversizedReplyLength && oversizedReplyLength <= 65536)
    body.resize(oversizedReplyLength, 0xEE);
  SendRaw(type, body, claimed, request.sequence);
}

void FakeBoard::SendStatus(uint32_t finished, uint32_t downloaded) {
  std::vector<uint8_t> status;
  // Three little-endian words (finished, downloaded, credit) come first, then "loading" with its
  // terminating zero. That is 20 bytes before any padding, sent as type 9.
  PutLittle32(status, finished);
  PutLittle32(status, downloaded);
  PutLittle32(status, kGrantedCredit);
  const char text[] = "loading";
  status.insert(status.end(), text, text + sizeof text);
  status.resize(status.size() + statusPadding, 0);
  SendRaw(9, status, uint32_t(status.size()));
}

void FakeBoard::SendBytes(const std::vector<uint8_t> &bytes) {
  std::lock_guard lock(mutex_);
  outbox_.push_back(bytes);
}

void FakeBoard::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    // With no client, waits up to kPollMs for a connection. busy_ stays set from accept until the
    // greeting is sent, so Idle does not report idle in between.
    if (client_ < 0) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, kPollMs) <= 0)
        continue;
      busy_ = true;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        busy_ = false;
        continue;
      }
      client_ = fd;
      // Each connection starts afresh with the sequence count, the copy EarlierFirst repeats and
      // the download's count toward the next status. received_ and downloaded_ carry over.
      sequence_ = 0;
      lastSent_.clear();
      {
        std::lock_guard lock(mutex_);
        sinceStatus_ = 0;
      }
      // With a pass phrase the greeting is the challenge, type 1; otherwise it is the acceptance
      // 0x4002 at once.
      if (passPhrase)
        SendRaw(1, std::vector<uint8_t>(challenge.begin(), challenge.end()), uint32_t(challenge.size()));
      else
        SendRaw(0x4002, {}, 0);
      busy_ = false;
      continue;
    }
    std::vector<std::vector<uint8_t>> out;
    {
      std::lock_guard lock(mutex_);
      // The outbox is taken whole under the lock and written outside it, so test threads can keep
      // queueing. busy_ is set under the same lock, so Idle counts the taken messages as work in
      // hand.
      busy_ = !outbox_.empty();
      out.swap(outbox_);
    }
    for (const auto &m : out)
      Write(m);
    busy_ = false;
    pollfd p{client_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0)
      continue;
    busy_ = true;
    uint8_t buf[4096];
    ssize_t n = ::recv(client_, buf, sizeof buf, 0);
    // A read of 0 or an error ends the connection, and the loop goes back to accepting.
    if (n <= 0) {
      Drop();
      busy_ = false;
      continue;
    }
    in_.insert(in_.end(), buf, buf + n);
    Serve();
    busy_ = false;
  }
}

void FakeBoard::Serve() {
  // Each message is 12 header bytes (version, type, sequence and length, all big-endian), then the
  // payload, then a six-byte trailer. A message stays in in_ until all of its bytes have come; a
  // length of 3 needs 21 bytes.
  while (in_.size() >= 12) {
    uint32_t length = Big32(in_.data() + 8);
    size_t whole = 12 + size_t(length) + 6;
    if (in_.size() < whole)
      return;
    Message m;
    m.version = Big32(in_.data());
    m.type = uint16_t(in_[4] << 8 | in_[5]);
    m.sequence = uint16_t(in_[6] << 8 | in_[7]);
    // The trailer's content is not checked; it is kept only in raw.
    m.payload.assign(in_.begin() + 12, in_.begin() + 12 + length);
    m.raw.assign(in_.begin(), in_.begin() + long(whole));
    in_.erase(in_.begin(), in_.begin() + long(whole));
    {
      std::lock_guard lock(mutex_);
      // Recorded before it is handled, so WaitFor and Received also see messages the board stays
      // silent on or drops the connection over.
      received_.push_back(m);
    }
    Handle(m);
    // Handle may drop the connection (type 10, disconnectAfter, CloseMidway). Drop has then
    // cleared in_, and nothing further is parsed.
    if (client_ < 0)
      return;
  }
}

void FakeBoard::Handle(const Message &m) {
  // A message ignored here is still recorded by Serve.
  if (silent)
    return;
  const uint8_t *p = m.payload.data();
  // Replies are typed as the request with bit 0x4000 set, so type 5 is answered with 0x4005.
  const uint16_t reply = uint16_t(m.type | 0x4000);
  switch (m.type) {
  case 2: {
    // The expected answer is MD5 of the challenge's first six bytes followed by MD5 of the pass
    // phrase. The host must send a payload as long as the challenge, with that digest at offsets 6
    // to 21. wrongLoginAnswer sends 0x4003 even for a good answer.
    std::array<uint8_t, 16> inner =
        Md5(reinterpret_cast<const uint8_t *>(passPhrase->data()), passPhrase->size(), nullptr, 0);
    std::array<uint8_t, 16> want = Md5(challenge.data(), 6, inner.data(), inner.size());
    bool good = m.payload.size() == challenge.size() && std::equal(want.begin(), want.end(), p + 6);
    SendRaw(good && !wrongLoginAnswer ? 0x4002 : 0x4003, {}, 0, m.sequence);
    return;
  }
  case 5: {
    std::vector<uint8_t> bytes;
    // Reads p[3] bytes starting at the address in p[0..2], forming each address separately through
    // PhysicalOfPayload.
    for (unsigned i = 0; i < p[3]; ++i)
      bytes.push_back(kernel.memory[PhysicalOfPayload(p, i)]);
    Reply(m, reply, bytes);
    return;
  }
  case 6:
  case 22:
    // Writes p[3] bytes taken from p[4] on, stopping early if the payload holds fewer.
    for (unsigned i = 0; i < p[3] && 4 + i < m.payload.size(); ++i)
      kernel.memory[PhysicalOfPayload(p, i)] = p[4 + i];
    Reply(m, reply, {});
    return;
  case 7: {
    // 259 bytes: the flash id little-endian at 0 and 1, the RAM size at 2, the 132-byte id block
    // at 127 to 258, and zeros elsewhere.
    std::vector<uint8_t> info(259, 0);
    info[0] = uint8_t(flashId);
    info[1] = uint8_t(flashId >> 8);
    info[2] = ramSize;
    std::copy(idBlock.begin(), idBlock.end(), info.begin() + 127);
    Reply(m, reply, info);
    return;
  }
  case 8: {
    // The image's total size (little-endian, 32 bits), this chunk's length (little-endian, 16
    // bits), then the chunk itself from offset 6.
    uint32_t size = uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    uint32_t n = uint32_t(p[4] | p[5] << 8);
    uint32_t total = 0;
    bool grant = false;
    {
      std::lock_guard lock(mutex_);
      downloaded_.insert(downloaded_.end(), p + 6, p + 6 + n);
      total = uint32_t(downloaded_.size());
      sinceStatus_ += n;
      // Take a 3000-byte image in 1024-byte chunks. The second chunk reaches 2048 and grants,
      // reporting 2048 finished. The third brings the total to 3072, at least 3000, so it grants
      // again, reporting 3000 finished and then sending the kernel variables.
      if (sinceStatus_ >= kStatusEvery || total >= size) {
        sinceStatus_ = 0;
        grant = true;
      }
    }
    // Checked before any status, so the chunk that reaches the limit is kept in downloaded_ but
    // gets no answer.
    if (disconnectAfter && total >= disconnectAfter) {
      Drop();
      return;
    }
    if (grant && !noDownloadStatus) {
      // Before the end, the finished figure is held below size by the min with size - 1.
      // endlessStatus keeps it there for good.
      const bool finished = total >= size && !endlessStatus;
      SendStatus(finished ? size : std::min(total, size - 1), total);
      if (finished) {
        // The queued event, if any, goes between the final status and the kernel variables message
        // 0x4009.
        SendEventBeforeReply();
        SendRaw(0x4009, kernelVariables, uint32_t(kernelVariables.size()));
      }
    }
    return;
  }
  case 0x4009:
    // With endlessStatus, each 0x4009 from the host brings another status reporting 0 finished, so
    // the download never completes.
    if (endlessStatus)
      SendStatus(0, uint32_t(Downloaded().size()));
    return;
  // Type 10 closes the connection without a reply.
  case 10: Drop(); return;
  case 11:
  case 15: Reply(m, reply, frame); return;
  case 13:
  case 16:
  case 17:
  case 23:
  case 25:
  case 26: Reply(m, reply, {}); return;
  case 18: {
    // The count is little-endian in p[2..3]. Result i is the low byte of 0xA0 + i, so it wraps for
    // counts past 96.
    uint16_t count = uint16_t(p[2] | p[3] << 8);
    std::vector<uint8_t> results(count);
    for (unsigned i = 0; i < count; ++i)
      results[i] = uint8_t(0xA0 + i);
    Reply(m, reply, results);
    return;
  }
  case 19: {
    // Stores p[3] at the address and answers with the byte it replaced.
    uint32_t at = PhysicalOfPayload(p, 0);
    uint8_t replaced = kernel.memory[at];
    kernel.memory[at] = p[3];
    Reply(m, reply, {replaced});
    return;
  }
  case 20:
    // The clear puts back the byte the set replaced.
    kernel.memory[PhysicalOfPayload(p, 0)] = p[3];
    Reply(m, reply, {});
    return;
  case 24: Reply(m, reply, watchReply); return;
  default: return; // keep-alives, event answers, status answers
  }
}

// Discovery.

FakeDiscoveryResponder::FakeDiscoveryResponder(uint16_t replyPort) : replyPort_(replyPort) {
  // Bound to loopback with port 0, so the system picks the port that is read back into port_. The
  // thread starts once that port is known.
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = FakeBoard::Loopback();
  ::bind(socket_, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(socket_, reinterpret_cast<sockaddr *>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

FakeDiscoveryResponder::~FakeDiscoveryResponder() {
  thread_.request_stop();
  thread_.join();
  ::close(socket_);
}

std::vector<std::vector<uint8_t>> FakeDiscoveryResponder::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeDiscoveryResponder::SetReplies(std::vector<std::vector<uint8_t>> replies) {
  std::lock_guard lock(mutex_);
  replies_ = std::move(replies);
}

void FakeDiscoveryResponder::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd p{socket_, POLLIN, 0};
    if (::poll(&p, 1, kPollMs) <= 0)
      continue;
    uint8_t buf[512];
    ssize_t n = ::recv(socket_, buf, sizeof buf, 0);
    // A zero-length datagram is still recorded and answered; only a failed recv is skipped.
    if (n < 0)
      continue;
    std::vector<std::vector<uint8_t>> replies;
    {
      std::lock_guard lock(mutex_);
      requests_.emplace_back(buf, buf + n);
      // The replies are copied under the lock and sent outside it, so SetReplies may change them
      // while a batch goes out. Every request gets the whole list, sent to loopback at replyPort_.
      replies = replies_;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = FakeBoard::Loopback();
    to.sin_port = htons(replyPort_);
    for (const auto &r : replies)
      ::sendto(socket_, r.data(), r.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
}

std::vector<uint8_t> DiscoveryReply(const std::string &name, uint16_t status, std::array<uint8_t, 4> address,
                                    std::array<uint8_t, 6> mac, uint16_t port) {
  // Layout: status little-endian at 2 and 3, the name at 4 cut to 40 bytes (with no terminator
  // when it fills them), the four address bytes at 44, the six MAC bytes at 48, the port
  // little-endian at 54 and 55, and zeros everywhere else.
  std::vector<uint8_t> r(86, 0);
  r[2] = uint8_t(status);
  r[3] = uint8_t(status >> 8);
  std::memcpy(r.data() + 4, name.data(), std::min<size_t>(name.size(), 40));
  std::copy(address.begin(), address.end(), r.begin() + 44);
  std::copy(mac.begin(), mac.end(), r.begin() + 48);
  r[54] = uint8_t(port);
  r[55] = uint8_t(port >> 8);
  return r;
}

} // namespace tsw::testing
