#include "compcore/cc_in/cc_lines.h"
#include "compcore/common/cc_codegen.h"
#include "compcore/common/cc_session.h"
#include "foundation/msgnumbers.h"

#include "compcore/cc_er/cc_er.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_brackets.h"
#include "compcore/cc_in/diagnostic_raisers.h"
#include "compcore/cc_in/source_cursor.h"
#include "foundation/restext.h"
#include "platform/paths.h"
#include "platform/readfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace tsw {

namespace {
constexpr uint16_t kProloguePasses = 4;
constexpr uint16_t kProgressInterval = 10;
} // namespace

// ---- streams --------------------------------------------------------------

bool MemoryLineStream::ReadLine(std::string &line) {
  if (pendingEmpty_) {
    pendingEmpty_ = false;
    line.clear();
    return true;
  }
  if (pos_ >= text_.size())
    return false;
  size_t end = text_.find('\n', pos_);
  if (end == std::string::npos) {
    line.assign(text_, pos_, std::string::npos);
    pos_ = uint32_t(text_.size());
  } else {
    line.assign(text_, pos_, end - pos_);
    pos_ = uint32_t(end + 1);
    if (pos_ == text_.size())
      pendingEmpty_ = true; // a file ending in a line feed has one more, empty, line
  }
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return true;
}

bool MemoryLineStream::Seek(uint32_t offset) {
  if (offset > text_.size())
    return false;
  pos_ = offset;
  pendingEmpty_ = offset == text_.size() && offset > 0 && text_[offset - 1] == '\n';
  return true;
}

namespace {
// Every position the compiler keeps (diagnostics, source positions, the
// ".brk" file) holds a line number in 16 bits: a file with a line past that
// is refused where it is reached rather than numbered wrongly.
void RefuseLineNumberPast(uint16_t lastLine1) {
  if (lastLine1 == std::numeric_limits<uint16_t>::max())
    CompileErrorAt<kMsgFileTooLong>(lastLine1, 1);
}

// The file's text; null, with the reason, for a file that was refused (a
// folder, a pipe, a device or one too large for a source) or is missing.
struct SourceText {
  std::shared_ptr<const std::string> text;
  plat::ReadFault fault = plat::ReadFault::kNone;
};
SourceText ReadFileText(const std::string &path) {
  plat::FileText read = plat::ReadWholeFile(path, plat::kLargestSourceFile);
  if (!read.Read())
    return {nullptr, read.fault};
  return {std::make_shared<const std::string>(std::move(read.text))};
}
} // namespace

std::unique_ptr<LineStream> OpenFileLineStream(const std::string &path, plat::ReadFault &fault) {
  SourceText read = ReadFileText(path);
  fault = read.fault;
  return read.text ? std::make_unique<MemoryLineStream>(std::move(read.text)) : nullptr;
}

namespace {
class ProviderLineStream : public LineStream {
public:
  explicit ProviderLineStream(const LineProvider &provider) : provider_(provider) {}
  bool ReadLine(std::string &line) override {
    if (AtEnd())
      return false;
    line = provider_.GetLine(next_++);
    return true;
  }
  uint32_t Tell() const override { return next_; }
  bool Seek(uint32_t offset) override {
    if (offset > provider_.LineCount())
      return false;
    next_ = offset;
    return true;
  }
  bool AtEnd() const override { return next_ >= provider_.LineCount(); }

private:
  const LineProvider &provider_;
  uint32_t next_ = 0;
};
} // namespace

std::unique_ptr<LineStream> MakeProviderLineStream(const LineProvider &provider) {
  return std::make_unique<ProviderLineStream>(provider);
}

// ---- library segments -----------------------------------------------------

