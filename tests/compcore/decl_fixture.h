#pragma once

#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/origins.h"
#include "compcore/cc_gen/target_modes.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_memmap.h"
#include "compcore/cc_parse/cc_loop.h"
#include "compcore/cc_parse/decl/cc_decl.h"
#include "compcore/cc_parse/decl/cc_decl_backend.h"
#include "compcore/cc_parse/decl/cc_declarator.h"
#include "compcore/cc_parse/decl/cc_params.h"
#include "compcore/cc_parse/stmt/stmt_state.h"
#include "compcore/cc_rom/map_file.h"
#include "compcore/cc_stab/cc_stab.h"
#include "compcore/common/cc_session.h"
#include "front_end_fixture.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tsw::testing {

struct EmittedObject {
  std::string name;
  uint32_t word;
  TypeCode type;
  std::vector<uint16_t> dimensions;
  bool hasInitializer;
  uint16_t byteSize;
  uint32_t address;
};

struct FunctionCall {
  std::string name;
  int declaratorResult;
  TypeCode baseType;
  int16_t storageClass;
  uint16_t memoryCode;
  uint32_t attributes;
  int parameterSummary;
  int oldStyleRead;
  bool body;
  int32_t localsTotal;
};

// Records what the parser hands on. A function's parameters are read as the
// function compiler reads them, its body's declarations too, and the rest
// of the body is skipped.
class FakeBackEnd : public DeclarationBackEnd, public CodeGenerator {
public:
  static constexpr uint32_t kFirstDataAddress = 0x6000;
  static constexpr uint32_t kDataStep = 0x100;

  bool CompileFunctionBody(int declaratorResult, TypeCode baseType, int16_t storageClass, uint16_t memoryCode) override {
    FunctionCall call{Declarator().name,
                      declaratorResult,
                      baseType,
                      storageClass,
                      memoryCode,
                      Attributes().declaration,
                      -1,
                      -1,
                      false,
                      0};
    // The function's name, as the function compiler keeps it.
    StatementState().name = call.name;
    // An empty list or a list of names only: old-style declarations follow.
    if (declaratorResult == kFunctionWithParameters)
      call.parameterSummary = ParseParameterList();
    if (declaratorResult != kFunctionWithParameters || call.parameterSummary == 0)
      call.oldStyleRead = ParseOldStyleParameters();
    SkipBlanksAcrossLines();
    call.body = MatchKeyword("{");
    if (call.body) {
      Attributes().current = Attributes().declaration;
      ParseDeclaration(kLevelLocal);
      call.localsTotal = LocalsTotal();
      for (int depth = 1; depth > 0 && !Cursor().EndOfInput();) {
        char c = NextInputChar();
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
      }
    }
    functions.push_back(call);
    return call.body;
  }
  uint32_t EmitInitializer(uint32_t word, TypeCode type, std::vector<uint16_t> &dims, bool hasInitializer) override {
    initializerCodeCaches.push_back(Caches().currentCode);
    if (hasInitializer)
      SkipInitializer(dims);
    objects.push_back({Declarator().name, word, type, dims, hasInitializer, Declarator().byteSize, nextAddress});
    const uint32_t address = nextAddress;
    nextAddress += kDataStep;
    return address;
  }

  const EmittedObject *Object(const std::string &name) const {
    for (const EmittedObject &o : objects)
      if (o.name == name)
        return &o;
    return nullptr;
  }

  uint32_t nextAddress = kFirstDataAddress;
  // The code cache current while each initializer was emitted.
  std::vector<const EmitCache *> initializerCodeCaches;
  std::vector<EmittedObject> objects;
  std::vector<FunctionCall> functions;

private:
  // A value up to "," or ";", or a braced list whose elements fill an
  // empty outermost dimension.
  static void SkipInitializer(std::vector<uint16_t> &dims) {
    SkipBlanksAcrossLines();
    if (!MatchKeyword("{")) {
      while (Cursor().Peek() && Cursor().Peek() != ',' && Cursor().Peek() != ';')
        NextInputChar();
      return;
    }
    uint16_t elements = 1;
    for (int depth = 1; depth > 0 && !Cursor().EndOfInput();) {
      char c = NextInputChar();
      depth += c == '{' ? 1 : c == '}' ? -1 : 0;
      elements = uint16_t(elements + (c == ',' && depth == 1));
    }
    if (!dims.empty() && dims.front() == 0)
      dims.front() = elements;
  }
};

// Compiles programs through the compile loop into a fresh symbol table.
class DeclFixture : public FrontEndFixture {
protected:
  static constexpr uint16_t kSymbolLimit = 600;

  void SetUp() override {
    FrontEndFixture::SetUp();
    ResetMemmapAndClassDefaults();
    AllocateSymbolTables(kSymbolLimit);
    SetDeclarationBackEnd(&backEnd);
    SetCodeGenerator(&backEnd);
    ResetStatementState();
    LocalClasses() = {};
  }
  // A clean start for the next case of a table.
  void Restart() {
    TearDown();
    reported.Clear();
    backEnd = FakeBackEnd();
    SetUp();
  }
  void Compile(const std::string &program) {
    Start(program);
    ReadNextLineAndRewind();
    ProcessDirective();
    CompileTopLevel(false, {}, nullptr);
  }
  // The symbol of a declared name: locals first (those of the last item).
  static SymbolRecord *Symbol(const std::string &name) {
    if (SymbolRecord *r = LookupSymbol(name, false, SymbolTableId::kLocal))
      return r;
    return LookupSymbol(name, false, SymbolTableId::kGlobal);
  }
  // The data symbols the map lists, as "name@file".
  static std::vector<std::string> MapDataSymbols() {
    std::ostringstream text;
    WriteMapText(text);
    std::istringstream lines(text.str());
    std::vector<std::string> symbols;
    bool inSection = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("// Global/static data symbol")) {
        inSection = std::getline(lines, line).good(); // past the column titles
        continue;
      }
      if (!inSection)
        continue;
      if (line.empty())
        break;
      std::istringstream row(line);
      std::string address, size, name, file;
      row >> address >> size >> name >> file;
      symbols.push_back(name + "@" + file);
    }
    return symbols;
  }
  const FunctionCall *Function(const std::string &name) const {
    for (const FunctionCall &f : backEnd.functions)
      if (f.name == name)
        return &f;
    return nullptr;
  }

  FakeBackEnd backEnd;
};

} // namespace tsw::testing
