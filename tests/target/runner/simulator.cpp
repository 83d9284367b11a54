#include "runner/simulator.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <charconv>
#include <filesystem>
#include <sstream>

#include "runner/process.h"

namespace tsw::target {
namespace {

// The simulator counts its budget in instructions; no Z180 instruction takes
// fewer clock cycles than this, so the budget always covers the cycle limit.
constexpr uint64_t kFewestCyclesPerInstruction = 3;
constexpr uint32_t kDumpBytesPerLine = 16;

// Stop reasons as the simulator prints them: "Stop at 0x00000a: (101) Halted".
constexpr std::string_view kStopLine = "Stop at ";
constexpr std::string_view kHaltedReason = "(101) Halted";
constexpr std::string_view kSteppedReason = "(109) stepped";
// The write breakpoint on the stdio flag.
constexpr std::string_view kEventBreakReason = "(112) Event break";
constexpr std::string_view kTicksLine = "Simulated ";

std::optional<uint64_t> ParseNumber(std::string_view text, int base) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::nullopt;
  return value;
}

// What the simulator ends an instruction's line with: clear to the end of
// the line.
constexpr std::string_view kEndOfInstruction = "\x1b[0K";

// A byte as the text column of a dump shows it.
char Shown(uint8_t byte) { return byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.'; }

// A line of the simulator's output that starts with an address and the
// bytes it shows there: a dump line "0xADDR   hh hh ... text", which starts
// anew at each label the simulator knows ("0xADDR .label$0:   hh ..."; it
// labels the places the program jumped to), a label on a line of its own
// "0xADDR <name>:", or an instruction "0xADDR   hh hh hh   MNEMONIC
// operands", where a label falls in the dump and where the program stopped.
struct AddressLine {
  uint32_t address = 0;
  std::vector<uint8_t> bytes;
  bool instruction = false;
};

// The lines with an address, each with the bytes it shows. A dump line's
// text column shows its bytes again: the bytes are those that end the line
// as text, which tells the text column from bytes however much it looks
// like them ("ab" for 61 62), and a line that lost a field (the simulator
// does not notice a write the machine refused) from a whole one. An
// instruction's bytes run up to the next line's address.
std::vector<AddressLine> AddressLines(const std::vector<std::string> &lines) {
  std::vector<AddressLine> found;
  for (const std::string &line : lines) {
    std::istringstream fields(line);
    std::string address;
    if (!(fields >> address) || !address.starts_with("0x"))
      continue;
    auto at = ParseNumber(std::string_view(address).substr(2), 16);
    if (!at)
      continue;
    AddressLine &added = found.emplace_back();
    added.address = static_cast<uint32_t>(*at);
    added.instruction = line.ends_with(kEndOfInstruction);
    std::vector<std::string> tokens;
    for (std::string field; fields >> field;)
      tokens.push_back(field);
    const size_t afterLabel = !tokens.empty() && tokens[0].ends_with(':') ? 1 : 0;
    for (size_t k = afterLabel; k < tokens.size() && added.bytes.size() < kDumpBytesPerLine; ++k) {
      auto value = tokens[k].size() == 2 ? ParseNumber(tokens[k], 16) : std::nullopt;
      if (!value)
        break;
      added.bytes.push_back(static_cast<uint8_t>(*value));
    }
    if (added.instruction)
      continue;
    for (;; added.bytes.pop_back()) {
      std::string text = " ";
      for (uint8_t byte : added.bytes)
        text.push_back(Shown(byte));
      if (added.bytes.empty() || line.ends_with(text))
        break;
    }
  }
  for (size_t i = 0; i + 1 < found.size(); ++i)
    if (found[i].instruction && found[i].bytes.size() != found[i + 1].address - found[i].address)
      found[i].bytes.clear();
  return found;
}

// Reads the bytes of one range from the dump, line after line from its
// start; a line that does not continue the range is passed over.
void ReadDump(const std::vector<AddressLine> &dump, const MemoryRange &range, std::map<uint32_t, uint8_t> &memory) {
  uint32_t next = range.start;
  const uint32_t end = range.start + range.size;
  for (const AddressLine &line : dump) {
    if (next >= end)
      return;
    if (line.address != next)
      continue;
    for (size_t k = 0; k < line.bytes.size() && next < end; ++k)
      memory[next++] = line.bytes[k];
  }
}

// Runs that may end unfinished before one that does is the outcome: a
// machine short of memory may refuse the simulator a write of its output
// as well as its start.
constexpr int kSimulatorAttempts = 3;
// The lines of the simulator's output a failure message shows.
constexpr size_t kTailLines = 30;

// The stdio buffer's count and pad words before its text, and the most
// text it holds.
constexpr uint32_t kStdioTextOffset = 4;
constexpr uint32_t kStdioTextMax = 256;

MemoryRange StdioRange(const KernelStdio &stdio) { return {stdio.buffer, kStdioTextOffset + kStdioTextMax}; }

std::vector<std::string> SimulatorCommand(const SimulatorRequest &request) {
  uint64_t instructions = request.cycleLimit / kFewestCyclesPerInstruction + 1;
  // The simulator stops a program whose SP falls below 0xF000 as a stack
  // overflow; compiled programs put their stack where the memory map says
  // (the start-up stub sets it near 0xE000), so the limit goes.
  std::vector<std::string> argv = {request.simulator, "-t", "Z180", "-e", "sp_limit=0"};
  const std::string step = fmt::format("step {}", instructions);
  if (!request.stdio) {
    for (unsigned run = 1; run < request.runs; ++run)
      argv.insert(argv.end(), {"-e", step, "-e", "reset"});
    argv.insert(argv.end(), {"-e", step});
  } else {
    // A round for each handover and one for the end: the run stops on the
    // flag's write, the buffer is read and emptied and the flag cleared.
    const KernelStdio &stdio = *request.stdio;
    const MemoryRange buffer = StdioRange(stdio);
    argv.insert(argv.end(), {"-e", fmt::format("break rom w {:#x}", stdio.flag)});
    for (unsigned round = 0; round <= stdio.handovers; ++round)
      argv.insert(argv.end(), {"-e", step, "-e",
                               fmt::format("dump rom {:#x} {:#x} {}", buffer.start, buffer.start + buffer.size - 1,
                                           kDumpBytesPerLine),
                               "-e", fmt::format("set mem rom {:#x} 0", stdio.flag), "-e",
                               fmt::format("set mem rom {:#x} 0 0", stdio.buffer)});
  }
  for (const MemoryRange &range : request.dumps) {
    if (range.size == 0)
      continue;
    argv.push_back("-e");
    argv.push_back(
        fmt::format("dump rom {:#x} {:#x} {}", range.start, range.start + range.size - 1, kDumpBytesPerLine));
  }
  argv.insert(argv.end(), {"-e", "quit", request.hexImage});
  return argv;
}

bool Dumped(const SimulatorRun &run, const MemoryRange &range) {
  for (uint32_t i = 0; i < range.size; ++i)
    if (!run.memory.contains(range.start + i))
      return false;
  return true;
}

// The run as the simulator's output tells it. Only a simulator that exited
// by itself, said how the program stopped and dumped every range has
// finished: anything less is Unfinished, whatever the output shows.
SimulatorRun ReadSimulatorOutput(const SimulatorRequest &request, const ProcessOutcome &outcome) {
  SimulatorRun run;
  run.end = fmt::format("{} {}", request.simulator, DescribeEnd(outcome));
  if (!outcome.started)
    return run;
  if (outcome.timedOut) {
    run.stop = SimStop::TimeLimit;
    return run;
  }

  std::vector<std::string> lines;
  std::istringstream text(outcome.output);
  for (std::string line; std::getline(text, line);)
    lines.push_back(line);

  // Each stop begins a round of the run, its lines up to the next: a
  // handover to take (a stop on the stdio flag's write), or the end.
  std::optional<SimStop> stop;
  unsigned runsEnded = 0;
  size_t handovers = 0;
  for (size_t at = 0; at < lines.size(); ++at) {
    const std::string &line = lines[at];
    if (line.starts_with(kTicksLine)) {
      std::istringstream fields(line.substr(kTicksLine.size()));
      std::string count;
      fields >> count;
      if (auto ticks = ParseNumber(count, 10))
        run.ticks += *ticks;
    }
    if (!line.starts_with(kStopLine))
      continue;
    // The rounds after the end, where nothing ran, or after a run before
    // the last that did not halt.
    if (stop && (*stop != SimStop::Halted || runsEnded >= request.runs))
      break;
    const bool handover = request.stdio && line.find(kEventBreakReason) != std::string::npos;
    if (request.stdio) {
      // The round's dump of the buffer: the text handed over, or at the end
      // the text left in it.
      size_t next = at + 1;
      while (next < lines.size() && !lines[next].starts_with(kStopLine))
        ++next;
      std::map<uint32_t, uint8_t> buffer;
      const MemoryRange range = StdioRange(*request.stdio);
      ReadDump(AddressLines({lines.begin() + long(at), lines.begin() + long(next)}), range, buffer);
      const uint32_t count = buffer[range.start] | buffer[range.start + 1] << 8;
      for (uint32_t i = 0; i < count && i < kStdioTextMax; ++i)
        run.printed.push_back(char(buffer[range.start + kStdioTextOffset + i]));
    }
    if (handover) {
      ++handovers;
      continue;
    }
    if (line.find(kHaltedReason) != std::string::npos)
      stop = SimStop::Halted;
    else if (line.find(kSteppedReason) != std::string::npos)
      stop = SimStop::CycleLimit;
    else
      stop = SimStop::Fault;
    ++runsEnded;
  }
  // Every round a handover: the program printed more often than the run
  // takes, and has not ended.
  if (request.stdio && !stop && handovers > request.stdio->handovers) {
    stop = SimStop::CycleLimit;
    run.end += fmt::format(", still printing after {} handovers of its text", handovers);
  }
  const std::vector<AddressLine> dump = AddressLines(lines);
  for (const MemoryRange &range : request.dumps)
    ReadDump(dump, range, run.memory);
  const MemoryRange *missing = nullptr;
  for (const MemoryRange &range : request.dumps)
    if (!missing && !Dumped(run, range))
      missing = &range;
  if (stop == SimStop::Halted && runsEnded < request.runs)
    stop.reset();
  if (outcome.signal != 0 || outcome.exitCode != 0 || !stop || missing) {
    run.stop = SimStop::Unfinished;
    if (!stop)
      run.end += ", without saying how the program stopped";
    else if (missing)
      run.end +=
          fmt::format(", without the dump of {:#06x}..{:#06x}", missing->start, missing->start + missing->size - 1);
    return run;
  }
  run.stop = *stop;
  if (run.stop == SimStop::Halted && run.ticks > request.cycleLimit * request.runs)
    run.stop = SimStop::CycleLimit;
  return run;
}

} // namespace

const char *SimStopName(SimStop stop) {
  switch (stop) {
  case SimStop::Halted: return "halted";
  case SimStop::CycleLimit: return "cycle limit reached";
  case SimStop::TimeLimit: return "time limit reached";
  case SimStop::Fault: return "simulator stopped on a fault";
  case SimStop::NotRun: return "simulator not run";
  case SimStop::Unfinished: return "simulator did not finish";
  }
  return "?";
}

std::optional<std::vector<uint8_t>> SimulatorRun::Read(uint32_t address, uint32_t size) const {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < size; ++i) {
    auto found = memory.find(address + i);
    if (found == memory.end())
      return std::nullopt;
    bytes.push_back(found->second);
  }
  return bytes;
}

