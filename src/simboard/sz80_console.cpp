#include "simboard/sz80_console.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.h"

namespace tsw::simboard {
namespace {

constexpr char kPrompt = '\0';
constexpr char kNapLibrary[] = "libtsw_sz80_nap.so";
constexpr std::string_view kPreload = "LD_PRELOAD=";
constexpr unsigned kBytesPerDumpLine = 16;
constexpr unsigned kBytesPerWriteCommand = 64;
// "Stop at 0x000028: (104) Breakpoint" and the simulator's reason numbers;
// a breakpoint's stop says so in words.
constexpr std::string_view kStopLine = "Stop at 0x";
constexpr std::string_view kTicks = " ticks";
constexpr int kReasonHalted = 101;
constexpr int kReasonStepped = 109;
// The event breakpoint on the window register: the CPU wrote it.
constexpr int kReasonEvent = 112;

// The physical memory from the window's start on: a chip of the simulator
// behind an address space of its own, with room for the window at the last
// page.
constexpr char kWindowMemory[] = "xram_chip";
constexpr char kPhysicalSpace[] = "xmem";
constexpr uint32_t kPhysicalEnd = 0x100000;
constexpr uint32_t kWindowMemoryBytes = kPhysicalEnd + 0x10000;
constexpr uint16_t kWindowPagePort = 0x38;

// A run of physical memory in one of the simulator's address spaces: below
// the window the CPU's own, from there on the window's memory.
struct Span {
  const char *space;
  uint32_t address;
  uint32_t count;
};

// `count` bytes from `physical`, cut where the physical memory ends.
std::vector<Span> Spans(uint32_t physical, uint32_t count) {
  std::vector<Span> spans;
  const uint32_t end = std::min(physical + count, kPhysicalEnd);
  if (physical < Sz80Console::kWindowStart && physical < end) {
    const uint32_t below = std::min<uint32_t>(end, Sz80Console::kWindowStart);
    spans.push_back({"rom", physical, below - physical});
    physical = below;
  }
  if (physical < end)
    spans.push_back({kPhysicalSpace, physical, end - physical});
  return spans;
}

// The CPU's window, E000h-FFFFh, shows the physical memory from `page`'s
// start.
std::string WindowDecoderLine(uint8_t page) {
  return fmt::format("memory create addressdecoder rom {:#x} 0xffff {} {:#x}", Sz80Console::kWindowStart, kWindowMemory,
                     Sz80Console::Physical(Sz80Console::kWindowStart, page));
}

std::optional<unsigned long> Number(std::string_view text, int base) {
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || text.empty())
    return std::nullopt;
  (void)end;
  return value;
}

} // namespace

