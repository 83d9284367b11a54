/*
 * Carries out the debugger's requests over the TCP link: connecting and logging in, target
 * information, memory reads and writes, run and step, breakpoints, watches, keys and event
 * polling. ConnectTcp opens the socket and runs the connect on a worker thread while the main
 * thread pumps the interface, then LoginTcp answers the board's challenge. Most requests go
 * through Transact, which sends one message and receives the reply of the same type with the reply
 * bit set and, unless told otherwise, the request's sequence number. Replies land in Tcp.last and
 * Tcp.payload, and the callers copy from there after checking the length. PollTargetTcp reads a
 * message only once bytes are waiting, and hands on an event taken there or during an earlier
 * receive.
 */
#include "compcore/link/tcs/tcplink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <md5.h>
#include <thread>

#include "compcore/link/kernelvars.h"
#include "compcore/link/linkhost.h"
#include "compcore/link/linkmsgs.h"
#include "compcore/link/linksettings.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/linkwait.h"
#include "compcore/link/regframe.h"
#include "compcore/link/targetinfo.h"
#include "compcore/link/tcs/tcpmessage.h"
#include "foundation/xerr.h"
#include "platform/ticks.h"

namespace tsw {

namespace {

// The worker waits for the connection in slices of this length so it notices a stop request;
// kConnectWaitSlice is the main thread's sleep between pumps.
constexpr uint32_t kConnectSlice = 50;
constexpr uint32_t kConnectWaitSlice = 2;
// The piece length travels in one byte, so 600 bytes go as pieces of 255, 255 and 90.
constexpr uint32_t kMaxPiece = 255;
// The first six challenge bytes are hashed and the digest is written from byte 6; a challenge
// shorter than kResponseAt + kDigestSize gets no answer.
constexpr unsigned kChallengeHashedBytes = 6;
constexpr unsigned kResponseAt = 6;
constexpr unsigned kDigestSize = 16;
// A target info reply must hold at least this many bytes, with the ID block at
// kTargetInfoIdBlockAt.
constexpr uint32_t kTargetInfoReplySize = 259;
constexpr unsigned kTargetInfoIdBlockAt = 127;

// Set just before the connect worker starts and cleared after it is joined.
std::atomic<bool> workerRunning{false};

// The numbers a request's failures report: its send, its receive, and a
// reply of another type.
struct Failures {
  uint32_t send, receive, reply;
};

// The answer is the request's reply, of its type | 0x4000; a message of
// another type is the stream out of step. A request without a reply number
// (the watch list's change) takes its reply whatever sequence number it
// carries, and ends a message of another type in its receive number.
void Transact(uint16_t type, const uint8_t *payload, uint32_t length, Failures f) {
  // Read before the send, which advances Tcp.sequence, so it is the number this request carries.
  const uint16_t sequence = NextSequence();
  if (!SendMessage(type, payload, length))
    throw xTCErr(f.send, kModuleTcs, __LINE__);
  const uint16_t reply = uint16_t(type | kReplyBit);
  if (!f.reply) {
    ReceiveMessage(f.receive, reply);
    return;
  }
  ReceiveMessage(f.receive, reply, Answering{sequence, f.reply});
}

// A reply shorter than the caller copies fails with the given number, so no copy reads bytes left
// in the payload by an earlier message.
void RequireReplyLength(uint32_t length, uint32_t failure) {
  if (Tcp.last.length < length)
    throw xTCErr(failure, kModuleTcs, __LINE__);
}

// The run and step-instruction replies carry the register frame, copied whole into
// ProgramRegisterFrame.
void TakeFrameReply(uint32_t failure) {
  RequireReplyLength(RegisterFrame::kSize, failure);
  std::memcpy(ProgramRegisterFrame.bytes.data(), Tcp.payload.data(), RegisterFrame::kSize);
}

// Raises a plain xTCErr after dropping the link and closing the wait dialog.
void FailClosing(uint32_t message) {
  DropTcpConnection();
  Host().CloseWaitDialog();
  throw xTCErr(message, kModuleTcs, __LINE__);
}

// A connect or login that failed: the report names the board.
void FailConnecting(uint32_t message) {
  DropTcpConnection();
  Host().CloseWaitDialog();
  throw xTCConnection(message, __LINE__);
}

void OpenDialogWith(uint32_t message, const std::string &argument) {
  if (!Host().WaitDialogOpen())
    Host().OpenWaitDialog(true);
  Host().SetWaitMessage(message, argument);
}

// Calls `send` once per piece with its length, its target address and its offset into the caller's
// buffer; a count of 0 sends nothing.
template <class Send> void InPieces(uint32_t count, ADDR24 address, Send send) {
  uint32_t done = 0;
  while (done < count) {
    uint32_t n = std::min(kMaxPiece, count - done);
    send(n, Addr24Add(address, int32_t(done)), done);
    done += n;
  }
}

void WriteInPieces(uint16_t type, uint32_t count, ADDR24 address, const uint8_t *data, Failures f) {
  InPieces(count, address, [&](uint32_t n, ADDR24 at, uint32_t offset) {
    // Three address bytes, one length byte, then the piece's data.
    uint8_t payload[4 + kMaxPiece];
    PutPayloadAddress(at, payload);
    payload[3] = uint8_t(n);
    std::memcpy(payload + 4, data + offset, n);
    Transact(type, payload, 4 + n, f);
  });
}

} // namespace

bool ConnectWorkerRunning() { return workerRunning.load(); }

void ConnectTcp() {
  // Written by the worker and read by this thread, hence atomic; they outlive the worker because
  // it is joined before any exit.
  std::atomic<bool> done{false}, success{false};
  // A new connection starts at sequence 0 with no board version, so FramingHolds takes the version
  // from the board's first message.
  Tcp.sequence = 0;
  Tcp.boardVersion.reset();
  Tcp.eventPending = false;
  if (!Host().WaitDialogOpen())
    Host().OpenWaitDialog(true);
  Host().EnableMessageOutput();
  Host().SetWaitMessage(kMsgTcpConnecting, CurrentLinkSettings.netAddressText);
  if (!Tcp.socket.OpenStream())
    FailClosing(kMsgTcpSocket);

  uint32_t address = CurrentLinkSettings.netAddress;
  uint16_t port = CurrentLinkSettings.tcpPort;
  auto limit = std::chrono::milliseconds(CurrentLinkTimeouts.tcpConnect);
  plat::Socket &socket = Tcp.socket;
  workerRunning = true;
  // The worker stops when the connect completes or fails, when a stop is requested, or once
  // tcpConnect milliseconds have passed.
  std::jthread worker([&, address, port, limit](std::stop_token stop) {
    auto start = std::chrono::steady_clock::now();
    plat::IoResult r = socket.StartConnect(address, port);
    while (r == plat::IoResult::WouldBlock && !stop.stop_requested() &&
           std::chrono::steady_clock::now() - start < limit)
      r = socket.WaitConnected(kConnectSlice);
    success = r == plat::IoResult::Done;
    done = true;
  });
  // Must run before any failure closes the socket, so the worker no longer touches it.
  auto endWorker = [&] {
    worker.request_stop();
    worker.join();
    workerRunning = false;
  };
  try {
    // Anything thrown while pumping, such as a cancel, ends the worker and is reported as a
    // connect failure.
    while (!done) {
      Host().Pump();
      plat::Sleep(kConnectWaitSlice);
    }
  } catch (...) {
    endWorker();
    FailConnecting(kMsgTcpConnect);
  }
  endWorker();
  if (!success)
    FailConnecting(kMsgTcpConnect);
  // The login closes the wait dialog when it succeeds.
  LoginTcp();
}

namespace {

// MD5 (challenge bytes 0-5, MD5 (pass phrase)) in place of payload bytes
// 6-21; the rest of the challenge goes back as it came.
void AnswerChallenge(const std::string &phrase) {
  // The reply reuses the challenge's own length and version; only bytes 6-21 are replaced.
  uint8_t inner[kDigestSize];
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const uint8_t *>(phrase.data()), phrase.size());
  MD5Final(inner, &ctx);
  uint8_t outer[kDigestSize];
  MD5Init(&ctx);
  MD5Update(&ctx, Tcp.payload.data(), kChallengeHashedBytes);
  MD5Update(&ctx, inner, kDigestSize);
  MD5Final(outer, &ctx);
  std::memcpy(Tcp.payload.data() + kResponseAt, outer, kDigestSize);
  const uint16_t sequence = NextSequence();
  if (!SendMessage(kTcpLoginResponse, Tcp.payload.data(), Tcp.last.length, Tcp.last.version))
    throw xTCErr(kMsgTcpLoginSend, kModuleTcs, __LINE__);
  // Any answer but the acceptance fails the login.
  ReceiveMessage(kMsgTcpLogin, std::nullopt, Answering{sequence, kMsgTcpLogin});
}

} // namespace

