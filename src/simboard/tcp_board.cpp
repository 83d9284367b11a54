/*
 * Serves a debugger host over TCP on the loopback address, backed by a SimKernel. One client at a
 * time is accepted, sent a random challenge and logged in by an MD5 answer built from the pass
 * phrase; after that its framed messages are parsed in ReadMessages and dispatched in Handle to
 * the kernel. ServeTurn is the repeated step: it polls the client or listening socket, the serial
 * link, UDP discovery and a possible takeover, then runs a kernel slice and forwards its events.
 * Accept, Drop, Send and ReadMessages share the connection state (client_, in_, loggedIn_,
 * sequence_ and the two timestamps).
 */
#include "simboard/tcp_board.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <md5.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "compcore/link/kernelvars.h"
#include "foundation/addr24.h"
#include "simboard/wire_bytes.h"

namespace tsw::simboard {
namespace {

// Message types; Handle answers a request with its own type plus kReplyBit, and kLoginRefused is
// that bit on type 3.
enum : uint16_t {
  kChallenge = 1,
  kLoginResponse = 2,
  kReadMemory = 5,
  kWriteMemory = 6,
  kTargetInfo = 7,
  kDownloadData = 8,
  kDownloadStatus = 9,
  kDisconnect = 10,
  kStepInstruction = 11,
  kDownloadDone = 13,
  kEvent = 14,
  kRun = 15,
  kStop = 16,
  kStepStatement = 17,
  kEvaluateWatch = 18,
  kSetBreakpoint = 19,
  kClearBreakpoint = 20,
  kWriteProgram = 22,
  kWatchListChanged = 23,
  kReadWatchValues = 24,
  kWatchWindowOpen = 25,
  kStdinKey = 26,
  kReplyBit = 0x4000,
  kLoginRefused = 0x4003,
};

// A frame is a 12-byte big-endian header (a 32-bit word Send sets to 1, type at 4, sequence at 6,
// payload length at 8), the payload, then 6 zero bytes; a declared length above kMaxPayload drops
// the client.
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kTrailerSize = 6;
constexpr uint32_t kMaxPayload = 65536;
// A download status goes out once at least 2048 bytes arrived since the last one, or when the
// image is complete; kCredit rides in every status.
constexpr uint32_t kStatusEvery = 2048;
constexpr uint32_t kCredit = 4096;
constexpr unsigned kTargetInfoSize = 259;
// Offsets in the fixed event record; text stops at 254 bytes, so it ends at byte 555 and the
// record's last byte stays zero.
constexpr unsigned kEventSize = 557;
constexpr unsigned kEventFrameAt = 1, kEventCodeAt = 31, kEventStackAt = 286, kEventTextAt = 302;
constexpr unsigned kEventTextMax = 254;
// Only the first 6 challenge bytes enter the hash, and the host's digest sits 6 bytes into its
// login response.
constexpr unsigned kChallengeHashed = 6;
constexpr unsigned kDigestAt = 6;
constexpr int kIdlePollMs = 20;
constexpr unsigned kDiscoveryRequestSize = 88;
constexpr unsigned kDiscoveryReplySize = 86;
constexpr unsigned kDiscoveryNameSize = 40;
constexpr uint16_t kDiscoveryRunning = 0, kDiscoveryProgrammed = 1, kDiscoveryWaiting = 2;
// A locally administered Ethernet address: the board has no hardware.
constexpr uint8_t kDiscoveryMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// A payload address: segment, then the logical address low byte first.
uint16_t LogicalOf(const uint8_t *p) { return Little16(p + 1); }
// p[0] is the segment and p[1..2] the logical address, combined by the Addr24 helpers.
uint32_t PhysicalOf(const uint8_t *p) { return Addr24ToPhysical(MakeAddr24(p[0], LogicalOf(p))); }
// Where the CPU, with its window at the first page, runs what the host
// names by its window address: the host sends the top of the root space as
// segment 1 (the kernel's watch area at F980h comes as 01:E980).
uint16_t CpuAddressOf(const uint8_t *p) {
  // Below 10000h the CPU, window at page 0, sees physical memory at that same address; anything
  // above keeps the host's logical address as it came.
  const uint32_t physical = PhysicalOf(p);
  return physical <= 0xFFFF ? uint16_t(physical) : LogicalOf(p);
}

bool OnThisMachine(in_addr address) {
  // The whole 127/8 network is local without looking at interfaces.
  if ((ntohl(address.s_addr) >> 24) == IN_LOOPBACKNET)
    return true;
  ifaddrs *interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0)
    return false;
  bool found = false;
  // Matches each IPv4 interface address; if interfaces cannot be listed the asker counts as
  // remote.
  for (const ifaddrs *i = interfaces; i && !found; i = i->ifa_next)
    found = i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<const sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr == address.s_addr;
  ::freeifaddrs(interfaces);
  return found;
}

// MD5 of a followed by b; with nb zero only a is hashed.
std::array<uint8_t, 16> Md5(const uint8_t *a, size_t na, const uint8_t *b, size_t nb) {
  std::array<uint8_t, 16> out;
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, a, na);
  MD5Update(&ctx, b, nb);
  MD5Final(out.data(), &ctx);
  return out;
}

} // namespace