Sz80Console::Sz80Console(std::chrono::milliseconds replyLimit) : replyLimit_(replyLimit) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipe for the simulator");
  // The prompt is a NUL byte, printed after every command only while the
  // console counts as interactive; the stack limit would stop programs
  // whose stack lies below 0xF000.
  const char *const arguments[] = {"sz80", "-t", "Z180", "-b", "-P", "-e", "set console interactive on",
                                   "-e", "sp_limit=0", nullptr};
  // The console's naps end when a command comes (sz80_nap.c), where the
  // library is built beside the program. The environment is made before
  // the fork: the child may not allocate.
  const std::string nap = plat::ProgramDirectory() + "/" + kNapLibrary;
  const bool napsEnd = ::access(nap.c_str(), R_OK) == 0;
  std::string preload = std::string(kPreload) + nap;
  std::vector<std::string> environment;
  for (char **variable = environ; *variable; ++variable) {
    const std::string_view text = *variable;
    if (napsEnd && text.starts_with(kPreload))
      preload += ":" + std::string(text.substr(kPreload.size()));
    else
      environment.emplace_back(text);
  }
  if (napsEnd)
    environment.push_back(preload);
  std::vector<char *> envp;
  for (std::string &variable : environment)
    envp.push_back(variable.data());
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0)
    throw std::runtime_error("cannot start the simulator");
  if (pid_ == 0) {
    // The simulator goes with the board that drives it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(1);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::execvpe(arguments[0], const_cast<char *const *>(arguments), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  toSim_ = in[1];
  fromSim_ = out[0];
  // Writes never block: a batch goes out as the console takes it.
  ::fcntl(toSim_, F_SETFL, ::fcntl(toSim_, F_GETFL) | O_NONBLOCK);
  // The answers to the start-up commands come first: the marker's value
  // says where they end.
  constexpr unsigned kMarker = 0x5A1B0A7D;
  std::string answer = Command(fmt::format("expression {}", kMarker));
  for (int i = 0; answer.find(std::to_string(kMarker)) == std::string::npos; ++i) {
    if (i == 4)
      throw std::runtime_error("the simulator's console does not answer");
    ReadUntilPrompt(answer);
  }
  // The MMU's window: the register reads back what was written to it (the
  // universal bouncer keeps its caller's page so), a write to it stops the
  // CPU for the window to be moved, and the window starts at page 0, where
  // the CPU sees the physical memory at its own addresses.
  std::vector<std::string> mmu = {
      fmt::format("memory create chip {} {:#x} 8", kWindowMemory, kWindowMemoryBytes),
      fmt::format("memory create addressspace {} 0 {:#x}", kPhysicalSpace, kWindowMemoryBytes),
      fmt::format("memory create addressdecoder {} 0 {:#x} {} 0", kPhysicalSpace, kWindowMemoryBytes - 1,
                  kWindowMemory),
      fmt::format("memory create addressdecoder outputs {0:#x} {0:#x} out_chip {0:#x}", kWindowPagePort),
      fmt::format("memory create addressdecoder inputs {0:#x} {0:#x} out_chip {0:#x}", kWindowPagePort),
      fmt::format("break outputs w {:#x}", kWindowPagePort),
  };
  for (std::string &line : WindowLines(0))
    mmu.push_back(std::move(line));
  Batch(mmu);
}

Sz80Console::~Sz80Console() {
  if (toSim_ >= 0)
    ::close(toSim_);
  if (fromSim_ >= 0)
    ::close(fromSim_);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Sz80Console::ReadUntilPrompt(std::string &out) {
  auto deadline = std::chrono::steady_clock::now() + replyLimit_;
  for (;;) {
    size_t prompt = pending_.find(kPrompt);
    if (prompt != std::string::npos) {
      out = pending_.substr(0, prompt);
      pending_.erase(0, prompt + 1);
      return;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      throw std::runtime_error("the simulator did not answer in time");
    pollfd p{fromSim_, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0)
      continue;
    char buffer[4096];
    ssize_t n = ::read(fromSim_, buffer, sizeof buffer);
    if (n <= 0)
      throw std::runtime_error("the simulator ended");
    pending_.append(buffer, size_t(n));
  }
}

void Sz80Console::Send(const std::string &text) {
  // The console echoes and answers each line as it reads it: what it says
  // is taken in while the text goes out, or with a long text both pipes
  // fill and each side waits for the other.
  auto deadline = std::chrono::steady_clock::now() + replyLimit_;
  for (size_t done = 0; done < text.size();) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      throw std::runtime_error("the simulator does not take its input");
    pollfd p[2] = {{toSim_, POLLOUT, 0}, {fromSim_, POLLIN, 0}};
    if (::poll(p, 2, int(left.count())) < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error("the simulator ended");
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      char buffer[4096];
      ssize_t n = ::read(fromSim_, buffer, sizeof buffer);
      if (n <= 0)
        throw std::runtime_error("the simulator ended");
      pending_.append(buffer, size_t(n));
      deadline = std::chrono::steady_clock::now() + replyLimit_;
    }
    if (p[0].revents & (POLLERR | POLLHUP))
      throw std::runtime_error("the simulator ended");
    if (p[0].revents & POLLOUT) {
      ssize_t n = ::write(toSim_, text.data() + done, text.size() - done);
      if (n < 0 && errno != EAGAIN && errno != EINTR)
        throw std::runtime_error("the simulator ended");
      if (n > 0) {
        done += size_t(n);
        deadline = std::chrono::steady_clock::now() + replyLimit_;
      }
    }
  }
}

std::vector<std::string> Sz80Console::Batch(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  Send(text);
  // The console echoes each line as it reads it, which may be before the
  // answers to the lines ahead of it: echoes are dropped wherever they are.
  std::vector<std::string> answers;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string raw;
    ReadUntilPrompt(raw);
    std::istringstream in(raw);
    std::string answer;
    for (std::string line; std::getline(in, line);)
      if (std::find(lines.begin(), lines.end(), line) == lines.end())
        answer += line + "\n";
    answers.push_back(std::move(answer));
  }
  return answers;
}