namespace {
SourceFileHooks gHooks;

void StartPositions(const std::string &name, uint16_t line, uint16_t column) {
  CodeGen().StartStatementPositions(name, line, column);
}
void FlushPosition() { CodeGen().FlushStatementPosition(CurrentSourceLine(), CurrentSourceColumn()); }
// Diagnostics are filed under the file being read; the error list's list
// of file names grows only when that file changes.
void SetCurrentSourceFile(const std::string &name, bool isProgram) {
  SetCurrentSourceFileName(name);
  if (CurrentErrorFileName() != name)
    SetErrorFileName(name, isProgram ? 1 : 0);
}
void NotifyBegin(const std::string &name, uint16_t firstLine, bool isProgram) {
  SetCurrentSourceFile(name, isProgram);
  StartPositions(name, firstLine, 0);
  if (gHooks.onBegin)
    gHooks.onBegin(name);
}
void NotifyEnd(const std::string &name) {
  FlushPosition();
  // Brackets and comments left open are the file's own faults.
  ReportUnclosedBrackets();
  if (gHooks.onEnd)
    gHooks.onEnd(name);
}
} // namespace

bool ModThread::OpenSegment(const ModuleSegment &segment) {
  stream_.reset();
  segment_ = segment;
  line_ = segment.firstLine;
  if (!text_ || textPath_ != segment.libraryPath) {
    const bool newLibrary = textPath_ != segment.libraryPath;
    textPath_ = segment.libraryPath;
    SourceText read = ReadFileText(segment.libraryPath);
    text_ = std::move(read.text);
    // The index read it; what stands there now is named (once), not
    // skipped in silence.
    if (!text_ && newLibrary)
      RefusedFileErrorAt(CurrentSourceLine(), CurrentSourceColumn(), segment.libraryPath, read.fault);
  }
  if (text_)
    stream_ = std::make_unique<MemoryLineStream>(text_);
  if (stream_ && !stream_->Seek(segment.start))
    stream_.reset();
  if (!stream_)
    return false;
  NotifyBegin(segment.libraryPath, segment.firstLine, false);
  return true;
}

bool ModThread::ReadLine(std::string &line) {
  if (!stream_)
    return false;
  lineStart_ = stream_->Tell();
  if (lineStart_ >= segment_.end || !stream_->ReadLine(line)) {
    stream_.reset();
    NotifyEnd(segment_.libraryPath);
    return false;
  }
  RefuseLineNumberPast(line_);
  ++line_;
  return true;
}

SourcePosition ModThread::Position() const {
  return {SourceKind::kLibraryLink, lineStart_, uint16_t(line_ ? line_ - 1 : 0), 0};
}

uint32_t ModThread::NextLineStart() const { return stream_ ? stream_->Tell() : lineStart_; }

bool ModThread::Resume(const SourcePosition &pos) {
  if (!stream_ || !stream_->Seek(pos.streamOffset))
    return false;
  line_ = pos.line;
  return true;
}

void OneLbThread::Begin(std::vector<ModuleSegment> segments) {
  segments_ = std::move(segments);
  next_ = 0;
  mod_.Close(); // each #use reads its library as it stands now
  OpenNext();
}

bool OneLbThread::OpenNext() {
  while (next_ < segments_.size())
    if (mod_.OpenSegment(segments_[next_++]))
      return true;
  return false;
}

int OneLbThread::ReadLine(std::string &line) {
  if (mod_.ReadLine(line))
    return 1;
  while (OpenNext())
    if (mod_.ReadLine(line))
      return 2;
  return 0;
}

// ---- the state machine ----------------------------------------------------

