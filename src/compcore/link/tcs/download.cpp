/*
 * Sends the program image file to the board as data messages over the TCP stream, paced by a
 * credit the board grants in its status messages, then ends the download with a done message and
 * waits for its reply. DownloadProgramTcp opens and measures the image, opens the wait dialog and
 * hands the file to SendImage. SendImage alternates between stepping a StatusReceiver, which
 * assembles status messages from the socket without waiting, and sending the next chunk the credit
 * allows. Failures inside the loop are thrown as DownloadFailed and turned into one xTCErr, and
 * any early exit drops the connection through a guard. After the image the kernel variables are
 * read from the reply to the last status, and `completed` records success.
 */
#include "compcore/link/tcs/download.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compcore/link/linkhost.h"
#include "compcore/link/linkmsgs.h"
#include "compcore/link/linktimeouts.h"
#include "compcore/link/linkwait.h"
#include "compcore/link/tc/binimage.h"
#include "compcore/link/tcs/tcplink.h"
#include "compcore/link/tcs/tcpmessage.h"
#include "foundation/xerr.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/readfile.h"

namespace tsw {

namespace {

// Cleared at the start of each download and set only after the done reply arrives, so it stays
// false after any failure.
bool completed = false;

// Marks every failure that reports the plain download-failed message; DownloadProgramTcp converts
// it into an xTCErr.
struct DownloadFailed {};

// Status fields are little-endian, unlike the big-endian message header: bytes 10 27 00 00 give
// 10000.
uint32_t LittleU32(const uint8_t *p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// The board's status messages, taken off the stream as their bytes come,
// never waiting.
class StatusReceiver {
public:
  StatusReceiver() { Restart(); }

  // True when a whole message is in.
  bool Step() {
    // Each call reads what is available for the current part and moves Header, Payload, Trailer,
    // Header. The timer restarts whenever bytes arrive, so downloadStage bounds a silence, not a
    // whole message.
    uint8_t *target = nullptr;
    uint32_t want = 0;
    switch (stage_) {
    case Stage::Header: target = header_.data(), want = kMessageHeaderSize; break;
    case Stage::Payload: target = payload.data(), want = length; break;
    case Stage::Trailer: target = trailer_.data(), want = kMessageTrailerSize; break;
    }
    // A part that needs no bytes, such as an empty payload, skips the receive and advances in the
    // same call.
    if (got_ < want) {
      size_t n = 0;
      plat::IoResult r = Tcp.socket.Receive(target + got_, want - got_, &n);
      if (r == plat::IoResult::Closed || r == plat::IoResult::Failed)
        throw DownloadFailed{};
      if (n > 0) {
        got_ += uint32_t(n);
        timer_.Start();
      } else if (timer_.Expired()) {
        throw xTCErr(kMsgTcpDownloadSilent, kModuleTcs, __LINE__);
      }
      if (got_ < want)
        return false;
    }
    // Each part is read from offset 0 of its own buffer.
    got_ = 0;
    switch (stage_) {
    case Stage::Header: {
      MessageHeader h = GetHeader(header_.data());
      // The length is checked before it is stored, so the payload read can never run past the
      // payload array.
      if (h.length > kDownloadStatusBuffer)
        throw DownloadFailed{};
      type = h.type;
      length = h.length;
      stage_ = Stage::Payload;
      return false;
    }
    // The header stays in header_ so that framing can be checked once the trailer is in.
    case Stage::Payload: stage_ = Stage::Trailer; return false;
    case Stage::Trailer:
      if (!FramingHolds(GetHeader(header_.data()), trailer_.data()))
        throw DownloadFailed{};
      stage_ = Stage::Header;
      return true;
    }
    return false;
  }

  // Expects a header again and starts a fresh silence period.
  void Restart() {
    stage_ = Stage::Header;
    got_ = 0;
    timer_.SetPeriod(CurrentLinkTimeouts.downloadStage);
    timer_.Start();
  }

  // Set from the header of the message being read; after Step returns true they describe the
  // complete message in `payload`.
  uint16_t type = 0;
  uint32_t length = 0;
  std::array<uint8_t, kDownloadStatusBuffer> payload{};

private:
  enum class Stage { Header, Payload, Trailer };
  Stage stage_ = Stage::Header;
  uint32_t got_ = 0;
  std::array<uint8_t, kMessageHeaderSize> header_{};
  std::array<uint8_t, kMessageTrailerSize> trailer_{};
  MsTimer timer_;
};

// Byte offsets in a status payload; a payload shorter than the text offset is rejected.
constexpr uint32_t kStatusFinishedAt = 0, kStatusDownloadedAt = 4, kStatusCreditAt = 8, kStatusTextAt = 12;

// Sends the image until the board reports it finished.
void SendImage(std::FILE *file, uint32_t size) {
  // Chunks are sent only while credit less sent is at least 1; each status replaces credit with
  // the granted amount plus the board's downloaded count.
  int64_t credit = kDownloadStartCredit;
  uint32_t sent = 0;
  StatusReceiver status;
  // Each data message is the total image size (4 bytes, little-endian), the chunk length (2
  // bytes), then the chunk.
  std::vector<uint8_t> payload(6 + kDownloadChunk);
  // Bounds the whole download, however steadily bytes move.
  MsTimer whole(CurrentLinkTimeouts.downloadTotal);
  whole.Start();
  for (;;) {
    if (whole.Expired())
      throw xTCErr(kMsgTcpDownloadTooLong, kModuleTcs, __LINE__);
    if (status.Step()) {
      if (status.type != kTcpDownloadStatus)
        throw xTCErr(kMsgTcpDownloadType, kModuleTcs, __LINE__);
      const uint8_t *p = status.payload.data();
      if (status.length < kStatusTextAt)
        throw DownloadFailed{};
      uint32_t finished = LittleU32(p + kStatusFinishedAt);
      uint32_t downloaded = LittleU32(p + kStatusDownloadedAt);
      // The text ends at its NUL or, without one, at the payload's end.
      const char *text = reinterpret_cast<const char *>(p + kStatusTextAt);
      std::string statusText(text, strnlen(text, status.length - kStatusTextAt));
      Host().SetWaitText(plat::FormatText("%ld bytes downloaded, %ld/%ld finished\nSTATUS: %s", long(downloaded),
                                          long(finished), long(size), statusText.c_str()));
      // Each status is answered with an empty message of its type with the reply bit.
      credit = int64_t(LittleU32(p + kStatusCreditAt)) + downloaded;
      if (!SendMessage(kTcpDownloadStatus | kReplyBit, nullptr, 0))
        throw DownloadFailed{};
      // Returning here leaves the board's next message, the kernel variables, for
      // DownloadProgramTcp to read.
      if (finished >= size)
        return;
    }
    // With everything sent, or no credit left, the loop waits briefly on the socket instead of
    // spinning.
    if (sent == size) {
      Tcp.socket.WaitReadable(1);
    } else {
      // The smallest of the chunk size, what is left of the file, and what the credit allows.
      int64_t n = std::min<int64_t>({kDownloadChunk, int64_t(size) - sent, credit - sent});
      if (n >= 1) {
        uint8_t *q = payload.data();
        q[0] = uint8_t(size), q[1] = uint8_t(size >> 8), q[2] = uint8_t(size >> 16), q[3] = uint8_t(size >> 24);
        q[4] = uint8_t(n), q[5] = uint8_t(n >> 8);
        if (std::fread(q + 6, 1, size_t(n), file) != size_t(n))
          throw DownloadFailed{};
        if (!SendMessage(kTcpDownloadData, q, uint32_t(n) + 6))
          throw DownloadFailed{};
        sent += uint32_t(n);
        credit -= n;
      } else {
        Tcp.socket.WaitReadable(1);
      }
    }
    // Any exception from here, as from the rest of the loop, leaves through the caller's guard,
    // which drops the connection.
    Host().Pump();
  }
}

} // namespace

void DownloadProgramTcp() {
  completed = false;
  CloseBinImageFile();
  plat::FilePtr file = plat::OpenRegularFile(BinImagePath(), plat::kLargestDocument).file;
  if (!file)
    throw xTCErr(kMsgTcpDownloadFailed, kModuleTcs, __LINE__);
  // The size goes into every data message and is compared with the board's finished count.
  std::fseek(file.get(), 0, SEEK_END);
  uint32_t size = uint32_t(std::ftell(file.get()));
  std::fseek(file.get(), 0, SEEK_SET);
  if (!Host().WaitDialogOpen())
    Host().OpenWaitDialog(true);
  Host().SetWaitMessage(kMsgTcpDownloading, std::string());
  // Whatever ends the download early leaves the stream somewhere inside a
  // message, and the board somewhere inside the image.
  struct DropUnlessSent {
    // Stays false on any exit before the image is complete, so the destructor drops the connection
    // mid-stream.
    bool sent = false;
    ~DropUnlessSent() {
      if (!sent)
        DropTcpConnection();
    }
  } guard;
  try {
    SendImage(file.get(), size);
  } catch (const DownloadFailed &) {
    throw xTCErr(kMsgTcpDownloadFailed, kModuleTcs, __LINE__);
  }
  // From here failures keep the connection, since the board holds the whole image.
  guard.sent = true;
  QueryKernelVariablesTcp();
  file.reset();
  // Taken before SendMessage advances the counter, so the reply must carry the done message's own
  // number.
  const uint16_t sequence = NextSequence();
  if (!SendMessage(kTcpDownloadDone, nullptr, 0))
    throw xTCErr(kMsgTcpDownloadEndNotSent, kModuleTcs, __LINE__);
  ReceiveMessage(kMsgTcpDownloadEndSilent, uint16_t(kTcpDownloadDone | kReplyBit),
                 Answering{sequence, kMsgTcpDownloadEndWrong});
  Host().CloseWaitDialog();
  completed = true;
}

bool DownloadCompleted() { return completed; }

} // namespace tsw