TcpBoard::TcpBoard(SimKernel &kernel, BoardOptions options) : kernel_(kernel), options_(std::move(options)) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(options_.port);
  // Backlog 1 on loopback; a second host waits in the queue, where ServeTurn's takeover poll can
  // see it.
  if (::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  socklen_t length = sizeof a;
  ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &length);
  // Read back because a port of 0 in the options lets the system choose one.
  port_ = ntohs(a.sin_port);
  // Discovery as a board on the network hears it: the IDE's request is a
  // broadcast, which only a socket bound to every address receives. Boards
  // side by side share the port; each hears every broadcast.
  if (options_.discoveryPort != 0) {
    discovery_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ::setsockopt(discovery_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in d{};
    d.sin_family = AF_INET;
    d.sin_addr.s_addr = htonl(INADDR_ANY);
    d.sin_port = htons(options_.discoveryPort);
    // Discovery is optional: a failed bind leaves discovery_ at -1, which poll skips.
    if (::bind(discovery_, reinterpret_cast<sockaddr *>(&d), sizeof d) != 0) {
      ::close(discovery_);
      discovery_ = -1;
    }
  }
}

TcpBoard::~TcpBoard() {
  Drop();
  ::close(listen_);
  if (discovery_ >= 0)
    ::close(discovery_);
}

void TcpBoard::Drop() {
  // Ends the connection: a half-read frame is thrown away and the next client must log in again.
  if (client_ >= 0)
    ::close(client_);
  client_ = -1;
  in_.clear();
  loggedIn_ = false;
}

void TcpBoard::Accept() {
  client_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  // On failure client_ stays negative, so ServeTurn keeps polling the listening socket.
  if (client_ < 0)
    return;
  int one = 1;
  ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A fresh connection restarts sequences and starts both timers, so GivesWay counts login time
  // from here.
  sequence_ = 0;
  acceptedAt_ = heardAt_ = options_.clock();
  std::random_device random;
  for (uint8_t &b : challenge_)
    b = uint8_t(random());
  Send(kChallenge, std::vector<uint8_t>(challenge_.begin(), challenge_.end()));
}

void TcpBoard::Send(uint16_t type, const std::vector<uint8_t> &payload, std::optional<uint16_t> answering) {
  // Replies carry the request's sequence, the board's own messages sequence_; sequence_ advances
  // on every send either way.
  const uint16_t sequence = answering.value_or(sequence_);
  ++sequence_;
  std::vector<uint8_t> m;
  PutBig32(m, 1);
  PutBig16(m, type);
  PutBig16(m, sequence);
  PutBig32(m, uint32_t(payload.size()));
  m.insert(m.end(), payload.begin(), payload.end());
  m.resize(m.size() + kTrailerSize, 0);
  // A short send is continued; a failed one drops the client, and every later Send is then a no-op
  // because client_ is negative.
  for (size_t done = 0; client_ >= 0 && done < m.size();) {
    ssize_t n = ::send(client_, m.data() + done, m.size() - done, MSG_NOSIGNAL);
    if (n <= 0) {
      Drop();
      return;
    }
    done += size_t(n);
  }
}

