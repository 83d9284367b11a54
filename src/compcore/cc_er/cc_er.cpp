/*
 * Keeps the compile's one diagnostic list in a single static state. The recorders check the record
 * limit, the suppression count and the combined warning limit, count what they see, and format the
 * line through a resource message. While a watch expression compiles they throw xWatch; otherwise
 * MakeErrorRecord builds the record and InsertErrorRecord links it in file and line order.
 * MarkErrorList and RollBackErrorList undo the records made since a mark. A separate chain keeps
 * one node per file name set, and ShowMessageFV sends texts to the shell's MessageOutput unless
 * quiet.
 */
#include "compcore/cc_er/cc_er.h"

#include "foundation/restext.h"
#include "foundation/xerr.h"
#include "platform/notify.h"
#include "platform/paths.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tsw {
namespace {

constexpr char kModule[] = "compcore\\cc_er";
constexpr size_t kSplitBound = 1023;
constexpr char kBel = 7;

struct ErrorListState {
  sError *head = nullptr;
  sError *tail = nullptr;
  // The records in the order they were made since the list was last
  // cleared, for a roll-back to a mark.
  std::vector<sError *> inserted;
  // Bumped by each FreeRecords, so a mark taken before a clear no longer matches and its roll-back
  // does nothing.
  uint32_t clears = 0;
  // The highest line listed per file (by its case-folded name): a record
  // past it goes last without a walk through the list.
  std::unordered_map<std::string, uint16_t> lastLines;
  ErrorListCounts counts;
  uint16_t suppression = 0;
  bool bracketReport = false;
  bool watch = false;
  bool quiet = false;
  std::string fileName;
  uint8_t fileKind = 1;
  ErrorFileRecord *firstFile = nullptr;
  ErrorFileRecord *lastFile = nullptr;
  // The two limits act as one sum: with the defaults of 10 each, a warning is listed while fewer
  // than 21 are, so 21 in all, of either level.
  uint16_t maxSerious = kDefaultMaxWarnings;
  uint16_t maxTrivial = kDefaultMaxWarnings;
  MessageOutput *output = nullptr;
};

ErrorListState &State() {
  static ErrorListState s;
  return s;
}

// Each record is deleted after its next pointer is read. The insertion vector and the highest
// lines are emptied too, as both refer to the records just freed.
void FreeRecords() {
  ErrorListState &s = State();
  while (s.head) {
    std::unique_ptr<sError> gone(s.head);
    s.head = gone->next;
  }
  s.tail = nullptr;
  s.lastLines.clear();
  s.inserted.clear();
  ++s.clears;
}

// Walks from the head, as the list is singly linked; removing the last record moves the tail back
// to its predecessor.
void UnlinkRecord(sError *record) {
  ErrorListState &s = State();
  sError *previous = nullptr;
  for (sError *e = s.head; e; previous = e, e = e->next) {
    if (e != record)
      continue;
    (previous ? previous->next : s.head) = e->next;
    if (s.tail == e)
      s.tail = previous;
    delete e;
    return;
  }
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char &c : folded)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The file name without drive and directory, as messages show it.
std::string BareFileName(std::string_view path) {
  // Cuts after the last backslash, slash or colon, so "C:\src\main.c" becomes "main.c"; a name
  // with none is kept whole.
  size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Message `id` with the file name and the message as its two strings.
std::string LineText(unsigned id, std::string_view message) {
  std::string format = GetResourceString(id);
  return plat::FormatText(format, BareFileName(State().fileName), std::string(message));
}

// The count stops at 65535. The 1 returned is the recorders' "dropped" result.
int Dropped() {
  ErrorListState &s = State();
  if (s.counts.dropped < UINT16_MAX)
    ++s.counts.dropped;
  return 1;
}

[[noreturn]] void ThrowWatch(const std::string &text) {
  std::string message;
  SplitHelpText(text, message, nullptr);
  throw xWatch(message, kModule, __LINE__);
}

} // namespace

void ClearErrorList() {
  ErrorListState &s = State();
  FreeRecords();
  s.counts.records = s.counts.warnings = s.counts.serious = s.counts.trivial = s.counts.dropped = 0;
  s.fileName = GetResourceString(kMsgNoFileName);
  s.fileKind = 1;
  if (s.output)
    s.output->ClearCurrentMessage();
}

void ResetErrorList() { ClearErrorList(); }

void SetErrorFileName(std::string_view name, uint8_t fileKind) {
  ErrorListState &s = State();
  s.fileName = std::string(name.substr(0, kMaxErrorFileName));
  s.fileKind = fileKind;
  // A node is appended on every call, for a repeated name too, and is freed only by
  // ClearErrorFileNames or the module reset.
  auto *node = new ErrorFileRecord{s.fileName, nullptr};
  if (s.lastFile)
    s.lastFile->next = node;
  else
    s.firstFile = node;
  s.lastFile = node;
}

const std::string &CurrentErrorFileName() { return State().fileName; }
const ErrorFileRecord *CurrentErrorFileRecord() { return State().lastFile; }

void ClearErrorFileNames() {
  ErrorListState &s = State();
  while (s.firstFile) {
    std::unique_ptr<ErrorFileRecord> gone(s.firstFile);
    s.firstFile = gone->next;
  }
  s.lastFile = nullptr;
}

void SplitHelpText(std::string_view text, std::string &message, std::string *help) {
  size_t pair = text.find(plat::kHelpSeparator);
  // The message ends at the first separator, the end of the text or 1023 characters, whichever
  // comes first.
  size_t stop = std::min({pair, text.size(), kSplitBound});
  message.assign(text.substr(0, stop));
  if (!help)
    return;
  help->clear();
  const size_t helpStart = pair + plat::kHelpSeparator.size();
  // Help exists only when the separator itself ended the message and the help starts below 1023;
  // it runs to the text's end, clipped at 1023. With a two-character separator at 10 in a
  // 30-character text, the message is characters 0 to 9 and the help 12 to 29.
  if (pair == stop && pair != std::string_view::npos && helpStart < kSplitBound)
    help->assign(text.substr(helpStart, std::min(text.size(), kSplitBound) - helpStart));
  if (help->empty())
    *help = kNoHelpText;
}

void InsertErrorRecord(sError *record, std::string_view currentFile) {
  ErrorListState &s = State();
  uint16_t &lastLine = s.lastLines[FoldCase(currentFile)];
  // A file seen for the first time gets a highest line of 0 above, so its first record goes last,
  // as does any record of the file "ERROR", any record above its file's highest line, and any
  // record into an empty list.
  const bool goesLast = plat::EqualNoCase(currentFile, "ERROR") || lastLine < record->line || !s.head;
  sError **link = goesLast ? (s.tail ? &s.tail->next : &s.head) : &s.head;
  if (!goesLast) {
    for (; *link; link = &(*link)->next)
      if (plat::EqualNoCase((*link)->file, currentFile) && (*link)->line >= record->line)
        break;
  }
  record->next = *link;
  *link = record;
  if (!record->next)
    s.tail = record;
  lastLine = std::max(lastLine, record->line);
  ++s.counts.records;
  s.inserted.push_back(record);
}

ErrorListMark MarkErrorList() {
  const ErrorListState &s = State();
  // The counts are copied whole, errorCount and warningsFound included, so a roll-back restores
  // those too.
  return {s.clears, s.inserted.size(), s.counts};
}

void RollBackErrorList(const ErrorListMark &mark) {
  ErrorListState &s = State();
  if (s.clears != mark.clears)
    return;
  // The highest lines stay: a record below one is placed by a walk.
  while (s.inserted.size() > mark.inserted) {
    UnlinkRecord(s.inserted.back());
    s.inserted.pop_back();
  }
  s.counts = mark.counts;
}

int MakeErrorRecord(int16_t kind, int line, int column, std::string_view message) {
  ErrorListState &s = State();
  auto record = std::make_unique<sError>();
  // Lines and columns are clamped to 1..65535: 0 becomes 1, 70000 becomes 65535.
  record->line = static_cast<uint16_t>(std::clamp(line, 1, int(UINT16_MAX)));
  record->column = static_cast<uint16_t>(std::clamp(column, 1, int(UINT16_MAX)));
  record->flags = s.fileKind & 1;
  record->kind = kind;
  SplitHelpText(message, record->text, &record->help);
  if (record->text.size() > kMaxErrorText)
    record->text.resize(kMaxErrorText);
  record->file = s.fileName;
  // No limit is checked here, so a caller can add a record past the record limit; the result is
  // always 0.
  InsertErrorRecord(record.release(), s.fileName);
  return 0;
}

int RecordCompileError(int line, int column, std::string_view message) {
  ErrorListState &s = State();
  ++s.counts.errorCount;
  // During a bracket report errors pass the record limit, but a nonzero suppression still drops
  // them.
  if ((s.counts.records >= kMaxErrorRecords && !s.bracketReport) || s.suppression)
    return Dropped();
  std::string text = LineText(kMsgErrorLine, message);
  if (s.watch)
    ThrowWatch(text);
  return MakeErrorRecord(kErrorKind, line, column, text);
}

int RecordCompileWarning(int level, int line, int column, std::string_view message) {
  ErrorListState &s = State();
  ++s.counts.warningsFound;
  // Unlike errors, warnings keep to the record limit even during a bracket report.
  if (s.counts.records >= kMaxErrorRecords || s.suppression)
    return Dropped();
  // A warning past the warning limit returns 0, as if recorded, and is not counted as dropped.
  if (uint32_t(s.maxSerious) + s.maxTrivial + 1 <= s.counts.warnings)
    return 0;
  ++(level ? s.counts.serious : s.counts.trivial);
  ++s.counts.warnings;
  std::string text = LineText(kMsgWarningLine, message);
  if (s.watch)
    ThrowWatch(text);
  return MakeErrorRecord(static_cast<int16_t>(level ? kSeriousWarningKind : kTrivialWarningKind), line, column, text);
}

unsigned ErrorListStatus() {
  const ErrorListState &s = State();
  unsigned bits = 0;
  if (s.head)
    bits |= kListHoldsRecords;
  // Records outnumber listed warnings only when some record is an error or was made by
  // MakeErrorRecord directly.
  if (s.counts.records != s.counts.warnings)
    bits |= kListHoldsErrors;
  return bits;
}

const sError *ErrorListHead() { return State().head; }
uint32_t ErrorRecordCount() { return State().counts.records; }
uint16_t WarningCount() { return State().counts.warnings; }
uint16_t SeriousWarningCount() { return State().counts.serious; }
uint16_t TrivialWarningCount() { return State().counts.trivial; }
uint16_t DroppedRecordCount() { return State().counts.dropped; }
uint32_t &CompileErrorCount() { return State().counts.errorCount; }
uint32_t &CompileWarningCount() { return State().counts.warningsFound; }
uint16_t &ErrorSuppression() { return State().suppression; }
bool &BracketReportFlag() { return State().bracketReport; }
bool &WatchCompileFlag() { return State().watch; }

void SetWarningLimits(uint16_t maxSerious, uint16_t maxTrivial) {
  State().maxSerious = maxSerious;
  State().maxTrivial = maxTrivial;
}

void SetMessageOutput(MessageOutput *output) { State().output = output; }

void ShowMessageFV(bool toBox, std::string_view format, const std::vector<plat::FormatArg> &args) {
  ErrorListState &s = State();
  if (s.quiet || !s.output)
    return;
  std::string text = plat::FormatTextV(format, args);
  if (text.size() >= kResourceBufferSize)
    text.resize(kResourceBufferSize - 1);
  if (toBox)
    s.output->ShowBox(GetResourceString(kMsgMessageTitle), text);
  else
    s.output->ShowWaitLine(text);
}

void DisableMessageOutput() { State().quiet = true; }
void EnableMessageOutput() { State().quiet = false; }
bool MessageOutputQuiet() { return State().quiet; }

// A drop at the record limit ends the compile: the list's last word says
// so, past the limit, or the user sees a full list and no reason.
bool RecordRaisedError(uint16_t line, uint16_t column, std::string_view message) {
  if (RecordCompileError(line, column, message) == 0)
    return false;
  // Under suppression nothing is added. Otherwise the limit message goes through MakeErrorRecord,
  // which checks no limit, so it lands past the limit; each dropped error adds one.
  if (!State().suppression)
    MakeErrorRecord(kErrorKind, line, column, LineText(kMsgErrorLine, FormatMessage<kMsgErrorLimit>()));
  return true;
}

void ResetErrorListModule() {
  // The records and the file chain are freed first: the assignment below replaces their pointers
  // without deleting them. It also resets the output pointer, the limits and the clear count.
  FreeRecords();
  ClearErrorFileNames();
  State() = ErrorListState();
}

} // namespace tsw