namespace {

enum SourceState : int {
  kProgramState = 0,
  kLineTableState = 1,
  kPrologueState = 2,
  kLinkState = 3,
  kInterleaveState = 4,
  kStackState = 5,
};

struct Program {
  std::string name;
  std::unique_ptr<LineStream> stream;
  std::vector<uint32_t> lineOffsets; // start offset of each 0-based line read
  uint16_t nextLine = 0;
  // Numbered by #linenum: its numbers wrap past 65535, as the user chose.
  bool renumbered = false;
  uint16_t skip = 0; // bytes to skip at the start of the next line
  bool started = false;
};

struct StackItem {
  int savedState;
  uint16_t savedLine;
  std::string savedFile;
  bool savedIsProgram;
  OneLbThread thread;
  bool ended = false; // its last line has been read
};

struct LineSources {
  int state = kPrologueState;
  // The default header of this compile when it held no module.
  std::string emptyDefaultHeader;
  uint16_t prologue = 0;
  PrologueSettings settings;
  Program program;
  std::vector<std::unique_ptr<StackItem>> stack;
  ModThread link;
  bool linkActive = false;
  SourcePosition interleaveResume;
  std::vector<std::string> lineTable;
  uint16_t tableNext = 0;
  uint16_t currentLine = 0;
  // Where the line last delivered begins in its source line: a watch
  // compile starts the program part-way into a line.
  uint16_t deliveredSkip = 0;
  std::string currentFile;
  bool currentIsProgram = false;
  uint32_t delivered = 0;
  bool progressEnabled = false;
  uint16_t progressCountdown = 0;
  std::string buffer;
  LibraryIndexLink *index = nullptr;
  // While armed, the end of the program, of a library's headers or of a
  // library module reads as the end of the input until the compile loop
  // goes on past it.
  bool fileEndPauses = false;
  bool pausedAtFileEnd = false;
};

LineSources &State() {
  static LineSources s;
  return s;
}

void Deliver(uint16_t line, const std::string &file, bool isProgram) {
  LineSources &s = State();
  s.currentLine = line;
  s.currentFile = file;
  s.currentIsProgram = isProgram;
  // What is declared on this line is the BIOS's or a linked library
  // module's: a local without a class word there may earn a warning.
  LocalClasses().compilingLibraryOrBios =
      s.settings.biosCompile || s.state == kLinkState || s.state == kInterleaveState;
}

bool StartNextLinkModule() {
  LineSources &s = State();
  ModuleSegment body;
  while (s.index && s.index->NextModuleToLink(body))
    if (s.link.OpenSegment(body))
      return true;
  return false;
}

// True when the input pauses here, at the end of a file.
bool PauseAtFileEnd() {
  LineSources &s = State();
  s.pausedAtFileEnd = s.fileEndPauses;
  return s.pausedAtFileEnd;
}

std::optional<std::string_view> ReadLink() {
  LineSources &s = State();
  for (;;) {
    if (s.link.HasMore()) {
      if (s.link.ReadLine(s.buffer)) {
        Deliver(uint16_t(s.link.LineNumber() - 1), s.link.Path(), false);
        return s.buffer;
      }
      if (PauseAtFileEnd())
        return std::nullopt;
    }
    if (!StartNextLinkModule())
      return std::nullopt;
  }
}

void StartLinkAfterProgram() {
  LineSources &s = State();
  if (!s.linkActive) {
    s.linkActive = true;
    StartNextLinkModule();
  }
}

std::optional<std::string_view> ReadProgram() {
  LineSources &s = State();
  Program &p = s.program;
  if (!p.stream || p.stream->AtEnd())
    return std::nullopt;
  uint32_t start = p.stream->Tell();
  if (!p.stream->ReadLine(s.buffer))
    return std::nullopt;
  if (!p.renumbered)
    RefuseLineNumberPast(p.nextLine);
  if (p.lineOffsets.size() <= p.nextLine)
    p.lineOffsets.resize(p.nextLine + 1u);
  p.lineOffsets[p.nextLine] = start;
  Deliver(p.nextLine, p.name, true);
  ++p.nextLine;
  uint16_t skip = std::min<uint16_t>(p.skip, uint16_t(s.buffer.size()));
  p.skip = 0;
  s.deliveredSkip = skip;
  return std::string_view(s.buffer).substr(skip);
}

void StartProgram() {
  LineSources &s = State();
  s.state = kProgramState;
  if (s.program.started)
    return;
  s.program.started = true;
  s.program.nextLine = 0;
  s.program.renumbered = false;
  s.program.skip = 0;
  s.program.lineOffsets.clear();
  if (s.program.stream)
    s.program.stream->Seek(0);
  s.progressCountdown = 0;
  s.progressEnabled = true;
  // What the library headers of the prologue switched off does not reach
  // the program: it starts with debug code on, as after "#debug".
  SetDebugAttributes(Attributes().directiveDefaults, true);
  NotifyBegin(s.program.name, 0, true);
}

std::optional<std::string_view> PrologueLine() {
  LineSources &s = State();
  const bool bios = s.settings.biosCompile;
  char text[300];
  switch (s.prologue) {
  case 4:
    --s.prologue;
    if (!bios)
      return std::string_view();
    std::snprintf(text, sizeof text, "#define ROM %d", s.settings.romOutput ? 0 : 1);
    break;
  case 3:
    --s.prologue;
    if (!bios)
      return std::string_view();
    std::snprintf(text, sizeof text, "#define CC_VER 0x%x", unsigned(s.settings.packedVersion));
    break;
  case 2:
    --s.prologue;
    if (bios)
      return std::string_view();
    std::snprintf(text, sizeof text, "#use %s", s.settings.defaultHeader.c_str());
    break;
  default:
    if (s.prologue)
      --s.prologue;
    return std::nullopt;
  }
  s.buffer = text;
  return s.buffer;
}

// Each tenth line of the program (the first among them) is reported.
void ReportProgress() {
  LineSources &s = State();
  if (!s.progressEnabled || s.state != kProgramState)
    return;
  if (s.progressCountdown--)
    return;
  s.progressCountdown = kProgressInterval - 1;
  // Line numbers are kept from 0; the editor counts them from 1.
  ShowMessage<kMsgCompilingLine>(false, int(s.currentLine) + 1);
}

std::optional<std::string_view> NextLineOfAnySource() {
  LineSources &s = State();
  if (s.pausedAtFileEnd)
    return std::nullopt;
  for (;;) {
    switch (s.state) {
    case kPrologueState:
      if (std::optional<std::string_view> line = PrologueLine()) {
        Deliver(0, s.program.name, true);
        SetCurrentSourceFile(s.program.name, true);
        return line;
      }
      if (s.prologue)
        continue;
      StartProgram();
      continue;
    case kProgramState:
      if (std::optional<std::string_view> line = ReadProgram())
        return line;
      NotifyEnd(s.program.name);
      s.progressEnabled = false;
      s.state = kLinkState;
      if (PauseAtFileEnd())
        return std::nullopt;
      StartLinkAfterProgram();
      continue;
    case kLinkState:
    case kInterleaveState: return ReadLink();
    case kStackState: {
      StackItem &top = *s.stack.back();
      if (!top.ended && top.thread.ReadLine(s.buffer)) {
        const ModThread &m = top.thread.Current();
        Deliver(uint16_t(m.LineNumber() - 1), m.Path(), false);
        return s.buffer;
      }
      // The end of a library's headers is the end of a file too: an item
      // left open in them ends there, still in the library's text.
      if (!top.ended) {
        top.ended = true;
        if (PauseAtFileEnd())
          return std::nullopt;
      }
      PopLineSource();
      continue;
    }
    case kLineTableState:
      if (s.tableNext >= s.lineTable.size())
        return std::nullopt;
      s.buffer = s.lineTable[s.tableNext];
      Deliver(s.tableNext++, s.program.name, true);
      return s.buffer;
    default: return std::nullopt;
    }
  }
}

} // namespace