void LoginTcp() {
  try {
    // A challenge, or the acceptance of a board without a pass phrase.
    ReceiveMessage(kMsgTcpChallenge, std::nullopt);
    if (Tcp.last.type == kTcpChallenge) {
      // Releases the pass phrase on every exit from this block, thrown or not.
      struct Release {
        ~Release() { Host().ReleasePassPhrase(); }
      } release;
      std::optional<std::string> phrase = Host().AskPassPhrase();
      // With no phrase, or a challenge too short, nothing is sent; Tcp.last still holds the
      // challenge, so the check below fails the login.
      if (phrase && Tcp.last.length >= kResponseAt + kDigestSize)
        AnswerChallenge(*phrase);
    }
  } catch (const xTCErr &e) {
    // Receive failures are raised again as connection failures naming the board; any other
    // exception drops the link and passes on unchanged.
    FailConnecting(e.Message());
  } catch (...) {
    DropTcpConnection();
    Host().CloseWaitDialog();
    throw;
  }
  // Only the login response's reply counts as success, whether it answers the challenge or is the
  // first message of a board without a pass phrase.
  if (Tcp.last.type != (kTcpLoginResponse | kReplyBit)) {
    Host().ClearKeepPassPhrase();
    FailConnecting(kMsgTcpLogin);
  }
  Host().CloseWaitDialog();
}