std::string Sz80Console::Command(const std::string &line) { return Batch({line})[0]; }

std::vector<uint8_t> Sz80Console::Read(uint32_t physical, uint16_t count) { return ReadBlocks({{physical, count}})[0]; }

std::vector<std::vector<uint8_t>> Sz80Console::ReadBlocks(const std::vector<std::pair<uint32_t, uint16_t>> &blocks) {
  std::vector<std::string> lines;
  std::vector<std::vector<Span>> spans;
  for (const auto &[physical, count] : blocks) {
    spans.push_back(Spans(physical, count));
    for (const Span &span : spans.back())
      lines.push_back(fmt::format("dump /h {} {:#x} {:#x} {}", span.space, span.address, span.address + span.count - 1,
                                  kBytesPerDumpLine));
  }
  const std::vector<std::string> answers = Batch(lines);
  std::vector<std::vector<uint8_t>> read;
  size_t answer = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    std::vector<uint8_t> bytes;
    for (const Span &span : spans[i]) {
      const std::vector<uint8_t> part = ParseDump(answers[answer++], span.address, uint16_t(span.count));
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    // Past the end of the physical memory the bytes read as erased.
    bytes.resize(blocks[i].second, 0xFF);
    read.push_back(std::move(bytes));
  }
  return read;
}

std::vector<uint8_t> Sz80Console::ParseDump(const std::string &answer, uint32_t address, uint16_t count) {
  std::vector<uint8_t> bytes;
  std::istringstream lines(answer);
  for (std::string line; std::getline(lines, line) && bytes.size() < count;) {
    std::istringstream fields(line);
    std::string at;
    if (!(fields >> at) || !at.starts_with("0x") ||
        Number(std::string_view(at).substr(2), 16) != address + bytes.size())
      continue;
    // A line holds its 16 bytes, the last one what is left; the character
    // column after them is the bytes' own text, which may read as more
    // bytes ("12 is more than").
    const size_t lineEnd = bytes.size() + std::min<size_t>(kBytesPerDumpLine, count - bytes.size());
    for (std::string byte; bytes.size() < lineEnd && fields >> byte;) {
      if (byte.size() != 2 || !std::isxdigit(static_cast<unsigned char>(byte[0])) ||
          !std::isxdigit(static_cast<unsigned char>(byte[1])))
        break;
      bytes.push_back(uint8_t(*Number(byte, 16)));
    }
  }
  if (bytes.size() != count)
    throw std::runtime_error(fmt::format("the simulator's dump at {:#x} is short", address));
  return bytes;
}

std::vector<std::string> Sz80Console::WriteLines(uint32_t physical, const std::vector<uint8_t> &bytes) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (const Span &span : Spans(physical, uint32_t(bytes.size()))) {
    for (uint32_t at = 0; at < span.count; at += kBytesPerWriteCommand) {
      std::string line = fmt::format("set mem {} {:#x}", span.space, span.address + at);
      for (uint32_t i = at; i < std::min(span.count, at + kBytesPerWriteCommand); ++i)
        line += fmt::format(" {:#04x}", bytes[from + i]);
      lines.push_back(std::move(line));
    }
    from += span.count;
  }
  return lines;
}

void Sz80Console::Write(uint32_t physical, const std::vector<uint8_t> &bytes) {
  std::vector<std::string> lines = WriteLines(physical, bytes);
  if (!lines.empty())
    Batch(lines);
}

uint32_t Sz80Console::Physical(uint16_t logical, uint8_t page) {
  return logical < kWindowStart ? logical : uint32_t(page) * kWindowPageBytes + logical;
}

std::vector<std::string> Sz80Console::WindowLines(uint8_t page) {
  return {fmt::format("expression {}={}", kWindowPageRegister, page), WindowDecoderLine(page)};
}