void ResetLineSourcesModule() {
  LineSources &s = State();
  LibraryIndexLink *index = s.index;
  s = LineSources();
  s.index = index;
  gHooks = {};
}

void SetLibraryIndexLink(LibraryIndexLink *link) { State().index = link; }
bool ProgressEnabled() { return State().progressEnabled; }
void SetSourceFileHooks(SourceFileHooks hooks) { gHooks = std::move(hooks); }

void SetProgramSource(std::string name, std::unique_ptr<LineStream> stream) {
  State().program.name = std::move(name);
  State().program.stream = std::move(stream);
  State().program.started = false;
}

void ResetLineSources(const PrologueSettings &settings) {
  PopAllLineSources();
  LineSources &s = State();
  s.settings = settings;
  s.emptyDefaultHeader.clear();
  s.state = kPrologueState;
  s.prologue = kProloguePasses;
  s.currentLine = 0;
  s.program.started = false;
  s.link.Close();
  s.linkActive = false;
  s.delivered = 0;
  s.progressEnabled = false;
}

void ResetLineSourcesAt(uint16_t line, uint16_t column) {
  PopAllLineSources();
  LineSources &s = State();
  s.prologue = 0;
  s.program.started = true;
  s.state = kProgramState;
  s.program.nextLine = 0;
  s.program.renumbered = false;
  s.program.lineOffsets.clear();
  if (s.program.stream)
    s.program.stream->Seek(0);
  // Find the line by reading up to it, so that its offset is known.
  std::string skipLine;
  while (s.program.stream && s.program.nextLine + 1 < line && !s.program.stream->AtEnd()) {
    s.program.lineOffsets.push_back(s.program.stream->Tell());
    s.program.stream->ReadLine(skipLine);
    ++s.program.nextLine;
  }
  s.program.skip = column ? uint16_t(column - 1) : 0;
  s.progressEnabled = false;
  SetCurrentSourceFile(s.program.name, true);
  StartPositions(s.program.name, s.program.nextLine, s.program.skip);
}

