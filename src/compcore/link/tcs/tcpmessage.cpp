/*
 * Frames, sends and receives the TCP link's messages over the one socket in Tcp, and holds the
 * connection's shared state: the sequence counter, the board's version, the last header and
 * payload received, and the pending event. SendMessage builds header, payload and zero trailer in
 * one buffer and sends it through SendAll, restarting the keep-alive clock. ReceiveMessage reads
 * header, payload and trailer through ReceiveExactly, checks the framing, and takes and answers
 * events until another message arrives. Both waits pump the interface between short socket waits
 * and count themselves in waitsInProgress, so KeepTcpLinkAlive sends nothing while a message is in
 * flight. ResetTcpModule puts all of this back to its start.
 */
#include "compcore/link/tcs/tcpmessage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compcore/link/linkhost.h"
#include "compcore/link/linkmsgs.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/linkwait.h"
#include "compcore/link/targetevent.h"
#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/format.h"

namespace tsw {

TcpConnection Tcp;

namespace {

// Restarted by every successful send; a keep-alive goes out once it expires.
MsTimer keepAliveClock;

// How many of the link's sends and receives are waiting, pumping the
// interface meanwhile.
unsigned waitsInProgress = 0;
// Counts itself in waitsInProgress for its lifetime, including when an exception leaves the wait.
struct LinkWait {
  LinkWait() { ++waitsInProgress; }
  ~LinkWait() { --waitsInProgress; }
  LinkWait(const LinkWait &) = delete;
  LinkWait &operator=(const LinkWait &) = delete;
};

// The event as the last one arrived, until a poll takes it.
TargetEvent pendingEvent;

// Header fields are big-endian: a length of 1041 is written 00 00 04 11.
void PutU32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
void PutU16(uint8_t *p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
uint32_t GetU32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t GetU16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

// Partial sends resume where they stopped; the tcpReply timer counts from the start of the whole
// message and is not restarted by progress.
bool SendAll(const uint8_t *data, size_t count) {
  const LinkWait waiting;
  MsTimer timer(CurrentLinkTimeouts.tcpReply);
  timer.Start();
  size_t done = 0;
  while (done < count) {
    size_t sent = 0;
    plat::IoResult r = Tcp.socket.Send(data + done, count - done, &sent);
    done += sent;
    if (r == plat::IoResult::Closed || r == plat::IoResult::Failed)
      return false;
    if (done == count)
      break;
    if (timer.Expired())
      return false;
    Tcp.socket.WaitWritable(NextSlice(timer));
    Host().Pump();
  }
  return true;
}

// Reads and discards in 512-byte pieces, the wait restarting while bytes keep arriving.
bool DropPayload(uint32_t length) {
  std::array<uint8_t, 512> sink;
  while (length > 0) {
    uint32_t n = std::min<uint32_t>(length, sink.size());
    if (ReceiveExactly(sink.data(), n, CurrentLinkTimeouts.tcpReply, true, false) != plat::IoResult::Done)
      return false;
    length -= n;
  }
  return true;
}

} // namespace

// The text is formatted at construction, so it names the address and port set when the failure was
// raised.
xTCConnection::xTCConnection(uint32_t message, uint32_t line)
    : xTCErr(message, kModuleTcs, line),
      text_(plat::FormatText(GetResourceString(message), CurrentLinkSettings.netAddressText,
                             unsigned(CurrentLinkSettings.tcpPort))) {}

// Verbose reports add the position and trace lines; the text is cut to fit `size`.
void xTCConnection::GetText(char *buf, unsigned size) const {
  std::string text = text_;
  if (VerboseReports)
    text += PositionPiece() + TraceLines();
  plat::CopyCut(buf, size, text);
}

void PutHeader(const MessageHeader &h, uint8_t *out) {
  PutU32(out, h.version);
  PutU16(out + 4, h.type);
  PutU16(out + 6, h.sequence);
  PutU32(out + 8, h.length);
}

MessageHeader GetHeader(const uint8_t *in) {
  MessageHeader h;
  h.version = GetU32(in);
  h.type = GetU16(in + 4);
  h.sequence = GetU16(in + 6);
  h.length = GetU32(in + 8);
  return h;
}

// Logical address 0x1234 in segment 2 is written 02 34 12.
void PutPayloadAddress(ADDR24 address, uint8_t *out) {
  out[0] = Addr24Segment(address);
  out[1] = uint8_t(Addr24Logical(address));
  out[2] = uint8_t(Addr24Logical(address) >> 8);
}

bool IsTcpConnected() { return Tcp.socket.IsOpen(); }
void DropTcpConnection() { Tcp.socket.Close(); }

bool SendMessage(uint16_t type, const uint8_t *payload, uint32_t length, uint32_t version) {
  if (!Tcp.socket.IsOpen())
    return false;
  // One send for the whole message: a header alone on the wire would wait
  // for its payload in the board's stack.
  std::vector<uint8_t> message(kMessageHeaderSize + length + kMessageTrailerSize, 0);
  // Every message sent advances the counter, replies and keep-alives included; it wraps after
  // 65535.
  PutHeader(MessageHeader{version, type, Tcp.sequence++, length}, message.data());
  if (length)
    std::memcpy(message.data() + kMessageHeaderSize, payload, length);
  // A failed send leaves the keep-alive clock as it was.
  if (!SendAll(message.data(), message.size()))
    return false;
  keepAliveClock.SetPeriod(CurrentLinkTimeouts.keepAlive);
  keepAliveClock.Start();
  return true;
}

// Returns Closed or Failed as the socket reports them, WouldBlock on timeout and Done once `count`
// bytes are in; a count of 0 is Done at once.
plat::IoResult ReceiveExactly(uint8_t *out, uint32_t count, uint32_t waitMs, bool restart, bool keepAlive) {
  const LinkWait waiting;
  MsTimer timer(waitMs);
  timer.Start();
  uint32_t done = 0;
  while (done < count) {
    size_t got = 0;
    plat::IoResult r = Tcp.socket.Receive(out + done, count - done, &got);
    if (r == plat::IoResult::Closed || r == plat::IoResult::Failed)
      return r;
    if (got > 0) {
      done += uint32_t(got);
      if (restart)
        timer.Start();
      continue;
    }
    if (timer.Expired())
      return plat::IoResult::WouldBlock;
    // Keep-alives and pumping happen only after a wait with nothing received.
    Tcp.socket.WaitReadable(NextSlice(timer));
    if (keepAlive)
      SendKeepAliveIfDue();
    Host().Pump();
  }
  return plat::IoResult::Done;
}

bool FramingHolds(const MessageHeader &h, const uint8_t *trailer) {
  // A nonzero trailer byte fails before the version is looked at, so a broken first message cannot
  // set the version.
  if (!std::all_of(trailer, trailer + kMessageTrailerSize, [](uint8_t b) { return b == 0; }))
    return false;
  if (!Tcp.boardVersion)
    Tcp.boardVersion = h.version;
  return h.version == *Tcp.boardVersion;
}

void ReceiveMessage(uint32_t failure, std::optional<uint16_t> expected, std::optional<Answering> answering) {
  ReceiveMessage(failure, expected, CurrentLinkTimeouts.tcpReply, answering);
}

void ReceiveMessage(uint32_t failure, std::optional<uint16_t> expected, uint32_t waitMs,
                    std::optional<Answering> answering) {
  // The stream is out of step, or the board out of step with the host:
  // nothing further on it can be trusted.
  auto fail = [&](uint32_t message = 0) {
    DropTcpConnection();
    throw xTCErr(message ? message : failure, kModuleTcs, __LINE__);
  };
  // Without `answering`, framing and type mismatches report `failure`.
  const uint32_t mismatch = answering ? answering->mismatch : failure;
  // The socket is already closed, so there is nothing to drop.
  if (!Tcp.socket.IsOpen())
    throw xTCErr(failure, kModuleTcs, __LINE__);
  try {
    for (;;) {
      uint8_t header[kMessageHeaderSize];
      uint8_t trailer[kMessageTrailerSize];
      if (ReceiveExactly(header, kMessageHeaderSize, waitMs, false, false) != plat::IoResult::Done)
        fail();
      MessageHeader h = GetHeader(header);
      if (h.length > kPayloadBufferSize) {
        // The board says more than any message holds: take it off the
        // stream so the next one starts in step, unless it is absurd.
        if (h.length <= kPayloadDropLimit && DropPayload(h.length + kMessageTrailerSize))
          throw xTCErr(failure, kModuleTcs, __LINE__);
        fail();
      }
      if (ReceiveExactly(Tcp.payload.data(), h.length, waitMs, false, false) != plat::IoResult::Done ||
          ReceiveExactly(trailer, kMessageTrailerSize, waitMs, false, false) != plat::IoResult::Done)
        fail();
      if (!FramingHolds(h, trailer))
        fail(mismatch);
      Tcp.last = h;
      // Events are taken and the loop reads on; any other message ends the receive once its
      // sequence and type are checked.
      if ((h.type & kTypeMask) != kTcpEvent) {
        if ((answering && h.sequence != answering->sequence) || (expected && h.type != *expected))
          fail(mismatch);
        return;
      }
      if (!TakeEvent())
        fail(mismatch);
    }
  } catch (const xTCErr &) {
    throw;
  } catch (...) {
    // Cancelled inside a message: what is left of it would be read as the
    // start of the next one.
    DropTcpConnection();
    throw;
  }
}

bool TakeEvent() {
  // Fields are copied from fixed offsets; a payload of any other length is refused.
  if (Tcp.last.length != kEventSize)
    return false;
  const uint8_t *raw = Tcp.payload.data();
  TargetEvent e;
  e.flags = raw[kEventFlagsAt];
  std::memcpy(e.frame.bytes.data(), raw + kEventFrameAt, RegisterFrame::kSize);
  std::memcpy(e.code.data(), raw + kEventCodeAt, kEventCodeBlockSize);
  std::memcpy(e.stack.data(), raw + kEventStackAt, kEventStackBytes);
  // The stdio text runs to its NUL or kEventTextSize bytes; its flag is cleared so the poll does
  // not report it again.
  if (e.flags & kStatusStdioWaiting) {
    const uint8_t *text = raw + kEventTextAt;
    unsigned n = 0;
    while (n < kEventTextSize && text[n] != 0)
      ++n;
    Host().WriteStdioBlock(text, n);
    e.flags = uint8_t(e.flags & ~kStatusStdioWaiting);
  }
  // Replaces any event not yet polled.
  pendingEvent = e;
  Tcp.eventPending = true;
  // Each event is answered with an empty message of its type with the reply bit.
  if (!SendMessage(kTcpEvent | kReplyBit, nullptr, 0))
    throw xTCConnection(kMsgTcpEventAnswer, __LINE__);
  return true;
}

void SendKeepAliveIfDue() {
  // A closed socket, or a clock not yet expired, sends nothing.
  if (!Tcp.socket.IsOpen() || !keepAliveClock.Expired())
    return;
  if (!SendMessage(kTcpKeepAlive, nullptr, 0))
    throw xTCErr(kMsgTcpKeepAlive, kModuleTcs, __LINE__);
}

void KeepTcpLinkAlive() {
  if (waitsInProgress == 0)
    SendKeepAliveIfDue();
}

const TargetEvent &PendingTargetEvent() { return pendingEvent; }

void ResetTcpModule() {
  // Closes the socket and clears the sequence, board version, last header, pending event and
  // keep-alive clock.
  Tcp.socket.Close();
  Tcp.sequence = 0;
  Tcp.boardVersion.reset();
  Tcp.last = MessageHeader{};
  Tcp.eventPending = false;
  keepAliveClock = MsTimer{};
  pendingEvent = TargetEvent{};
}

} // namespace tsw