void TcpBoard::SendEvent(const BoardEvent &event) {
  std::vector<uint8_t> e(kEventSize, 0);
  e[0] = event.flags;
  std::copy(event.frame.begin(), event.frame.end(), e.begin() + kEventFrameAt);
  std::copy(event.code.begin(), event.code.end(), e.begin() + kEventCodeAt);
  std::copy(event.stack.begin(), event.stack.end(), e.begin() + kEventStackAt);
  const size_t text = std::min<size_t>(event.text.size(), kEventTextMax);
  std::memcpy(e.data() + kEventTextAt, event.text.data(), text);
  Send(kEvent, e);
}

std::vector<uint8_t> TcpBoard::KernelVariableMessage() {
  uint8_t message[kKernelVariableMessageSize];
  KernelVariablesToMessage(kernel_.LoadedVariables(), message);
  return std::vector<uint8_t>(message, message + sizeof message);
}

void TcpBoard::Download(const std::vector<uint8_t> &p) {
  if (p.size() < 6)
    return;
  // Payload: the image's total size (32-bit little-endian), the chunk's length (16-bit), then its
  // bytes; a length larger than what came is clipped, e.g. 106 bytes claiming 200 give 100.
  const uint32_t size = Little32(p.data());
  const uint32_t n = std::min<uint32_t>(uint32_t(Little16(&p[4])), uint32_t(p.size() - 6));
  image_.insert(image_.end(), p.begin() + 6, p.begin() + 6 + n);
  sinceStatus_ += n;
  const uint32_t total = uint32_t(image_.size());
  // The cut test fires once: the option is cleared, the partial image dropped and the connection
  // closed.
  if (options_.cutDownloadAfter != 0 && total >= options_.cutDownloadAfter) {
    options_.cutDownloadAfter = 0;
    image_.clear();
    sinceStatus_ = 0;
    Drop();
    return;
  }
  // With a size of 10000 and 1024-byte chunks, statuses go out at 2048, 4096, 6144, 8192 and at
  // 10000.
  if (sinceStatus_ < kStatusEvery && total < size)
    return;
  sinceStatus_ = 0;
  const bool complete = total >= size;
  if (complete) {
    kernel_.Load(image_);
    loaded_ = true;
  }
  std::vector<uint8_t> status;
  // The first word is the size only once complete, else 0; the text is sent with its terminating
  // NUL.
  PutLittle32(status, complete ? size : uint32_t(0));
  PutLittle32(status, total);
  PutLittle32(status, kCredit);
  const char text[] = "loading";
  status.insert(status.end(), text, text + sizeof text);
  Send(kDownloadStatus, status);
  if (complete) {
    image_.clear();
    // After the kernel loaded the image, a second message brings the host its kernel variables;
    // image_ is emptied for the next download.
    Send(kDownloadStatus | kReplyBit, KernelVariableMessage());
  }
}