void BeginLineTableSource(std::vector<std::string> lines) {
  State().lineTable = std::move(lines);
  State().tableNext = 0;
  State().state = kLineTableState;
}

std::optional<std::string_view> GetNextSourceLine() {
  ++State().delivered;
  State().deliveredSkip = 0;
  std::optional<std::string_view> line = NextLineOfAnySource();
  ReportProgress();
  return line;
}

void SetFileEndPauses(bool on) {
  State().fileEndPauses = on;
  State().pausedAtFileEnd = false;
}

bool ResumePastFileEnd() {
  LineSources &s = State();
  if (!s.pausedAtFileEnd)
    return false;
  s.pausedAtFileEnd = false;
  // The next file is opened now, as reading on would have: the interleave
  // asks whether the link has more to read.
  if (s.state == kLinkState && !s.linkActive)
    StartLinkAfterProgram();
  else if ((s.state == kLinkState || s.state == kInterleaveState) && !s.link.HasMore())
    StartNextLinkModule();
  return true;
}

uint16_t CurrentLine() { return State().currentLine; }
uint16_t DeliveredLineSkip() { return State().deliveredSkip; }
const std::string &CurrentSourceFile() { return State().currentFile; }
bool CurrentSourceIsProgram() { return State().currentIsProgram; }
uint32_t LinesDelivered() { return State().delivered; }
uint16_t ProgramLastLine() { return State().program.nextLine; }
int SourceState() { return State().state; }

void PushLibraryHeaders(const std::string &given) {
  LineSources &s = State();
  std::string name = given;
  for (char &c : name)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  UsedLibrary used;
  // The default header is the program's own: what is wrong with it stands
  // at the program's start, not at the text the prologue made.
  const bool prologue = s.state == kPrologueState;
  const uint16_t line = prologue ? 1 : CurrentSourceLine();
  const uint16_t column = prologue ? 1 : CurrentSourceColumn();
  if (!s.index || !s.index->UseLibrary(name, used)) {
    CompileErrorAtLine<kMsgUnknownLibrary>(line, column, name, used.directoryFile);
    return;
  }
  if (used.alreadyUsed)
    return;
  // A library the directory file lists that cannot be read is named with
  // the line that lists it: the fault may be the line's.
  if (used.unread != plat::ReadFault::kNone) {
    RefusedFileErrorAt(line, column,
                       used.directoryLine == 0
                           ? used.path
                           : FormatMessage<kMsgListedLibrary>(used.path, int(used.directoryLine), used.directoryFile),
                       used.unread);
    return;
  }
  // A library used by name of which nothing can be taken: a name the
  // program wanted from it would only be reported undefined, without the
  // library. The default header may hold nothing (a program that brings
  // all it calls), but it is kept, to be named if names stay undefined.
  if (used.headers.empty() && !prologue) {
    CompileWarningSerious<kMsgLibraryHoldsNoModule>(used.path);
    return;
  }
  if (used.headers.empty())
    s.emptyDefaultHeader = used.path;
  auto item = std::make_unique<StackItem>();
  item->savedState = s.state;
  item->savedLine = s.currentLine;
  item->savedFile = s.currentFile;
  item->savedIsProgram = s.currentIsProgram;
  s.stack.push_back(std::move(item));
  s.state = kStackState;
  s.stack.back()->thread.Begin(std::move(used.headers));
}

const std::string &EmptyDefaultHeader() { return State().emptyDefaultHeader; }

void PopLineSource() {
  LineSources &s = State();
  if (s.stack.empty())
    return;
  StackItem &top = *s.stack.back();
  if (top.thread.HasMore()) {
    top.thread.Current().Close();
    NotifyEnd(top.thread.Current().Path());
  }
  s.state = top.savedState;
  Deliver(top.savedLine, top.savedFile, top.savedIsProgram);
  SetCurrentSourceFile(top.savedFile, top.savedIsProgram);
  StartPositions(top.savedFile, top.savedLine, 0);
  s.stack.pop_back();
}

