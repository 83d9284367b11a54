/*
 * Builds the text of each exception in the xErr family and shows it in a message box. Every xErr,
 * as it is constructed, records its module, line and time in a fixed trace of kTraceCapacity
 * entries; once the trace is full, further exceptions are still made but not recorded. The GetText
 * overrides load a catalog message and, under VerboseReports, add the position and the trace;
 * Text, what and the report methods all go through the virtual GetText. xErr's Report and
 * ReportWithAltTitle empty the trace after the box closes. A link-error report starts with the
 * sentence for CurrentActivity and uses up a pending LinkTransfer.
 */
#include "foundation/xerr.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/msgcatalog.h"
#include "foundation/mstimer.h"
#include "foundation/restext.h"
#include "platform/atomicfile.h"
#include "platform/format.h"
#include "platform/notify.h"
#include "platform/paths.h"

namespace tsw {

bool VerboseReports = false;
uint32_t CurrentActivity = 0;
LinkTransferState LinkTransfer;

namespace {

constexpr int kTitleSize = 40;
constexpr unsigned kReportTextSize = 512;
constexpr int kFileOpenFormatSize = 256;
constexpr int kPortMessageSize = 128;
constexpr int kTransferFormatSize = 64;

// Entries fill from index 0. gTraceCount is both the number of entries and the next free slot.
// Only xErr's two report methods and ResetErrorModule set it back to 0.
std::array<TraceEntry, kTraceCapacity> gTrace;
unsigned gTraceCount = 0;

// The sentence a link-error report begins with, by activity code.
constexpr std::array<uint32_t, 8> kActivityMessages = {11040, 11041, 11042, 11043,
                                                        11045, 11044, 11047, 11046};

// A report shows a message without its help part: what a report adds
// after the message (position, trace, address) stays in the box.
std::string LoadText(uint32_t id, int size) {
  std::vector<char> buf(size_t(size), '\0');
  LoadResourceString(id, buf.data(), size);
  return std::string(plat::WithoutHelpPart(buf.data()));
}

// Keeps at most size - 1 characters, the room a C buffer of `size` leaves for text before its
// terminator. For example, Cut("abcdef", 4) gives "abc". Size 0 returns empty, which also keeps
// size - 1 from wrapping around.
std::string Cut(std::string text, unsigned size) {
  if (size == 0)
    return std::string();
  if (text.size() > size - 1)
    text.resize(size - 1);
  return text;
}

} // namespace

unsigned ErrorTraceCount() { return gTraceCount; }
const TraceEntry &ErrorTraceEntry(unsigned index) { return gTrace.at(index); }

xErr::xErr(uint32_t message, const char *module, uint32_t line)
    : message_(message), module_(module ? module : ""), line_(line), time_(MsTimer::Now()) {
  // A full trace drops this entry, but the exception keeps its own position and time.
  if (gTraceCount < kTraceCapacity)
    gTrace[gTraceCount++] = TraceEntry{module_, line_, time_};
}

std::string xErr::PositionPiece() const {
  // Module names are written as paths with backslashes; a report shows them
  // in this machine's form.
  return plat::FormatText("\nFile: %s, Line: %d", plat::NativePath(module_ ? module_ : ""), line_);
}

std::string xErr::TraceLines() const {
  std::string lines;
  // The newest entry is normally this exception, whose position the
  // position piece shows already.
  for (unsigned i = gTraceCount >= 2 ? gTraceCount - 1 : 0; i-- > 0;) {
    const TraceEntry &e = gTrace[i];
    // Each time is shown as an offset from this exception's time, taken as a signed 32-bit
    // difference.
    lines += plat::FormatText("\n%s,%d,%ld", plat::NativePath(e.module ? e.module : ""), e.line,
                              int32_t(e.time - time_));
  }
  return lines;
}

void xErr::GetText(char *buf, unsigned size) const {
  std::string text = LoadText(message_, int(kReportTextSize));
  if (VerboseReports)
    text += PositionPiece() + TraceLines();
  plat::CopyCut(buf, size, text);
}

std::string xErr::Text() const {
  char buf[kReportTextSize];
  GetText(buf, sizeof buf);
  return buf;
}

// what is noexcept, so a failure while building the text yields an empty string. The pointer stays
// valid until the next call to what or the end of the exception's life.
const char *xErr::what() const noexcept {
  try {
    what_ = Text();
  } catch (...) {
    what_.clear();
  }
  return what_.c_str();
}

void xErr::ShowBox(uint32_t titleMessage, const std::string &text) const {
  plat::Notifier().MessageBox(LoadText(titleMessage, kTitleSize), text, plat::Buttons::Ok,
                              plat::Icon::None);
}

void xErr::Report() const {
  ShowBox(kMsgReportTitle, Text());
  // Clearing after the box is shown means the next report's trace lists only exceptions made since
  // this one.
  gTraceCount = 0;
}

void xErr::ReportWithAltTitle() const {
  ShowBox(kMsgReportAltTitle, Text());
  gTraceCount = 0;
}

xFileOpen::xFileOpen(uint32_t message, const char *fileName, const char *module, uint32_t line)
    : xSystem(message, module, line), fileName_(fileName ? fileName : "") {}

void xFileOpen::GetText(char *buf, unsigned size) const {
  // The format is loaded at 256 characters, filled with the file name and cut to 511. Even in
  // verbose mode only the position follows, never the trace.
  std::string text = Cut(plat::FormatText(LoadText(Message(), kFileOpenFormatSize), fileName_),
                         kReportTextSize);
  if (VerboseReports)
    text += PositionPiece();
  plat::CopyCut(buf, size, text);
}

unsigned RefusedFileMessage(plat::ReadFault fault) {
  switch (fault) {
  case plat::ReadFault::kMissing: return kMsgFileMissing;
  case plat::ReadFault::kNotRegular: return kMsgFileNotRegular;
  case plat::ReadFault::kTooLarge: return kMsgFileTooLarge;
  // Every other fault, kNone included, maps to the "not readable" message.
  default: return kMsgFileNotReadable;
  }
}

std::optional<std::string> UnwritableLinkText(const std::string &path) {
  switch (plat::CheckLinkChain(path)) {
  case plat::LinkFault::kDangling: return FormatMessage<kMsgLinkToNothing>(path);
  case plat::LinkFault::kLoop: return FormatMessage<kMsgLinkLoop>(path);
  default: return std::nullopt;
  }
}

void RefuseUnwritableOutput(const std::string &path, const char *module, uint32_t line) {
  // Something other than a regular file is refused before the read-only check, so a read-only
  // folder is reported as not regular.
  if (plat::CheckWritableFile(path) == plat::WriteFault::kNotRegular)
    throw xFileOpen(kMsgOutputNotRegular, path.c_str(), module, line);
  if (plat::IsReadOnlyFile(path))
    throw xFileOpen(kMsgBrkFileReadOnly, path.c_str(), module, line);
}

plat::FilePtr OpenOutputFile(const std::string &path, const char *mode, const char *module, uint32_t line) {
  RefuseUnwritableOutput(path, module, line);
  plat::WritableFile opened = plat::OpenFileForWriting(path, mode);
  // The open can report kNotRegular as well, and that case gets the same message as the check
  // before it.
  if (opened.fault == plat::WriteFault::kNotRegular)
    throw xFileOpen(kMsgOutputNotRegular, path.c_str(), module, line);
  if (!opened.file)
    throw xFileOpen(kMsgBrkFileNotCreated, plat::SplitPath(path).dir.c_str(), module, line);
  return std::move(opened.file);
}

void FinishOutputFile(plat::FilePtr file, const std::string &path, bool written, const char *module, uint32_t line) {
  // The release hands ownership to fclose, so FilePtr does not close the file a second time. A
  // null file counts as not closed. The close happens even when `written` is false.
  const bool closed = file && std::fclose(file.release()) == 0;
  if (!written || !closed)
    throw xFileOpen(kMsgBrkFileNotWritten, path.c_str(), module, line);
}

std::string UnwrittenFileText(const std::string &path, plat::WriteFault fault) {
  return fault == plat::WriteFault::kNotRegular ? FormatMessage<kMsgOutputNotRegular>(path)
                                                : FormatMessage<kMsgCannotCreate>(path);
}

std::string WriteFailureReason(int error) {
  if (error == 0)
    return FormatMessage<kMsgWriteFaultUnnamed>();
  std::string reason = std::strerror(error);
  // Lowering the first letter lets the system's reason read as the middle of the sentence it
  // joins.
  if (!reason.empty())
    reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}

std::string FailedWriteText(const std::string &path, int error) {
  return FormatMessage<kMsgWriteFailed>(path, WriteFailureReason(error));
}

void xInternal::GetText(char *buf, unsigned size) const {
  plat::CopyCut(buf, size, LoadText(Message(), int(kReportTextSize)) + PositionPiece());
}

xWatch::xWatch(const std::string &text, const char *module, uint32_t line)
    : xErr(0, module, line), text_(text.substr(0, kMaxText)) {}

void xWatch::GetText(char *buf, unsigned size) const {
  // A free text takes precedence over the message number; with neither, the result is an empty
  // string.
  if (!text_.empty())
    plat::CopyCut(buf, size, text_);
  else if (Message() != 0)
    plat::CopyCut(buf, size, LoadText(Message(), int(kReportTextSize)));
  else
    plat::CopyCut(buf, size, "");
}

// Unlike xErr::Report, this leaves the trace in place.
void xWatch::Report() const { ShowBox(kMsgReportTitle, Text()); }

void xTCInit::GetText(char *buf, unsigned size) const {
  // The port-setup sentence always leads. This exception's own message, loaded at 128 characters,
  // appears only in verbose mode.
  std::string text = LoadText(kMsgPortSetup, int(kReportTextSize));
  if (VerboseReports)
    text += "\n" + LoadText(Message(), kPortMessageSize) + PositionPiece() + TraceLines();
  plat::CopyCut(buf, size, text);
}

void xTCComm::GetText(char *buf, unsigned size) const {
  std::string own = LoadText(Message(), int(kReportTextSize));
  std::string text = own;
  if (VerboseReports)
    text += "\n" + own + PositionPiece() + TraceLines();
  plat::CopyCut(buf, size, text);
}

std::string xTCErr::LinkErrorText(unsigned size) const {
  // An activity outside 0 to 7 falls back to the first sentence. Activity 4, for example, picks
  // the fifth entry, 11045.
  uint32_t prefixMessage = CurrentActivity < kActivityMessages.size()
                               ? kActivityMessages[CurrentActivity]
                               : kActivityMessages[0];
  std::string text = Cut(LoadText(prefixMessage, int(kReportTextSize)), size);
  // The exception's own text follows the prefix directly, in the space the
  // prefix leaves; a prefix that fills the buffer leaves none.
  unsigned used = unsigned(text.size());
  // With size 512 and a 100-character prefix, `rest` holds 411 characters, so GetText adds at most
  // 410 and the total so far is at most 510.
  if (size > used + 1) {
    std::vector<char> rest(size - used - 1, '\0');
    GetText(rest.data(), unsigned(rest.size()));
    text += rest.data();
  }
  if (LinkTransfer.pending) {
    // The flag is cleared on the first report, so a transfer's address appears in only one report.
    LinkTransfer.pending = false;
    std::string format = LoadText(LinkTransfer.isWrite ? kMsgTransferWrite : kMsgTransferRead,
                                  kTransferFormatSize);
    text += plat::FormatText(format, Addr24Segment(LinkTransfer.address),
                             Addr24Logical(LinkTransfer.address));
  }
  // The transfer address can push the text past the limit, so the whole is cut to size - 1 once
  // more.
  return Cut(std::move(text), size);
}

std::string xTCErr::ReportText() const { return LinkErrorText(kReportTextSize); }

void xTCErr::Report() const { ShowBox(kMsgReportTitle, ReportText()); }

void xTCErr::ReportWithAltTitle() const { ShowBox(kMsgReportAltTitle, ReportText()); }

void ResetErrorModule() {
  gTraceCount = 0;
  VerboseReports = false;
  CurrentActivity = 0;
  LinkTransfer = LinkTransferState{};
}

} // namespace tsw