void TcpBoard::Handle(const Message &m) {
  const uint8_t *p = m.payload.data();
  const size_t n = m.payload.size();
  const uint16_t reply = uint16_t(m.type | kReplyBit);
  if (!loggedIn_) {
    // Before login every message but the login response is ignored without answer.
    if (m.type != kLoginResponse)
      return;
    const std::array<uint8_t, 16> inner =
        Md5(reinterpret_cast<const uint8_t *>(options_.passPhrase.data()), options_.passPhrase.size(), nullptr, 0);
    const std::array<uint8_t, 16> want = Md5(challenge_.data(), kChallengeHashed, inner.data(), inner.size());
    // Expected digest is MD5(challenge[0..5] + MD5(pass phrase)); the payload must be as long as
    // the challenge, and a refusal also drops the client.
    loggedIn_ = n == challenge_.size() && std::equal(want.begin(), want.end(), p + kDigestAt);
    Send(loggedIn_ ? uint16_t(kLoginResponse | kReplyBit) : uint16_t(kLoginRefused), {}, m.sequence);
    if (!loggedIn_)
      Drop();
    return;
  }
  switch (m.type) {
  case kReadMemory:
    if (n >= 4)
      Send(reply, kernel_.ReadMemory(PhysicalOf(p), p[3]), m.sequence);
    return;
  case kWriteMemory:
  case kWriteProgram:
    if (n >= 4) {
      // At most p[3] bytes, and no more than the payload holds after its 4-byte header.
      const uint16_t count = uint16_t(std::min<size_t>(p[3], n - 4));
      kernel_.WriteMemory(PhysicalOf(p), std::vector<uint8_t>(p + 4, p + 4 + count));
      kernel_.NoteWrite(PhysicalOf(p), CpuAddressOf(p), count);
    }
    Send(reply, {}, m.sequence);
    return;
  case kTargetInfo: Send(reply, std::vector<uint8_t>(kTargetInfoSize, 0), m.sequence); return;
  case kDownloadData: Download(m.payload); return;
  case kDownloadDone: Send(reply, {}, m.sequence); return;
  case kDisconnect: Drop(); return;
  case kRun:
    // A run request whose first byte is 0 and carries a 16-bit value resets the program with it;
    // any other starts the run.
    if (n >= 3 && p[0] == 0)
      Send(reply, kernel_.Reset(Little16(&p[1])), m.sequence);
    else
      Send(reply, kernel_.StartRun(), m.sequence);
    return;
  case kStepInstruction: Send(reply, kernel_.StepInstruction(n >= 1 && p[0] != 0), m.sequence); return;
  case kStepStatement:
    kernel_.StartStatementStep(n >= 1 && p[0] != 0);
    Send(reply, {}, m.sequence);
    return;
  case kStop:
    kernel_.RequestStop();
    Send(reply, {}, m.sequence);
    return;
  case kSetBreakpoint:
    if (n >= 4)
      Send(reply, {kernel_.SetBreakpoint(PhysicalOf(p), p[3])}, m.sequence);
    return;
  case kClearBreakpoint:
    if (n >= 4)
      kernel_.ClearBreakpoint(PhysicalOf(p), p[3]);
    Send(reply, {}, m.sequence);
    return;
  case kWatchListChanged:
  case kWatchWindowOpen: Send(reply, {}, m.sequence); return;
  case kReadWatchValues: Send(reply, kernel_.WatchValues(), m.sequence); return;
  case kEvaluateWatch:
    if (n >= 4)
      Send(reply, kernel_.EvaluateWatch(Little16(&p[0]), Little16(&p[2])), m.sequence);
    return;
  case kStdinKey:
    if (n >= 1)
      kernel_.SendKey(p[0]);
    Send(reply, {}, m.sequence);
    return;
  // Unknown types get no answer.
  default: return; // keep-alives and the answers to the board's own messages
  }
}

bool TcpBoard::ReadMessages() {
  uint8_t buffer[8192];
  ssize_t got = ::recv(client_, buffer, sizeof buffer, MSG_DONTWAIT);
  // Non-blocking read: 0 means the host closed, EAGAIN only that nothing is waiting.
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
    Drop();
    return false;
  }
  if (got > 0) {
    in_.insert(in_.end(), buffer, buffer + got);
    heardAt_ = options_.clock();
  }
  // Takes every whole frame buffered; client_ is checked again because Handle may have dropped the
  // connection.
  while (client_ >= 0 && in_.size() >= kHeaderSize) {
    const uint32_t length = Big32(in_.data() + 8);
    if (length > kMaxPayload) {
      Drop();
      return false;
    }
    const size_t whole = kHeaderSize + length + kTrailerSize;
    if (in_.size() < whole)
      break;
    Message m;
    m.type = Big16(&in_[4]);
    m.sequence = Big16(&in_[6]);
    m.payload.assign(in_.begin() + kHeaderSize, in_.begin() + long(kHeaderSize + length));
    in_.erase(in_.begin(), in_.begin() + long(whole));
    Handle(m);
  }
  // True only when this call received bytes.
  return got > 0;
}