void PopAllLineSources() {
  while (!State().stack.empty())
    PopLineSource();
}

void CloseAllLineSources() {
  PopAllLineSources();
  State().link.Close();
}

SourcePosition PositionOfLine(uint16_t line1, uint16_t column1) {
  LineSources &s = State();
  // Line numbers wrap past 65535 (#linenum makes that easy): the same
  // arithmetic that numbered the line finds it again.
  uint16_t line0 = uint16_t(line1 - 1);
  uint16_t column0 = column1 ? uint16_t(column1 - 1) : 0;
  switch (s.state) {
  case kProgramState:
  case kLineTableState: {
    const auto &offsets = s.program.lineOffsets;
    uint32_t offset = line0 < offsets.size() ? offsets[line0] : (s.program.stream ? s.program.stream->Tell() : 0);
    return {s.state == kProgramState ? SourceKind::kProgram : SourceKind::kLineTable, offset, line0, column0};
  }
  case kLinkState:
  case kInterleaveState: {
    SourcePosition pos = s.link.Position();
    pos.column = column0;
    return pos;
  }
  case kStackState: {
    SourcePosition pos = s.stack.back()->thread.Current().Position();
    pos.source = SourceKind::kLibraryHeaders;
    pos.column = column0;
    return pos;
  }
  default: return {};
  }
}

SourcePosition NextLinePosition() {
  LineSources &s = State();
  switch (s.state) {
  case kProgramState:
    return {SourceKind::kProgram, s.program.stream ? s.program.stream->Tell() : 0, s.program.nextLine, 0};
  case kLineTableState: return {SourceKind::kLineTable, 0, s.tableNext, 0};
  case kLinkState:
  case kInterleaveState: return {SourceKind::kLibraryLink, s.link.NextLineStart(), s.link.LineNumber(), 0};
  case kStackState: {
    const ModThread &m = s.stack.back()->thread.Current();
    return {SourceKind::kLibraryHeaders, m.NextLineStart(), m.LineNumber(), 0};
  }
  default: return {};
  }
}

bool ResumeAt(const SourcePosition &pos) {
  LineSources &s = State();
  // Input read again from before a file's end reaches that end anew.
  s.pausedAtFileEnd = false;
  switch (pos.source) {
  case SourceKind::kProgram:
    if (!s.program.stream || !s.program.stream->Seek(pos.streamOffset))
      return false;
    s.program.nextLine = pos.line;
    s.program.skip = pos.column;
    s.state = kProgramState;
    return true;
  case SourceKind::kLineTable: s.tableNext = pos.line; return true;
  case SourceKind::kLibraryLink: return s.link.Resume(pos);
  case SourceKind::kLibraryHeaders: return !s.stack.empty() && s.stack.back()->thread.Current().Resume(pos);
  default: return false;
  }
}

bool BeginInterleave(const SourcePosition &resume) {
  LineSources &s = State();
  if (s.state != kProgramState)
    return false;
  s.interleaveResume = resume;
  s.state = kInterleaveState;
  s.progressEnabled = false;
  s.linkActive = true;
  if (!s.link.HasMore())
    StartNextLinkModule();
  return true;
}

bool LinkHasData() { return State().link.HasMore(); }
size_t PendingLinkNames() { return State().index ? State().index->PendingNameCount() : 0; }
bool InInterleave() { return State().state == kInterleaveState; }

bool EndInterleaveIfDone() {
  LineSources &s = State();
  if (s.state != kInterleaveState || s.link.HasMore())
    return false;
  s.link.Close();
  s.linkActive = false;
  ResumeAt(s.interleaveResume);
  SetCurrentSourceFile(s.program.name, true);
  StartPositions(s.program.name, s.interleaveResume.line, s.interleaveResume.column);
  s.progressEnabled = true;
  return true;
}

void SetLineNumberOfNextLine(uint16_t line1) {
  LineSources &s = State();
  if (s.state == kProgramState) {
    s.program.nextLine = line1 ? uint16_t(line1 - 1) : 0;
    s.program.renumbered = true;
  }
}

} // namespace tsw