void DisconnectTcp() {
  if (!Tcp.socket.IsOpen())
    return;
  // The result is ignored; the connection is dropped either way.
  SendMessage(kTcpDisconnect, nullptr, 0);
  DropTcpConnection();
}

void ReadTargetInfoTcp() {
  OpenDialogWith(kMsgTcpTargetInfo, std::string());
  // The reply must hold at least kTargetInfoReplySize bytes.
  const uint8_t request[6] = {0, 0, 0, 0, 1, 0};
  try {
    Transact(kTcpTargetInfo, request, sizeof request, {5088, 5089, 5090});
    RequireReplyLength(kTargetInfoReplySize, 5089);
  } catch (const xTCErr &e) {
    FailClosing(e.Message());
  }
  const uint8_t *p = Tcp.payload.data();
  TargetInfo &info = CurrentTargetInfo;
  // Flash ID little-endian in bytes 0-1, the RAM size code a signed byte at 2.
  info.flashId = uint16_t(p[0] | p[1] << 8);
  info.ramSizeCode = int8_t(p[2]);
  std::memcpy(info.idBlock.data(), p + kTargetInfoIdBlockAt, kIdBlockSize);
  // The board type is taken from the ID block only when its CRC matches; otherwise it is 0.
  info.boardType = IdBlockCrcMatches(info.idBlock)
                       ? uint16_t(info.idBlock[kIdBoardTypeAt] | info.idBlock[kIdBoardTypeAt + 1] << 8)
                       : 0;
  Host().CloseWaitDialog();
}

