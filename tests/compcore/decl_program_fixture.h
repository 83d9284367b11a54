#pragma once

#include "compcore/cc_parse/stmt/prototypes.h"
#include "compcore/cc_rom/shadow_image.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/program_compile_fixture.h"

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Declarations compiled as whole programs by the compiler the product
// assembles; what they declared is read back from the global symbol table,
// the map the compile reports and the bytes it emitted.
namespace tsw::testing {

// One row of the map's data sections: a global or static with its address,
// or a parameter or auto local with its frame offset.
struct MapDataRow {
  std::string where; // the address, or the frame offset
  std::string frame; // "SP" or "IX" for a frame row, else empty
  uint32_t size = 0;
  std::string name;
  std::string file;
  std::string type;
};

class DeclProgramTest : public ProgramCompileTest {
protected:
  // A fresh compiler for the next case of a table: what one program
  // declared stays declared for the next compile of the same session.
  void Restart() {
    TearDown();
    SetUp();
  }
  // Compiles `program`; no map of an earlier compile is left to be read.
  uint16_t Compile(const std::string &program) {
    std::filesystem::remove(dir / "PROG.map");
    return ProgramCompileTest::Compile(program);
  }
  static SymbolRecord *Global(const std::string &name) { return LookupSymbol(name, false, SymbolTableId::kGlobal); }
  // The kinds of a function's recorded parameter list, its end marker
  // included; empty when it has none.
  static std::vector<uint8_t> PrototypeKinds(const std::string &function) {
    std::vector<uint8_t> kinds;
    const SymbolRecord *symbol = Global(function);
    const PrototypeEntry *entry = symbol ? PrototypeOf(*symbol) : nullptr;
    for (; entry; ++entry) {
      kinds.push_back(entry->kind);
      if (entry->kind == kListEnds || entry->kind == kListEndsWithEllipsis)
        break;
    }
    return kinds;
  }
  // The map the last compile reported: the file a successful compile
  // wrote, or what a failed one had gathered.
  std::string MapText() const {
    std::ostringstream map;
    WriteMapText(map);
    map << dir.Read("PROG.map");
    return map.str();
  }
  // The rows of the global/static data section.
  std::vector<MapDataRow> DataRows() const { return Rows("// Global/static data symbol", false); }
  // The parameter and auto rows of one function, named without the
  // function's prefix.
  std::vector<MapDataRow> FrameRows(const std::string &function) const {
    std::vector<MapDataRow> rows;
    for (MapDataRow &row : Rows("// Parameter and local auto symbol", true))
      if (row.name.starts_with(function + ":")) {
        row.name.erase(0, function.size() + 1);
        rows.push_back(std::move(row));
      }
    return rows;
  }
  std::optional<MapDataRow> DataRow(const std::string &name) const {
    for (const MapDataRow &row : DataRows())
      if (row.name == name)
        return row;
    return std::nullopt;
  }
  // The data rows as "name@file", the file without its directory.
  std::vector<std::string> DataSymbols() const {
    std::vector<std::string> symbols;
    for (const MapDataRow &row : DataRows())
      symbols.push_back(row.name + "@" + row.file.substr(row.file.rfind('/') + 1));
    return symbols;
  }
  // The names of a function's frame rows with their offsets.
  std::vector<std::pair<std::string, int>> FrameOffsets(const std::string &function) const {
    std::vector<std::pair<std::string, int>> offsets;
    for (const MapDataRow &row : FrameRows(function))
      offsets.emplace_back(row.name, std::stoi(row.where));
    return offsets;
  }
  // A function's row of the map: its address as the map writes it
  // ("ss:llll" in extended memory) and its size ("*" for a label); empty
  // when the map has none.
  std::pair<std::string, std::string> FunctionRow(const std::string &name) const {
    std::istringstream lines(MapText());
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("// Function mapping"))
        inSection = true;
      else if (inSection && line.empty())
        inSection = false;
      if (!inSection || line.starts_with("//"))
        continue;
      std::istringstream fields(line);
      std::string address, size, rowName;
      fields >> address >> size >> rowName;
      if (rowName == name)
        return {address, size};
    }
    return {};
  }
  // Compiled: its label placed and its code reported to the map.
  bool Defined(const std::string &function) const {
    const std::string size = FunctionRow(function).second;
    return LabelAddress(function.c_str()) != 0 && !size.empty() && size != "*" && size != "0";
  }
  // `count` bytes the compile emitted at a data symbol's address.
  static std::vector<uint8_t> BytesOf(const std::string &name, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    const SymbolRecord *symbol = Global(name);
    EXPECT_NE(symbol, nullptr) << name;
    if (symbol) {
      EXPECT_TRUE(ReadEmittedBytes(Addr24FromLong(symbol->address), count, bytes.data())) << name;
    }
    return bytes;
  }

private:
  std::vector<MapDataRow> Rows(const std::string &section, bool onFrame) const {
    std::istringstream lines(MapText());
    std::vector<MapDataRow> rows;
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(section)) {
        inSection = std::getline(lines, line).good(); // past the column titles
        continue;
      }
      if (!inSection)
        continue;
      if (line.empty()) {
        inSection = false;
        continue;
      }
      std::istringstream fields(line);
      MapDataRow row;
      std::string lineNumber;
      fields >> row.where;
      if (onFrame)
        fields >> row.frame;
      fields >> row.size >> row.name >> row.file >> lineNumber;
      std::getline(fields >> std::ws, row.type);
      row.type.erase(row.type.find_last_not_of(' ') + 1);
      rows.push_back(std::move(row));
    }
    return rows;
  }
};

} // namespace tsw::testing