SimulatorRun RunOnSimulator(const SimulatorRequest &request) {
  SimulatorRun run;
  // The simulator runs an empty memory when the image is missing.
  if (!std::filesystem::is_regular_file(request.hexImage)) {
    run.end = "no image " + request.hexImage;
    run.log = run.end;
    return run;
  }
  std::vector<std::string> unfinished;
  for (int attempts = 1;; ++attempts) {
    ProcessOutcome outcome = RunProcess(SimulatorCommand(request), request.timeLimit, {}, request.pause);
    run = ReadSimulatorOutput(request, outcome);
    if (run.stop != SimStop::Unfinished || attempts == kSimulatorAttempts) {
      if (!unfinished.empty())
        run.end += fmt::format("; before it, {} run{} did not finish: {}", unfinished.size(),
                               unfinished.size() == 1 ? "" : "s", fmt::join(unfinished, "; "));
      run.log = run.stop == SimStop::Unfinished
                    ? fmt::format("{}; its output ends:\n{}", run.end, OutputTail(outcome.output, kTailLines))
                    : fmt::format("{}\n{}", run.end, outcome.output);
      return run;
    }
    unfinished.push_back(run.end);
    request.pause(attempts);
  }
}

std::optional<std::vector<uint8_t>> ReadVariable(const SimulatorRun &run, const SymbolTable &symbols,
                                                 std::string_view cName, uint32_t size) {
  auto address = SymbolAddress(symbols, cName);
  if (!address)
    return std::nullopt;
  return run.Read(*address, size);
}

} // namespace tsw::target