void TcpBoard::AnswerDiscovery() {
  uint8_t request[kDiscoveryRequestSize];
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t got =
      ::recvfrom(discovery_, request, sizeof request, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &length);
  // The board listens on 127.0.0.1 alone: an asker elsewhere could not
  // reach it.
  if (got != ssize_t(kDiscoveryRequestSize) || request[0] != 1 || !OnThisMachine(from.sin_addr))
    return;
  std::vector<uint8_t> reply(kDiscoveryReplySize, 0);
  const uint16_t status = kernel_.Running() ? kDiscoveryRunning : loaded_ ? kDiscoveryProgrammed : kDiscoveryWaiting;
  SetLittle16(&reply[2], status);
  // The name is cut to 39 bytes, so byte 43 stays zero before the address at 44.
  std::memcpy(reply.data() + 4, options_.name.data(), std::min<size_t>(options_.name.size(), kDiscoveryNameSize - 1));
  const uint32_t address = INADDR_LOOPBACK;
  for (int i = 0; i < 4; ++i)
    reply[44 + i] = uint8_t(address >> (24 - 8 * i));
  std::copy(std::begin(kDiscoveryMac), std::end(kDiscoveryMac), reply.begin() + 48);
  SetLittle16(&reply[54], port_);
  from.sin_port = htons(options_.discoveryReplyPort);
  ::sendto(discovery_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
}

bool TcpBoard::GivesWay(std::chrono::steady_clock::time_point now) const {
  // A logged-in client gives way after silenceLimit without data; one still logging in after
  // loginLimit from its accept.
  return loggedIn_ ? now - heardAt_ > options_.silenceLimit : now - acceptedAt_ > options_.loginLimit;
}

void TcpBoard::ServeTurn() {
  const auto now = options_.clock();
  const bool hearing = serial_ && serial_->MidFrame();
  // While the program runs, poll does not wait, so slices follow one another; idle turns wait 20
  // ms. A serial frame in progress counts as not running.
  const bool running = (client_ >= 0 || serial_) && kernel_.Running() && !hearing;
  // The fourth entry watches for a waiting host only when the current client may be displaced; -1
  // entries are skipped by poll.
  pollfd p[4] = {{client_ >= 0 ? client_ : listen_, POLLIN, 0},
                 {serial_ ? serial_->Fd() : -1, POLLIN, 0},
                 {discovery_, POLLIN, 0},
                 {client_ >= 0 && GivesWay(now) ? listen_ : -1, POLLIN, 0}};
  if (::poll(p, 4, running ? 0 : kIdlePollMs) > 0) {
    if (p[2].revents & POLLIN)
      AnswerDiscovery();
    if (p[1].revents & POLLIN)
      serial_->Service();
    if (p[0].revents & POLLIN) {
      if (client_ < 0)
        Accept();
      else
        ReadMessages();
    }
    // Unless what the host sent meanwhile keeps it.
    if ((p[3].revents & POLLIN) && (client_ < 0 || GivesWay(now))) {
      Drop();
      Accept();
    }
  }
  // The program's output and its stops go to the host over TCP/IP while
  // one is logged in; the serial host takes them from memory.
  if (client_ >= 0 && loggedIn_)
    for (const BoardEvent &event : kernel_.Slice())
      SendEvent(event);
  else if (serial_ && !serial_->MidFrame())
    kernel_.SerialSlice();
}

} // namespace tsw::simboard