void QueryKernelVariablesTcp() {
  // It comes as the answer to the download's last status.
  ReceiveMessage(kMsgTcpKernelVars, uint16_t(kTcpDownloadStatus | kReplyBit));
  RequireReplyLength(kKernelVariableMessageSize, kMsgTcpKernelVars);
  uint8_t message[kKernelVariableMessageSize];
  std::memcpy(message, Tcp.payload.data(), sizeof message);
  CurrentKernelVariables = KernelVariablesFromMessage(message);
}

void ReadTargetMemoryTcp(uint32_t count, ADDR24 address, uint8_t *buffer) {
  // Each piece is its own request; its reply must hold at least n bytes, copied to the piece's
  // offset in `buffer`.
  InPieces(count, address, [&](uint32_t n, ADDR24 at, uint32_t offset) {
    uint8_t payload[4];
    PutPayloadAddress(at, payload);
    payload[3] = uint8_t(n);
    Transact(kTcpReadMemory, payload, sizeof payload, {5093, 5094, 5095});
    RequireReplyLength(n, 5095);
    std::memcpy(buffer + offset, Tcp.payload.data(), n);
  });
}

void WriteTargetMemoryTcp(uint32_t count, ADDR24 address, const uint8_t *data) {
  WriteInPieces(kTcpWriteMemory, count, address, data, {5096, 5097, 5098});
}

void WriteProgramBytesTcp(uint16_t count, ADDR24 address, const uint8_t *data) {
  WriteInPieces(kTcpWriteProgram, count, address, data, {5128, 5129, 5130});
}

void RunTargetTcp(uint8_t flag) {
  // With flag 0 the run starts at the program's code start, sent low byte first; any other flag
  // sends 0.
  uint16_t start = flag == 0 ? Host().ProgramCodeStart() : 0;
  const uint8_t payload[3] = {flag, uint8_t(start), uint8_t(start >> 8)};
  Transact(kTcpRun, payload, sizeof payload, {5109, 5110, 5111});
  TakeFrameReply(5111);
}

void StepInstructionTcp(uint8_t stepOver) {
  Transact(kTcpStepInstruction, &stepOver, 1, {5106, 5107, 5108});
  TakeFrameReply(5108);
}

// Unlike the instruction step, no register frame is taken from this reply.
void StepStatementTcp(uint8_t stepOver) { Transact(kTcpStepStatement, &stepOver, 1, {5103, 5104, 5105}); }

void StopTargetTcp() { Transact(kTcpStop, nullptr, 0, {5112, 5113, 5114}); }

uint8_t SetBreakpointTcp(ADDR24 address, const uint8_t *opcode) {
  uint8_t payload[4];
  PutPayloadAddress(address, payload);
  payload[3] = *opcode;
  Transact(kTcpSetBreakpoint, payload, sizeof payload, {5115, 5116, 5117});
  RequireReplyLength(1, 5117);
  // The reply's first payload byte.
  return Tcp.payload[0];
}

void ClearBreakpointTcp(ADDR24 address, const uint8_t *savedByte) {
  uint8_t payload[4];
  PutPayloadAddress(address, payload);
  payload[3] = *savedByte;
  Transact(kTcpClearBreakpoint, payload, sizeof payload, {5118, 5119, 5120});
}

void EvaluateWatchTcp(const uint8_t *fragmentEntry, uint8_t *results, uint16_t count) {
  // The fragment entry's first two bytes, then the count low byte first; the reply must hold
  // `count` result bytes.
  const uint8_t payload[4] = {fragmentEntry[0], fragmentEntry[1], uint8_t(count), uint8_t(count >> 8)};
  Transact(kTcpEvaluateWatch, payload, sizeof payload, {5125, 5126, 5127});
  RequireReplyLength(count, 5127);
  std::memcpy(results, Tcp.payload.data(), count);
}