std::vector<uint16_t> Sz80Console::Registers(const std::vector<const char *> &names) {
  std::vector<std::string> lines;
  for (const char *name : names)
    lines.push_back(fmt::format("expression {}", name));
  std::vector<std::string> answers = Batch(lines);
  std::vector<uint16_t> values;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string &answer = answers[i];
    size_t digits = answer.find_first_of("0123456789");
    auto value = digits == std::string::npos ? std::nullopt : Number(std::string_view(answer).substr(digits), 10);
    if (!value)
      throw std::runtime_error(fmt::format("no value for {}: {}", names[i], answer));
    values.push_back(uint16_t(*value));
  }
  return values;
}

uint16_t Sz80Console::Register(const char *name) { return Registers({name})[0]; }

void Sz80Console::SetRegisters(const std::vector<std::pair<const char *, uint16_t>> &values) {
  std::vector<std::string> lines;
  for (const auto &[name, value] : values)
    lines.push_back(fmt::format("expression {}={}", name, value));
  Batch(lines);
}

void Sz80Console::SetRegister(const char *name, uint16_t value) { SetRegisters({{name, value}}); }

void Sz80Console::SetBreakpoint(uint16_t address) { Command(fmt::format("break {:#x}", address)); }

void Sz80Console::ClearBreakpoint(uint16_t address) { Command(fmt::format("clear {:#x}", address)); }

SliceResult Sz80Console::Run(uint32_t instructions, const std::vector<uint16_t> &peek) {
  // A line that arrives while the simulator runs stops it and is lost: the
  // step goes alone, the reads after it.
  std::vector<std::string> answers = Batch({fmt::format("step {}", instructions)});
  std::vector<std::string> lines;
  for (uint16_t address : peek)
    lines.push_back(fmt::format("expression rom[{:#x}]", address));
  if (!lines.empty()) {
    std::vector<std::string> peeked = Batch(lines);
    answers.insert(answers.end(), peeked.begin(), peeked.end());
  }
  std::optional<SliceResult> stop = StopOf(answers[0]);
  SliceResult result = stop.value_or(SliceResult{});
  if (!stop)
    result.pc = Register("PC");
  if (result.stop == CpuStop::WindowMoved) {
    Batch({WindowDecoderLine(uint8_t(Register(kWindowPageRegister)))});
    result.stop = CpuStop::SliceDone;
  }
  for (size_t i = 0; i < peek.size(); ++i) {
    size_t digits = answers[i + 1].find_first_of("0123456789");
    result.peeked.push_back(uint8_t(
        digits == std::string::npos ? 0 : Number(std::string_view(answers[i + 1]).substr(digits), 10).value_or(0)));
  }
  return result;
}

std::optional<SliceResult> Sz80Console::StopOf(const std::string &answer) {
  SliceResult result;
  // "... stepped 13 ticks", or after a stop "Simulated 4 ticks (...)".
  if (size_t at = answer.find(kTicks); at != std::string::npos && at > 0) {
    const size_t digits = answer.find_last_not_of("0123456789", at - 1) + 1;
    result.ticks = Number(std::string_view(answer).substr(digits, at - digits), 10).value_or(0);
  }
  std::istringstream text(answer);
  for (std::string line; std::getline(text, line);) {
    size_t at = line.find(kStopLine);
    if (at == std::string::npos)
      continue;
    std::string_view rest = std::string_view(line).substr(at + kStopLine.size());
    result.pc = uint16_t(Number(rest.substr(0, rest.find(':')), 16).value_or(0));
    size_t open = rest.find('(');
    int reason = open == std::string_view::npos ? 0 : int(Number(rest.substr(open + 1), 10).value_or(0));
    result.stop = reason == kReasonStepped                            ? CpuStop::SliceDone
                  : rest.find("Breakpoint") != std::string_view::npos ? CpuStop::Breakpoint
                  : reason == kReasonHalted                           ? CpuStop::Halted
                  : reason == kReasonEvent                            ? CpuStop::WindowMoved
                                                                      : CpuStop::Fault;
    return result;
  }
  return std::nullopt;
}

} // namespace tsw::simboard