void NotifyWatchListChangedTcp() {
  const uint8_t payload[3] = {0, 0, 0};
  // A reply number of 0 makes Transact skip the sequence check.
  Transact(kTcpWatchListChanged, payload, sizeof payload, {5131, 5132, 0});
}

void NotifyWatchWindowOpenTcp() { Transact(kTcpWatchWindowOpen, nullptr, 0, {5140, 5141, 5142}); }

namespace {
// The first payload byte is the result count and the rest is copied up to the size of w.bytes; an
// empty payload gives count 0 and copies nothing.
void TakeWatchResults() {
  WatchResults &w = CurrentWatchResults;
  uint32_t length = Tcp.last.length;
  w.count = length ? Tcp.payload[0] : 0;
  uint32_t bytes = length ? std::min<uint32_t>(length - 1, uint32_t(w.bytes.size())) : 0;
  std::memcpy(w.bytes.data(), Tcp.payload.data() + 1, bytes);
}
} // namespace

void ReadWatchValuesTcp() {
  Transact(kTcpReadWatchValues, nullptr, 0, {5134, 5135, 5136});
  TakeWatchResults();
}

void SendKeyToTargetTcp(uint8_t key) { Transact(kTcpStdinKey, &key, 1, {5143, 5144, 5145}); }

uint8_t PollTargetTcp(uint8_t mask) {
  // A poll also keeps the link alive while the target runs.
  SendKeepAliveIfDue();
  uint8_t header[kMessageHeaderSize];
  size_t got = 0;
  plat::IoResult r = Tcp.socket.IsOpen() ? Tcp.socket.Receive(header, sizeof header, &got) : plat::IoResult::Closed;
  if (r == plat::IoResult::Closed || r == plat::IoResult::Failed) {
    DropTcpConnection();
    throw xTCConnection(kMsgTcpEventAnswer, __LINE__);
  }
  // Once part of a header is in, the rest of the message is read with the pollStage wait, sending
  // keep-alives meanwhile.
  if (got > 0) {
    auto rest = [&](uint8_t *out, uint32_t count) {
      plat::IoResult s = ReceiveExactly(out, count, CurrentLinkTimeouts.pollStage, false, true);
      if (s == plat::IoResult::Done)
        return;
      DropTcpConnection();
      if (s == plat::IoResult::WouldBlock)
        throw xTCErr(kMsgTcpPollTimeout, kModuleTcs, __LINE__);
      throw xTCConnection(kMsgTcpEventAnswer, __LINE__);
    };
    rest(header + got, uint32_t(sizeof header - got));
    MessageHeader h = GetHeader(header);
    // A payload that cannot fit the buffer cannot be read, so the stream is given up.
    if (h.length > kPayloadBufferSize) {
      DropTcpConnection();
      throw xTCConnection(kMsgTcpEventAnswer, __LINE__);
    }
    uint8_t trailer[kMessageTrailerSize];
    rest(Tcp.payload.data(), h.length);
    rest(trailer, kMessageTrailerSize);
    auto outOfFrame = [] {
      DropTcpConnection();
      throw xTCConnection(kMsgTcpEventAnswer, __LINE__);
    };
    if (!FramingHolds(h, trailer))
      outOfFrame();
    Tcp.last = h;
    // The board's error message raises its own failure and leaves the connection open.
    if (h.type == kTcpBoardError)
      throw xTCErr(kMsgTcpBoardError, kModuleTcs, __LINE__);
    // The type is masked so request and reply forms of a type both match.
    if ((h.type & kTypeMask) == kTcpReadWatchValues)
      TakeWatchResults();
    else if ((h.type & kTypeMask) == kTcpEvent && !TakeEvent())
      outOfFrame();
  }
  // The event may have been taken here or by an earlier ReceiveMessage; it moves to
  // LastTargetEvent and its flags are masked.
  if (!Tcp.eventPending)
    return 0;
  Tcp.eventPending = false;
  LastTargetEvent = PendingTargetEvent();
  return uint8_t(LastTargetEvent.flags & mask);
}

} // namespace tsw
