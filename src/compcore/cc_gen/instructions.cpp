/*
 * Emits Z180 and Corvid machine code from byte templates. Each template's first byte holds a byte
 * count in its low four bits and, in bits 4 to 6, the kind of operand the caller must emit after
 * it. EmitCodeSequence copies the bytes into the current code cache and records that pending kind.
 * Fixed instructions, pushes, pops, loads, stores and accumulator operations pick a template per
 * CPU from the tables below, trying a Corvid cell first and falling back to the Z180 one; a choice
 * that fails reports a compile error and emits nothing. Loads and stores leave a step template
 * (inc hl between the bytes of an indirect move) and a finish template in one shared
 * InstructionState, which the move hooks at the end emit between and after chunks, so a load or
 * store must come before those hooks. Tests and operators keep the emission state's flagsValid and
 * valueIsCondition in step with the code they emit.
 */
#include "compcore/cc_gen/instructions.h"

#include "compcore/cc_gen/code_output.h"
#include "compcore/cc_gen/codegen_hooks.h"
#include "compcore/cc_gen/codegen_upcalls.h"
#include "compcore/cc_gen/emission_state.h"
#include "compcore/cc_gen/emit_cache.h"
#include "compcore/cc_gen/opcodes.h"
#include "compcore/cc_gen/value_queries.h"
#include "compcore/cc_in/cc_attrs.h"
#include "compcore/cc_in/cc_in.h"
#include "compcore/cc_in/cc_pragma.h"
#include "compcore/cc_reloc/fixups.h"
#include "compcore/cc_stab/cc_stab.h"

#include <algorithm>
#include <cstdlib>

namespace tsw {

namespace {

// Shorthand for the operand kinds used in template headers: kN asks for a byte after the template,
// kNN for a word.
constexpr OperandKind kN = OperandKind::kByte;
constexpr OperandKind kNN = OperandKind::kWord;

// ---- fixed templates --------------------------------------------------------------

constexpr uint8_t kCallT[] = {TemplateHeader(1), kOpCall};
constexpr uint8_t kRetT[] = {TemplateHeader(1), 0xC9};
constexpr uint8_t kRetiT[] = {TemplateHeader(2), 0xED, 0x4D};
constexpr uint8_t kLretT[] = {TemplateHeader(2), 0xED, 0x45};
constexpr uint8_t kPushIxT[] = {TemplateHeader(2), 0xDD, 0xE5};
// ld ix,0; add ix,sp, which leaves SP's value in IX.
constexpr uint8_t kIxFromSpT[] = {TemplateHeader(6), 0xDD, 0x21, 0x00, 0x00, 0xDD, 0x39};
constexpr uint8_t kSpFromIxT[] = {TemplateHeader(2), 0xDD, 0xF9};
constexpr uint8_t kPopIxT[] = {TemplateHeader(2), 0xDD, 0xE1};
constexpr uint8_t kExxT[] = {TemplateHeader(1), 0xD9};
constexpr uint8_t kLdHlWordT[] = {TemplateHeader(1, kNN), 0x21};
constexpr uint8_t kAddHlSpT[] = {TemplateHeader(1), 0x39};
constexpr uint8_t kLdSpHlT[] = {TemplateHeader(1), 0xF9};
constexpr uint8_t kPushAfT[] = {TemplateHeader(1), 0xF5};
constexpr uint8_t kPopAfT[] = {TemplateHeader(1), 0xF1};
constexpr uint8_t kEiT[] = {TemplateHeader(1), 0xFB};
constexpr uint8_t kDiT[] = {TemplateHeader(1), 0xF3};
constexpr uint8_t kPushIpT[] = {TemplateHeader(2), 0xED, 0x76};
constexpr uint8_t kPopIpT[] = {TemplateHeader(2), 0xED, 0x7E};
constexpr uint8_t kLdAIT[] = {TemplateHeader(2), 0xED, 0x57};
constexpr uint8_t kLdiT[] = {TemplateHeader(2), 0xED, 0xA0};
constexpr uint8_t kLdirT[] = {TemplateHeader(2), 0xED, 0xB0};
constexpr uint8_t kExSpHlZ180T[] = {TemplateHeader(1), 0xE3};
constexpr uint8_t kExSpHlCorvidT[] = {TemplateHeader(2), 0xED, 0x54};
constexpr uint8_t kExDeHlT[] = {TemplateHeader(1), 0xEB};
constexpr uint8_t kLdLAT[] = {TemplateHeader(1), 0x6F};
constexpr uint8_t kLdALT[] = {TemplateHeader(1), 0x7D};
constexpr uint8_t kAddHlHlT[] = {TemplateHeader(1), 0x29};
constexpr uint8_t kAddHlDeT[] = {TemplateHeader(1), 0x19};
// or a clears the carry so that sbc hl,de is a plain subtraction.
constexpr uint8_t kOrASbcHlDeT[] = {TemplateHeader(3), 0xB7, 0xED, 0x52};
constexpr uint8_t kIncHlT[] = {TemplateHeader(1), 0x23};
constexpr uint8_t kDecHlT[] = {TemplateHeader(1), 0x2B};
constexpr uint8_t kIncAT[] = {TemplateHeader(1), 0x3C};
constexpr uint8_t kDecAT[] = {TemplateHeader(1), 0x3D};
constexpr uint8_t kOrAT[] = {TemplateHeader(1), 0xB7};
constexpr uint8_t kRst28T[] = {TemplateHeader(1), 0xEF};
constexpr uint8_t kRes7BT[] = {TemplateHeader(2), 0xCB, 0xB8};
constexpr uint8_t kOrHlDeFromBcT[] = {TemplateHeader(3), 0x60, 0x69, 0xEC};
// ld a,h; or l sets the zero flag exactly when HL is zero.
constexpr uint8_t kLdAHOrLT[] = {TemplateHeader(2), 0x7C, 0xB5};
constexpr uint8_t kBoolHlT[] = {TemplateHeader(1), 0xCC};
// ld hl,0; add hl,sp puts SP's value in HL.
constexpr uint8_t kSpAddressT[] = {TemplateHeader(4), 0x21, 0x00, 0x00, 0x39};
constexpr uint8_t kShrLogicalCorvidT[] = {TemplateHeader(2), 0xB7, 0xFC};
// srl h; rr l shifts a zero into bit 15, while sra h below copies the sign bit in.
constexpr uint8_t kShrLogicalZ180T[] = {TemplateHeader(4), 0xCB, 0x3C, 0xCB, 0x1D};
constexpr uint8_t kShrArithmeticZ180T[] = {TemplateHeader(4), 0xCB, 0x2C, 0xCB, 0x1D};

// One instruction's two encodings. A kNone cell means that CPU has no form, and EmitFixed reports
// it as not encodable.
struct FixedForms {
  Template z180;
  Template corvid;
};
constexpr Template kNone = kEmptyTemplate;
// Indexed by Fixed.
constexpr FixedForms kFixedForms[] = {
    {kCallT, kCallT},
    {kRetT, kRetT},
    {kRetiT, kRetiT},
    {kNone, kLretT},
    {kPushIxT, kPushIxT},
    {kIxFromSpT, kIxFromSpT},
    {kSpFromIxT, kSpFromIxT},
    {kPopIxT, kPopIxT},
    {kExxT, kExxT},
    {kLdHlWordT, kLdHlWordT},
    {kAddHlSpT, kAddHlSpT},
    {kLdSpHlT, kLdSpHlT},
    {kPushAfT, kPushAfT},
    {kPopAfT, kPopAfT},
    {kEiT, kNone},
    {kDiT, kNone},
    {kNone, kPushIpT},
    {kNone, kPopIpT},
    {kLdAIT, kNone},
    {kLdiT, kLdiT},
    {kLdirT, kLdirT},
    {kExSpHlZ180T, kExSpHlCorvidT},
    {kExDeHlT, kExDeHlT},
    {kLdLAT, kLdLAT},
    {kLdALT, kLdALT},
    {kAddHlHlT, kAddHlHlT},
    {kAddHlDeT, kAddHlDeT},
    {kOrASbcHlDeT, kOrASbcHlDeT},
    {kIncHlT, kIncHlT},
    {kDecHlT, kDecHlT},
    {kIncAT, kIncAT},
    {kDecAT, kDecAT},
    {kOrAT, kOrAT},
    {kRst28T, kRst28T},
    {kRes7BT, kRes7BT},
    {kNone, kOrHlDeFromBcT},
    {kLdAHOrLT, kLdAHOrLT},
    {kNone, kBoolHlT},
    {kSpAddressT, kSpAddressT},
    {kShrLogicalZ180T, kShrLogicalCorvidT},
    // The Corvid's own form would shift in the carry of a compare with A,
    // not the sign: both take sra h; rr l.
    {kShrArithmeticZ180T, kShrArithmeticZ180T},
};
// The table needs one row per Fixed enumerator, in the enumerator order, so a new Fixed value
// needs a row added at the same place.
static_assert(std::size(kFixedForms) == size_t(Fixed::kShiftHlRightArithmetic) + 1);

// Templates with an operand or used only here.
constexpr uint8_t kLdHByteT[] = {TemplateHeader(1, kN), 0x26};
constexpr uint8_t kLdBcWordT[] = {TemplateHeader(1, kNN), 0x01};
constexpr uint8_t kLdDeWordT[] = {TemplateHeader(1, kNN), 0x11};
constexpr uint8_t kAddSpByteT[] = {TemplateHeader(1, kN), 0x27};
// The ED prefix of ipset; EmitIpset follows it with the level's byte from kIpsetBytes.
constexpr uint8_t kIpsetPrefixT[] = {TemplateHeader(1), 0xED};
constexpr uint8_t kIpresT[] = {TemplateHeader(2), 0xED, 0x5D};
constexpr uint8_t kJpPoWordT[] = {TemplateHeader(1, kNN), 0xE2};
constexpr uint8_t kJpPeWordT[] = {TemplateHeader(1, kNN), 0xEA};
// jr z,+1 skips the one-byte instruction placed right after it.
constexpr uint8_t kJrZOverOneT[] = {TemplateHeader(2), 0x28, 0x01};
// Emitted only on the Corvid, before a memory instruction, to send it to internal (D3) or external
// (DB) I/O space.
constexpr uint8_t kIoInternalT[] = {TemplateHeader(1), 0xD3};
constexpr uint8_t kIoExternalT[] = {TemplateHeader(1), 0xDB};
// ld c,a; ld b,0 zero-extends A into BC; the DE and HL forms below do the same for their pairs.
constexpr uint8_t kWidenAToBcT[] = {TemplateHeader(3), 0x4F, 0x06, 0x00};
constexpr uint8_t kWidenAToDeT[] = {TemplateHeader(3), 0x5F, 0x16, 0x00};
constexpr uint8_t kWidenAToHlT[] = {TemplateHeader(3), 0x6F, 0x26, 0x00};
// ld b,h; ld c,l copies HL to BC and leaves HL as it was.
constexpr uint8_t kHlToBcT[] = {TemplateHeader(2), 0x44, 0x4D};
constexpr uint8_t kPopIyT[] = {TemplateHeader(2), 0xFD, 0xE1};
constexpr uint8_t kStoreHlAtIyCorvidT[] = {TemplateHeader(3), 0xFD, 0xF4, 0x00};
// The Z180 has no 16-bit store through IY: two byte stores.
constexpr uint8_t kStoreHlAtIyZ180T[] = {TemplateHeader(6), 0xFD, 0x75, 0x00, 0xFD, 0x74, 0x01};
constexpr uint8_t kPushDeT[] = {TemplateHeader(1), 0xD5};
constexpr uint8_t kPopDeT[] = {TemplateHeader(1), 0xD1};
constexpr uint8_t kJpIyT[] = {TemplateHeader(2), 0xFD, 0xE9};
constexpr uint8_t kJpHlT[] = {TemplateHeader(1), 0xE9};
// A cofunction's frame base is kept at (ix+0), (ix+1).
constexpr uint8_t kAddCofunctionBaseT[] = {TemplateHeader(7), 0xDD, 0x5E, 0x00, 0xDD, 0x56, 0x01, 0x19};
constexpr uint8_t kCorvidNegateT[] = {TemplateHeader(5), 0xEB, 0xCC, 0x6C, 0xED, 0x52};
constexpr uint8_t kCorvidNotT[] = {TemplateHeader(3), 0xCC, 0x2B, 0xCC};
constexpr uint8_t kCorvidComplementT[] = {TemplateHeader(6), 0xEB, 0xCC, 0xFC, 0x37, 0xED, 0x52};
constexpr uint8_t kZ180ZeroPolarityT[] = {TemplateHeader(2), 0x2B, 0x23}; // dec hl; inc hl
// Indexed by level 0 to 3: the byte that follows the ipset prefix.
constexpr uint8_t kIpsetBytes[] = {0x46, 0x56, 0x4E, 0x5E};             // "FVN^"
constexpr int kIpsetLevels = 4;

// ---- push and pop: BC, DE, HL, AF, IX, IY ------------------------------------------

constexpr uint8_t kPushBcT[] = {TemplateHeader(1), 0xC5};
constexpr uint8_t kPushHlT[] = {TemplateHeader(1), 0xE5};
constexpr uint8_t kPushIyT[] = {TemplateHeader(2), 0xFD, 0xE5};
constexpr uint8_t kPopBcT[] = {TemplateHeader(1), 0xC1};
constexpr uint8_t kPopHlT[] = {TemplateHeader(1), 0xE1};
// Rows are BC, DE, HL, AF, IX, IY in both tables. PairIndex maps BC, DE and HL onto the first
// three rows; AF, IX and IY are only reachable by index.
constexpr Template kPushTable[] = {kPushBcT, kPushDeT, kPushHlT, kPushAfT, kPushIxT, kPushIyT};
constexpr Template kPopTable[] = {kPopBcT, kPopDeT, kPopHlT, kPopAfT, kPopIxT, kPopIyT};
constexpr unsigned kPushPopEntries = 6;
// Each tracked push lowers Emission().stackOffset by this amount and each tracked pop raises it.
constexpr int16_t kWordBytes = 2;

// ---- load and store tables -----------------------------------------------------------

constexpr unsigned kRegisters = 10; // B .. HL
using Row4 = std::array<Template, 4>;
using Row5 = std::array<Template, 5>;
using Row3 = std::array<Template, 3>;

// Each byte register has an immediate, an (hl) and an (ix+d) load. H's immediate form is
// kLdHByteT, and only A has a direct form, ld a,(nn).
constexpr uint8_t kLdBN[] = {TemplateHeader(1, kN), 0x06}, kLdBHl[] = {TemplateHeader(1), 0x46},
                  kLdBIx[] = {TemplateHeader(2), 0xDD, 0x46};
constexpr uint8_t kLdCN[] = {TemplateHeader(1, kN), 0x0E}, kLdCHl[] = {TemplateHeader(1), 0x4E},
                  kLdCIx[] = {TemplateHeader(2), 0xDD, 0x4E};
constexpr uint8_t kLdDN[] = {TemplateHeader(1, kN), 0x16}, kLdDHl[] = {TemplateHeader(1), 0x56},
                  kLdDIx[] = {TemplateHeader(2), 0xDD, 0x56};
constexpr uint8_t kLdEN[] = {TemplateHeader(1, kN), 0x1E}, kLdEHl[] = {TemplateHeader(1), 0x5E},
                  kLdEIx[] = {TemplateHeader(2), 0xDD, 0x5E};
constexpr uint8_t kLdHHl[] = {TemplateHeader(1), 0x66}, kLdHIx[] = {TemplateHeader(2), 0xDD, 0x66};
constexpr uint8_t kLdLN[] = {TemplateHeader(1, kN), 0x2E}, kLdLHl[] = {TemplateHeader(1), 0x6E},
                  kLdLIx[] = {TemplateHeader(2), 0xDD, 0x6E};
constexpr uint8_t kLdAN[] = {TemplateHeader(1, kN), 0x3E}, kLdADirect[] = {TemplateHeader(1), 0x3A},
                  kLdAHl[] = {TemplateHeader(1), 0x7E}, kLdAIx[] = {TemplateHeader(2), 0xDD, 0x7E};
// ld bc,(nn) and ld de,(nn) need the ED prefix; ld hl,(nn) takes a single opcode byte.
constexpr uint8_t kLdBcDirect[] = {TemplateHeader(2), 0xED, 0x4B};
constexpr uint8_t kLdDeDirect[] = {TemplateHeader(2), 0xED, 0x5B};
constexpr uint8_t kLdHlDirect[] = {TemplateHeader(1), 0x2A};

// Columns: immediate, direct, (hl), (ix+d).
constexpr Row4 kZ180Load[kRegisters] = {
    {kLdBN, kNone, kLdBHl, kLdBIx},       {kLdCN, kNone, kLdCHl, kLdCIx},
    {kLdDN, kNone, kLdDHl, kLdDIx},       {kLdEN, kNone, kLdEHl, kLdEIx},
    {kLdHByteT, kNone, kLdHHl, kLdHIx},   {kLdLN, kNone, kLdLHl, kLdLIx},
    {kLdAN, kLdADirect, kLdAHl, kLdAIx},  {kLdBcWordT, kLdBcDirect, kNone, kNone},
    {kLdDeWordT, kLdDeDirect, kNone, kNone}, {kLdHlWordT, kLdHlDirect, kNone, kNone},
};
// The (hl) column. A load through it gets inc hl as its step, so a move of more than one byte
// advances HL between bytes.
constexpr int kZ180IndirectColumn = 2;

// Corvid forms that load HL as a whole word; kCorvidLoad puts them in the rows of the pairs.
constexpr uint8_t kLdHlAtHl[] = {TemplateHeader(3), 0xDD, 0xE4, 0x00};
constexpr uint8_t kLdHlAtIx[] = {TemplateHeader(1), 0xE4};
constexpr uint8_t kLdHlAtSp[] = {TemplateHeader(1), 0xC4};
// Columns: immediate, direct, (hl), (ix+d), (sp+n). An empty cell falls
// back to the Z180 one.
constexpr Row5 kCorvidLoad[kRegisters] = {
    {}, {}, {}, {}, {}, {}, {},
    {kNone, kNone, kNone, kNone, kLdHlAtSp},
    {kNone, kNone, kNone, kNone, kLdHlAtSp},
    {kNone, kNone, kLdHlAtHl, kLdHlAtIx, kLdHlAtSp},
};
// The Corvid loads a stacked pair through HL.
constexpr Row5 kCorvidLoadFinish[kRegisters] = {
    {}, {}, {}, {}, {}, {}, {}, {kNone, kNone, kNone, kNone, kHlToBcT}, {kNone, kNone, kNone, kNone, kExDeHlT}, {},
};

// Byte registers other than A store direct by copying to A first (ld a,r; ld (nn),a), so the
// direct forms of B through L overwrite A.
constexpr uint8_t kStBDirect[] = {TemplateHeader(2), 0x78, 0x32}, kStBHl[] = {TemplateHeader(1), 0x70},
                  kStBIx[] = {TemplateHeader(2), 0xDD, 0x70};
constexpr uint8_t kStCDirect[] = {TemplateHeader(2), 0x79, 0x32}, kStCHl[] = {TemplateHeader(1), 0x71},
                  kStCIx[] = {TemplateHeader(2), 0xDD, 0x71};
constexpr uint8_t kStDDirect[] = {TemplateHeader(2), 0x7A, 0x32}, kStDHl[] = {TemplateHeader(1), 0x72},
                  kStDIx[] = {TemplateHeader(2), 0xDD, 0x72};
constexpr uint8_t kStEDirect[] = {TemplateHeader(2), 0x7B, 0x32}, kStEHl[] = {TemplateHeader(1), 0x73},
                  kStEIx[] = {TemplateHeader(2), 0xDD, 0x73};
constexpr uint8_t kStHDirect[] = {TemplateHeader(2), 0x7C, 0x32}, kStHHl[] = {TemplateHeader(1), 0x74},
                  kStHIx[] = {TemplateHeader(2), 0xDD, 0x74};
constexpr uint8_t kStLDirect[] = {TemplateHeader(2), 0x7D, 0x32}, kStLHl[] = {TemplateHeader(1), 0x75},
                  kStLIx[] = {TemplateHeader(2), 0xDD, 0x75};
constexpr uint8_t kStADirect[] = {TemplateHeader(1), 0x32}, kStAHl[] = {TemplateHeader(1), 0x77},
                  kStAIx[] = {TemplateHeader(2), 0xDD, 0x77};
// The 16-bit direct stores; a pair has no (hl) or (ix+d) store on the Z180.
constexpr uint8_t kStBcDirect[] = {TemplateHeader(2), 0xED, 0x43};
constexpr uint8_t kStDeDirect[] = {TemplateHeader(2), 0xED, 0x53};
constexpr uint8_t kStHlDirect[] = {TemplateHeader(1), 0x22};
// Columns: direct, (hl), (ix+d).
constexpr Row3 kZ180Store[kRegisters] = {
    {kStBDirect, kStBHl, kStBIx}, {kStCDirect, kStCHl, kStCIx}, {kStDDirect, kStDHl, kStDIx},
    {kStEDirect, kStEHl, kStEIx}, {kStHDirect, kStHHl, kStHIx}, {kStLDirect, kStLHl, kStLIx},
    {kStADirect, kStAHl, kStAIx}, {kStBcDirect, kNone, kNone},  {kStDeDirect, kNone, kNone},
    {kStHlDirect, kNone, kNone},
};
// The (hl) column of kZ180Store, whose stores get inc hl as their step.
constexpr int kZ180StoreIndirectColumn = 1;
// Corvid word stores of HL, placed in HL's row of kCorvidStore.
constexpr uint8_t kStHlAtIx[] = {TemplateHeader(1), 0xF4};
constexpr uint8_t kStHlAtSp[] = {TemplateHeader(1), 0xD4};
// Columns: direct, (hl), (ix+d), (sp+n).
constexpr Row4 kCorvidStore[kRegisters] = {
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {kNone, kNone, kStHlAtIx, kStHlAtSp},
};

// Immediate byte stores through HL or IX, used only by EmitStoreImmediate.
constexpr uint8_t kStImmHl[] = {TemplateHeader(1, kN), 0x36};
constexpr uint8_t kStImmIx[] = {TemplateHeader(2, kN), 0xDD, 0x36};

// Each 8-bit operation in four forms: immediate, against L, through (hl) and through (ix+d).
constexpr uint8_t kAddN[] = {TemplateHeader(1, kN), 0xC6}, kAddL[] = {TemplateHeader(1), 0x85},
                  kAddHl[] = {TemplateHeader(1), 0x86}, kAddIx[] = {TemplateHeader(2), 0xDD, 0x86};
constexpr uint8_t kAdcN[] = {TemplateHeader(1, kN), 0xCE}, kAdcL[] = {TemplateHeader(1), 0x8D},
                  kAdcHl[] = {TemplateHeader(1), 0x8E}, kAdcIx[] = {TemplateHeader(2), 0xDD, 0x8E};
constexpr uint8_t kSubN[] = {TemplateHeader(1, kN), 0xD6}, kSubL[] = {TemplateHeader(1), 0x95},
                  kSubHl[] = {TemplateHeader(1), 0x96}, kSubIx[] = {TemplateHeader(2), 0xDD, 0x96};
constexpr uint8_t kSbcN[] = {TemplateHeader(1, kN), 0xDE}, kSbcL[] = {TemplateHeader(1), 0x9D},
                  kSbcHl[] = {TemplateHeader(1), 0x9E}, kSbcIx[] = {TemplateHeader(2), 0xDD, 0x9E};
constexpr uint8_t kOrN[] = {TemplateHeader(1, kN), 0xF6}, kOrL[] = {TemplateHeader(1), 0xB5},
                  kOrHl[] = {TemplateHeader(1), 0xB6}, kOrIx[] = {TemplateHeader(2), 0xDD, 0xB6};
constexpr uint8_t kXorN[] = {TemplateHeader(1, kN), 0xEE}, kXorL[] = {TemplateHeader(1), 0xAD},
                  kXorHl[] = {TemplateHeader(1), 0xAE}, kXorIx[] = {TemplateHeader(2), 0xDD, 0xAE};
constexpr uint8_t kAndN[] = {TemplateHeader(1, kN), 0xE6}, kAndL[] = {TemplateHeader(1), 0xA5},
                  kAndHl[] = {TemplateHeader(1), 0xA6}, kAndIx[] = {TemplateHeader(2), 0xDD, 0xA6};
// The shifts exist only through (hl); their other cells are kNone, so EmitAccumulatorOp rejects
// those kinds.
constexpr uint8_t kSlaHl[] = {TemplateHeader(2), 0xCB, 0x26};
constexpr uint8_t kSraHl[] = {TemplateHeader(2), 0xCB, 0x2E};
constexpr uint8_t kSrlHl[] = {TemplateHeader(2), 0xCB, 0x3E};
// Columns: immediate, register (L), (hl), (ix+d).
constexpr Row4 kAccumulatorTable[] = {
    {kAddN, kAddL, kAddHl, kAddIx}, {kAdcN, kAdcL, kAdcHl, kAdcIx}, {kSubN, kSubL, kSubHl, kSubIx},
    {kSbcN, kSbcL, kSbcHl, kSbcIx}, {kOrN, kOrL, kOrHl, kOrIx},     {kXorN, kXorL, kXorHl, kXorIx},
    {kAndN, kAndL, kAndHl, kAndIx}, {kNone, kNone, kSlaHl, kNone},  {kNone, kNone, kSraHl, kNone},
    {kNone, kNone, kSrlHl, kNone},
};
// One row per AccumulatorOp, in the enumerator order, up to kSrl.
static_assert(std::size(kAccumulatorTable) == size_t(AccumulatorOp::kSrl) + 1);

// Returned by the column functions when a kind has no column; every caller turns it into a compile
// error.
constexpr int kNoColumn = -1;
// Relies on the first four AddressingKind values lining up with the load columns: for example
// kIndirectHL gives column 2, the (hl) form.
int Z180LoadColumn(AddressingKind k) { return unsigned(k) <= 3 ? int(k) : kNoColumn; }
int CorvidLoadColumn(AddressingKind k) {
  // The Corvid adds (sp+n) as a fifth column; every other kind uses the Z180 column numbers.
  return k == AddressingKind::kStack ? 4 : Z180LoadColumn(k);
}
int Z180StoreColumn(AddressingKind k) {
  // Stores have no immediate column, so the kinds shift down by one: kDirect gives column 0 and
  // kFrame gives column 2.
  return k >= AddressingKind::kDirect && k <= AddressingKind::kFrame ? int(k) - 1 : kNoColumn;
}
int CorvidStoreColumn(AddressingKind k) { return k == AddressingKind::kStack ? 3 : Z180StoreColumn(k); }
// Spelled out case by case because column 1 here is the register form, which neither load nor
// store tables have.
int AccumulatorColumn(AddressingKind k) {
  switch (k) {
  case AddressingKind::kImmediate:
    return 0;
  case AddressingKind::kRegister:
    return 1;
  case AddressingKind::kIndirectHL:
    return 2;
  case AddressingKind::kFrame:
    return 3;
  default:
    return kNoColumn;
  }
}

// ---- state --------------------------------------------------------------------------

struct InstructionState {
  // The operand kind asked for by the last template emitted, whether or not that template carried
  // one.
  OperandKind pending = OperandKind::kNone;
  // Set by every load, store and accumulator request, even one that then fails.
  AddressingKind lastOperandKind = AddressingKind::kNotEncodable;
  // Set only when a load succeeds. Reg::Value marks an immediate store, which has no source
  // register.
  Reg lastLoaded = Reg::None;
  // Emitted by MoveAfterChunk between the chunks of a move.
  Template step = kEmptyTemplate;
  // Emitted once by MoveEnd after the last chunk.
  Template finish = kEmptyTemplate;
};
// One instance shared by every function in this file; ResetInstructionEmission puts it back to its
// defaults.
InstructionState &S() {
  static InstructionState state;
  return state;
}

// A request that fails must not leave the templates of the one before it
// for the move engine to emit.
void ForgetOperandTemplates(InstructionState &s) {
  s.step = kEmptyTemplate;
  s.finish = kEmptyTemplate;
}

// Read from the setup on every call, so the tables are chosen by the CPU in force at the time of
// emission.
bool Corvid() { return CodeGenSetup().cpu == TargetCpu::Corvid; }
bool CompiledForSize() { return Attributes().current & kAttrSize; }
bool InCofunction() { return Attributes().current & kAttrCofuncMask; }
ADDR24 Here() { return Caches().currentCode->Current(); }

// Emits `t` and adds `stackChange` to the tracked stack offset: negative for a push, positive for
// a pop.
void EmitTracked(Template t, int16_t stackChange) {
  EmitCodeSequence(t);
  Emission().stackOffset = int16_t(Emission().stackOffset + stackChange);
}

// A 16-bit operand to patch once the address it names is known.
ADDR24 EmitWordPlaceholder() {
  const ADDR24 at = Here();
  EmitWord(0);
  return at;
}
// Writes the current logical address into the placeholder word. For example, jp po,skip; ei; skip:
// patches skip once ei has been emitted.
void PatchToHere(ADDR24 placeholder) { PatchCodeWord(placeholder, Here().logical); }

} // namespace

// A nonzero class on the value wins. Otherwise the class comes from the bits of the symbol's
// flagsA, and a value with neither gives 0.
uint8_t ValueMemoryClass(const ValueRecord &value) {
  if (value.MemoryClass() || !value.symbol)
    return value.MemoryClass();
  return uint8_t((value.symbol->flagsA & kValueMemoryClassMask) >> kValueMemoryClassShift);
}

namespace {

// Class 0 is plain memory, which the "near" routines serve. Shared and protected data go through
// their own routines.
constexpr uint8_t kMemoryShared = 1;
constexpr uint8_t kMemoryProtected = 2;

bool InIoSpace(const ValueRecord &value) { return value.ioSpace != IoSpace::kMemory; }

// The prefix that makes the next memory instruction reach I/O space; the
// Z180 has none (D3 and DB are its out and in): 641.
bool EmitIoPrefix(const ValueRecord &value) {
  // A memory operand needs no prefix and always succeeds.
  if (!InIoSpace(value))
    return true;
  if (!Corvid()) {
    CompileError<kMsgKindNotEncodable>();
    return false;
  }
  EmitCodeSequence(value.ioSpace == IoSpace::kInternal ? kIoInternalT : kIoExternalT);
  return true;
}

// What a test or an operator sees of a value: any address is type 12.
TypeCode OperandType(const ValueRecord &value) {
  // Pointers and structures are seen as void, so moves, tests and operators treat them as two-byte
  // addresses.
  if (value.HasLevel() || value.type.IsStructure())
    return BasicType::kVoid;
  return value.type;
}
// The four-byte types, which are held in DE:BC.
bool IsFourByteType(TypeCode type) {
  return type == BasicType::kLong || type == BasicType::kUnsignedLong || type == BasicType::kFloat;
}

// After a test the value is an int result in the primary register: not an lvalue, not a byte, with
// no pointer level.
void BecomeIntInRegisters(ValueRecord &value) {
  value.type = BasicType::kInt;
  value.declarator = kLevelNone;
  value.storage = ValueStorage::kPrimary;
  value.SetLvalue(false);
  value.SetByteResult(false);
}

void CallRoutine(const char *name) { Upcalls().EmitCallNamedRoutine(name); }

} // namespace

// ---- templates -------------------------------------------------------------------

void EmitCodeSequence(Template t) {
  // Example: a header whose low nibble is 2 emits the next two bytes, and whose bits 4 to 6 hold 0
  // leave a pending kind of value 0.
  const unsigned count = t[0] & 0x0F;
  for (unsigned i = 1; i <= count; ++i)
    EmitCodeByte(t[i]);
  // Set even when the template has no operand, so the pending kind always describes the last
  // template.
  S().pending = OperandKind((t[0] >> 4) & 0x07);
}

OperandKind PendingOperandKind() { return S().pending; }

// Relies on the Reg order: byte registers up to A take one byte, pairs up to HL take two, and
// anything after them takes none.
uint16_t RegisterByteSize(Reg r) {
  if (r <= Reg::A)
    return 1;
  return r <= Reg::HL ? 2 : 0;
}

// ---- registers ---------------------------------------------------------------------

void PrimaryRegister::Clear() {
  entries = {};
  count = current = position = 0;
  totalSize = 0;
}

// A takes one byte and each pair two, split into its high and low halves; any other code is added
// with size 0 and no halves.
void PrimaryRegister::Add(Reg code) {
  RegisterEntry entry{code, Reg::None, Reg::None, 0};
  switch (code) {
  case Reg::A:
    entry.size = 1;
    break;
  case Reg::BC:
    entry = {code, Reg::B, Reg::C, 2};
    break;
  case Reg::DE:
    entry = {code, Reg::D, Reg::E, 2};
    break;
  case Reg::HL:
    entry = {code, Reg::H, Reg::L, 2};
    break;
  default:
    break;
  }
  // When the table is full the entry is dropped and totalSize stays unchanged.
  if (count >= int16_t(entries.size()))
    return;
  entries[size_t(count++)] = entry;
  totalSize = uint16_t(totalSize + entry.size);
}

// Does nothing while `fixed` is set. Otherwise it clears the set and rebuilds it: char goes in A,
// or in HL when charInHl is set; int and unsigned go in HL; the four-byte types go in DE then BC;
// void goes in the pair the caller names. Any other type is an error that leaves the set empty.
void PrimaryRegister::SetForType(TypeCode type, Reg pointerPair) {
  if (fixed)
    return;
  Clear();
  switch (type.Basic()) {
  case BasicType::kChar:
    Add(charInHl ? Reg::HL : Reg::A);
    return;
  case BasicType::kInt:
  case BasicType::kUnsigned:
    Add(Reg::HL);
    return;
  case BasicType::kLong:
  case BasicType::kUnsignedLong:
  case BasicType::kFloat:
    Add(Reg::DE);
    Add(Reg::BC);
    return;
  case BasicType::kVoid:
    Add(pointerPair);
    return;
  default:
    CompileError<kMsgNoRegisterForType>();
  }
}

bool PrimaryRegister::Holds(Reg pair) const {
  for (int16_t i = 0; i < count; ++i)
    if (entries[size_t(i)].pair == pair)
      return true;
  return false;
}

// ---- fixed instructions -------------------------------------------------------------

void EmitFixed(Fixed instruction) {
  // The instruction's enumerator indexes the table; the Corvid takes the second column.
  const FixedForms &forms = kFixedForms[size_t(instruction)];
  const Template t = Corvid() ? forms.corvid : forms.z180;
  if (IsEmptyTemplate(t)) {
    CompileError<kMsgKindNotEncodable>();
    return;
  }
  EmitCodeSequence(t);
}

// ---- stack ---------------------------------------------------------------------------

namespace {
// The row of a pair in kPushTable and kPopTable, or -1 for anything but BC, DE and HL.
int PairIndex(Reg pair) {
  switch (pair) {
  case Reg::BC:
    return 0;
  case Reg::DE:
    return 1;
  case Reg::HL:
    return 2;
  default:
    return -1;
  }
}
} // namespace

void EmitPushPair(Reg pair) {
  const int index = PairIndex(pair);
  if (index < 0) {
    CompileError<kMsgBadPushPair>();
    return;
  }
  EmitPushByIndex(unsigned(index));
}

void EmitPopPair(Reg pair) {
  const int index = PairIndex(pair);
  if (index < 0) {
    CompileError<kMsgBadPopPair>();
    return;
  }
  EmitPopByIndex(unsigned(index));
}

// Indexes 3 to 5 reach AF, IX and IY, which EmitPushPair does not accept.
void EmitPushByIndex(unsigned index) {
  if (index >= kPushPopEntries) {
    CompileError<kMsgBadPushPair>();
    return;
  }
  EmitTracked(kPushTable[index], -kWordBytes);
}

void EmitPopByIndex(unsigned index) {
  if (index >= kPushPopEntries) {
    CompileError<kMsgBadPopPair>();
    return;
  }
  EmitTracked(kPopTable[index], kWordBytes);
}

namespace {
// Push and pop pairs against ld hl,delta; add hl,sp; ld sp,hl: bytes when
// compiled for size, weighted cycles when for speed.
constexpr int kSizeLimit = 5, kSizeLimitKeepingHl = 7;
// For speed, each push or pop counts ten, against a limit of 20, or 26 when HL must be kept.
constexpr int kSpeedWeight = 10, kSpeedLimit = 20, kSpeedLimitKeepingHl = 26;
// The Corvid's add sp,d covers small deltas in steps of a signed byte.
constexpr int kCorvidAddSpReach = 381;
constexpr int kByteLow = -128, kByteHigh = 127;
} // namespace

// Moves SP by `delta16` bytes, with negative values growing the stack, but leaves the tracked
// stack offset unchanged. It uses push af or pop af pairs on the Z180, add sp,d steps on the
// Corvid, and ld hl,delta; add hl,sp; ld sp,hl otherwise.
void EmitAdjustStackPointer(int16_t delta16, bool preserveHl) {
  // Held in an int so the step loops below cannot wrap an int16_t.
  int delta = delta16;
  if (delta == 0)
    return;
  EmissionState &e = Emission();
  // Every form changes the flags, and pop af the accumulator too.
  e.valueIsCondition = false;
  e.flagsValid = false;
  // Only an even delta can go by pairs. For example, -6 compiled for size costs 3, within 5, so it
  // becomes three push af; compiled for speed it costs 30, over 20 and 26, so it takes the ld hl
  // form. -4 for speed costs 20 and still uses pushes.
  if (!Corvid() && delta % 2 == 0) {
    const int pairs = std::abs(delta) / 2;
    const bool size = CompiledForSize();
    const int cost = size ? pairs : pairs * kSpeedWeight;
    const int limit = size ? (preserveHl ? kSizeLimitKeepingHl : kSizeLimit)
                           : (preserveHl ? kSpeedLimitKeepingHl : kSpeedLimit);
    if (cost <= limit) {
      for (; delta < 0; delta += 2)
        EmitCodeSequence(kPushAfT);
      for (; delta > 0; delta -= 2)
        EmitCodeSequence(kPopAfT);
      return;
    }
  }
  // A delta beyond 381 either way never enters the loop and goes whole through HL. A smaller one
  // is used up completely here: -300 takes -128, -128 and -44.
  if (Corvid()) {
    while (std::abs(delta) <= kCorvidAddSpReach && delta != 0) {
      const int step = std::clamp(delta, kByteLow, kByteHigh);
      EmitCodeSequence(kAddSpByteT);
      EmitCodeByte(uint8_t(int8_t(step)));
      delta -= step;
    }
  }
  if (delta == 0)
    return;
  // exx moves BC, DE and HL to the alternate set around the HL sequence, so the caller's three
  // pairs survive and the alternate HL is overwritten.
  if (preserveHl)
    EmitCodeSequence(kExxT);
  EmitCodeSequence(kLdHlWordT);
  // The 16-bit two's complement of a negative delta, so add hl,sp wraps to SP plus delta.
  EmitWord(uint16_t(delta));
  EmitCodeSequence(kAddHlSpT);
  EmitCodeSequence(kLdSpHlT);
  if (preserveHl)
    EmitCodeSequence(kExxT);
}

// Always keeps HL, and records the same delta in the tracked stack offset.
void EmitStackAdjustAndTrack(int16_t delta) {
  EmitAdjustStackPointer(delta, true);
  Emission().stackOffset = int16_t(Emission().stackOffset + delta);
}

// push ix, then IX takes SP, then SP drops below the locals with HL kept; none of this enters the
// tracked stack offset. A localsSize of 0 adds no adjustment.
void EmitFramePointerSetup(uint16_t localsSize) {
  EmitCodeSequence(kPushIxT);
  EmitCodeSequence(kIxFromSpT);
  EmitAdjustStackPointer(int16_t(-int(localsSize)), true);
}

// SP goes back to the frame base held in IX, which drops the locals, and then the caller's IX is
// popped.
void EmitFramePointerRelease() {
  EmitCodeSequence(kSpFromIxT);
  EmitCodeSequence(kPopIxT);
}

// An interrupt handler returns with reti. Corvid code at or above the extended window's logical
// start uses the lret form, and all other code uses ret.
void EmitReturn(bool interrupt) {
  if (interrupt)
    EmitCodeSequence(kRetiT);
  else if (Corvid() && Here().logical >= ExtWindowStart)
    EmitCodeSequence(kLretT);
  else
    EmitCodeSequence(kRetT);
}

// ---- interrupts ------------------------------------------------------------------------

void EmitEnableInterrupts() { EmitCodeSequence(Corvid() ? kIpresT : kEiT); }

void EmitDisableInterrupts(int level) {
  if (Corvid())
    EmitIpset(level);
  else
    EmitCodeSequence(kDiT);
}

// Corvid only; the level must be 0 to 3.
void EmitIpset(int level) {
  if (!Corvid()) {
    CompileError<kMsgKindNotEncodable>();
    return;
  }
  if (level < 0 || level >= kIpsetLevels) {
    CompileError<kMsgConstantOutOfRange>();
    return;
  }
  EmitCodeSequence(kIpsetPrefixT);
  EmitCodeByte(kIpsetBytes[level]);
}

void EmitIpres() {
  if (!Corvid()) {
    CompileError<kMsgKindNotEncodable>();
    return;
  }
  EmitCodeSequence(kIpresT);
}

namespace {
// Stack bytes taken by the saved state: one for the Corvid's push ip, two for the Z180's push af.
constexpr int kCorvidIpBytes = 1;
constexpr int kZ180IpBytes = 2;
} // namespace

// The tracked interrupt stack offset drops by the bytes pushed, and that count is returned. The
// Corvid also raises the priority to `level`; the Z180 saves the enable state and then disables
// interrupts.
int EmitPushInterruptState(int level) {
  int bytes = kZ180IpBytes;
  if (Corvid()) {
    EmitCodeSequence(kPushIpT);
    EmitIpset(level);
    bytes = kCorvidIpBytes;
  } else {
    // ld a,i copies the interrupt enable into the parity flag.
    EmitCodeSequence(kLdAIT);
    EmitCodeSequence(kPushAfT);
    EmitCodeSequence(kDiT);
  }
  Emission().ipStackOffset = int16_t(Emission().ipStackOffset - bytes);
  return bytes;
}

// Undoes EmitPushInterruptState and raises the interrupt stack offset by the same count.
int EmitPopInterruptState() {
  int bytes = kZ180IpBytes;
  if (Corvid()) {
    EmitCodeSequence(kPopIpT);
    bytes = kCorvidIpBytes;
  } else {
    // Interrupts come back on only when they were on before.
    EmitCodeSequence(kPopAfT);
    // pop af restores the parity flag from ld a,i. Parity odd means interrupts were off, and jp po
    // then jumps over the ei to the patched address.
    EmitCodeSequence(kJpPoWordT);
    const ADDR24 skip = EmitWordPlaceholder();
    EmitCodeSequence(kEiT);
    PatchToHere(skip);
  }
  Emission().ipStackOffset = int16_t(Emission().ipStackOffset + bytes);
  return bytes;
}

// ---- loads and stores ------------------------------------------------------------------

void EmitLoadRegister(Reg reg, AddressingKind kind) {
  // Emits the template that loads `reg` by `kind`. The Corvid table is tried first, and an empty
  // Corvid cell falls back to the Z180 table. For example, BC by kStack on the Corvid gives ld
  // hl,(sp+n) with finish ld b,h; ld c,l, and B by kIndirectHL falls back to ld b,(hl) with inc hl
  // as its step.
  InstructionState &s = S();
  s.lastOperandKind = kind;
  // Cleared before any check, so a failed request leaves no step or finish from an earlier one.
  ForgetOperandTemplates(s);
  if (reg > Reg::HL) {
    CompileError<kMsgNoLoadForm>();
    return;
  }
  const unsigned r = RegIndex(reg);
  Template cell = kNone, step = kNone, finish = kNone;
  if (Corvid()) {
    const int column = CorvidLoadColumn(kind);
    if (column == kNoColumn) {
      CompileError<kMsgKindNotEncodable>();
      return;
    }
    // Value-initialized cells are null, which leaves cell at kNone and sends the lookup on to the
    // Z180 table.
    if (const Template c = kCorvidLoad[r][size_t(column)]; c)
      cell = c;
    if (const Template f = kCorvidLoadFinish[r][size_t(column)]; f)
      finish = f;
  }
  if (IsEmptyTemplate(cell)) {
    // kStack has no Z180 column, so a Corvid stack kind that found no Corvid cell ends here as not
    // encodable.
    const int column = Z180LoadColumn(kind);
    if (column == kNoColumn) {
      CompileError<kMsgKindNotEncodable>();
      return;
    }
    cell = kZ180Load[r][size_t(column)];
    if (column == kZ180IndirectColumn)
      step = kIncHlT;
  }
  // A Z180 cell can also be kNone, for example a pair through (hl), or a byte register direct
  // other than A.
  if (!cell || IsEmptyTemplate(cell)) {
    CompileError<kMsgNoLoadForm>();
    return;
  }
  EmitCodeSequence(cell);
  s.step = step;
  s.finish = finish;
  s.lastLoaded = reg;
}

// Works like EmitLoadRegister, but only HL has Corvid cells, and no store leaves a finish
// template.
void EmitStoreRegister(Reg reg, AddressingKind kind) {
  InstructionState &s = S();
  s.lastOperandKind = kind;
  ForgetOperandTemplates(s);
  if (reg > Reg::HL) {
    CompileError<kMsgNoStoreForm>();
    return;
  }
  const unsigned r = RegIndex(reg);
  Template cell = kNone, step = kNone;
  if (Corvid()) {
    const int column = CorvidStoreColumn(kind);
    if (column == kNoColumn) {
      CompileError<kMsgKindNotEncodable>();
      return;
    }
    if (const Template c = kCorvidStore[r][size_t(column)]; c)
      cell = c;
  }
  if (IsEmptyTemplate(cell)) {
    const int column = Z180StoreColumn(kind);
    if (column == kNoColumn) {
      CompileError<kMsgKindNotEncodable>();
      return;
    }
    cell = kZ180Store[r][size_t(column)];
    if (column == kZ180StoreIndirectColumn)
      step = kIncHlT;
  }
  if (!cell || IsEmptyTemplate(cell)) {
    CompileError<kMsgNoStoreForm>();
    return;
  }
  EmitCodeSequence(cell);
  s.step = step;
  s.finish = kNone;
}

// Only (hl) and (ix+d) take an immediate. The (hl) form steps with inc hl; the (ix+d) form has no
// step.
void EmitStoreImmediate(AddressingKind kind) {
  InstructionState &s = S();
  s.lastOperandKind = kind;
  ForgetOperandTemplates(s);
  if (kind == AddressingKind::kIndirectHL) {
    EmitCodeSequence(kStImmHl);
    s.step = kIncHlT;
  } else if (kind == AddressingKind::kFrame) {
    EmitCodeSequence(kStImmIx);
    s.step = kNone;
  } else {
    CompileError<kMsgNoStoreImmediate>();
    return;
  }
  s.lastLoaded = Reg::Value;
}

// Records the kind but leaves step and finish as they were, unlike the loads and stores.
void EmitAccumulatorOp(AccumulatorOp op, AddressingKind kind) {
  S().lastOperandKind = kind;
  const int column = AccumulatorColumn(kind);
  if (column == kNoColumn) {
    CompileError<kMsgAccumulatorKind>();
    return;
  }
  const Template cell = kAccumulatorTable[size_t(op)][size_t(column)];
  if (!cell || IsEmptyTemplate(cell)) {
    CompileError<kMsgNoAccumulatorForm>();
    return;
  }
  EmitCodeSequence(cell);
}

// A null step or finish reads as kNone.
Template StepTemplate() { return S().step ? S().step : kNone; }
Template FinishTemplate() { return S().finish ? S().finish : kNone; }
Reg LastLoadedRegister() { return S().lastLoaded; }
AddressingKind LastOperandKind() { return S().lastOperandKind; }

// ld l,a; ld h,0 zero-extends the char into HL, which makes the value an int.
void WidenCharInA(ValueRecord &value) {
  EmitCodeSequence(kWidenAToHlT);
  value.SetByteResult(false);
  value.type = BasicType::kInt;
}

// ld a,l keeps the low byte in A and drops H.
void NarrowHlToA(ValueRecord &value) {
  EmitCodeSequence(kLdALT);
  value.SetByteResult(true);
  value.type = BasicType::kChar;
}

// ---- value moves ---------------------------------------------------------------------

void MoveRegisterValueToPair(ValueRecord &value, Reg pair) {
  // Moves the primary value into `pair`. A byte char in A is zero-extended into the pair and
  // becomes an int. A two-byte value in HL is copied to BC, or swapped into DE by ex de,hl, which
  // leaves DE's old value in HL. Four-byte values are already in DE:BC and need no code.
  const TypeCode type = OperandType(value);
  if (type == BasicType::kChar && value.IsByteResult()) {
    switch (pair) {
    case Reg::BC:
      EmitCodeSequence(kWidenAToBcT);
      break;
    case Reg::DE:
      EmitCodeSequence(kWidenAToDeT);
      break;
    case Reg::HL:
      EmitCodeSequence(kWidenAToHlT);
      break;
    default:
      CompileError<kMsgCharPair>();
      return;
    }
    value.SetByteResult(false);
    value.type = BasicType::kInt;
    return;
  }
  if (type == BasicType::kChar || type == BasicType::kInt || type == BasicType::kUnsigned || type == BasicType::kVoid) {
    switch (pair) {
    case Reg::BC:
      EmitCodeSequence(kHlToBcT);
      return;
    case Reg::DE:
      EmitCodeSequence(kExDeHlT);
      return;
    case Reg::HL:
      return;
    default:
      CompileError<kMsgIntPair>();
      return;
    }
  }
  if (IsFourByteType(type))
    return; // always DE:BC
  CompileError<kMsgRegisterMoveType>();
}

// Builds the address of a local in HL, with HL first flushed if it holds part of the primary
// value. The address is the offset plus SP, or plus the cofunction frame base read from (ix+0) and
// (ix+1) through DE, with DE pushed and popped around it. The result is an lvalue in the primary
// register, then moved to `pair`.
void LoadStackOperand(ValueRecord &value, Reg pair) {
  Upcalls().FlushPrimaryRegisterHolding(Reg::HL);
  EmitCodeSequence(kLdHlWordT);
  EmitWord(uint16_t(LocalStackOffset(value)));
  if (InCofunctionFrame(value)) {
    EmitCodeSequence(kPushDeT);
    EmitCodeSequence(kAddCofunctionBaseT);
    EmitCodeSequence(kPopDeT);
  } else {
    EmitCodeSequence(kAddHlSpT);
  }
  value.storage = ValueStorage::kPrimary;
  value.SetLvalue(true);
  switch (pair) {
  case Reg::DE:
    EmitCodeSequence(kExDeHlT);
    return;
  case Reg::BC:
    EmitCodeSequence(kHlToBcT);
    return;
  case Reg::HL:
    return;
  default:
    CompileError<kMsgIntPair>();
  }
}

// Returns true when the load is handled here, counting a type error as handled, and false when the
// caller must load inline. Shared data always uses llong.s. Plain memory outside I/O space uses
// llong. only when compiled for size, and protected data never uses a routine.
bool EmitLongLoadCall(ValueRecord &value) {
  if (!IsFourByteType(OperandType(value))) {
    CompileError<kMsgStoreTypeFinish>();
    return true;
  }
  const uint8_t memoryClass = ValueMemoryClass(value);
  const char *routine = nullptr;
  if (memoryClass == kMemoryShared)
    routine = "llong.s";
  else if (memoryClass == 0 && CompiledForSize() && !InIoSpace(value))
    routine = "llong.";
  if (!routine)
    return false;
  Upcalls().LoadOperandAddressIntoHL(value);
  CallRoutine(routine);
  value.storage = ValueStorage::kPrimary;
  value.SetLvalue(false);
  return true;
}

namespace {
struct LongStoreRoutines {
  const char *shared;
  const char *protectedData;
  const char *near;
};
// One set of routine names per use: shared, protected and plain memory.
constexpr LongStoreRoutines kPlainLongStore = {"slong.s", "slong.ss", "slong."};
constexpr LongStoreRoutines kCorvidAssignmentStore = {"slong_s", "slong_ss", "slong_"};
constexpr LongStoreRoutines kZ180AssignmentStore = {"st4.s", "st4.ss", "st4."};
} // namespace

// Accepts a four-byte value or a pointer to one. Shared and protected targets always use their
// routines, even in I/O space. Plain memory outside I/O uses the near routine for a plain store,
// but for an assignment only when compiled for size. A false return leaves the store to the
// caller.
bool EmitLongStoreCall(ValueRecord &target, LongStoreUse use) {
  if (!IsFourByteType(OperandType(target)) && !(target.HasLevel() && IsFourByteType(target.type))) {
    CompileError<kMsgStoreTypeValue>();
    return true;
  }
  const LongStoreRoutines &names = use == LongStoreUse::kPlain
                                       ? kPlainLongStore
                                       : (Corvid() ? kCorvidAssignmentStore : kZ180AssignmentStore);
  const uint8_t memoryClass = ValueMemoryClass(target);
  const char *routine = nullptr;
  if (memoryClass == kMemoryShared)
    routine = names.shared;
  else if (memoryClass == kMemoryProtected)
    routine = names.protectedData;
  else if (!InIoSpace(target) && (use == LongStoreUse::kPlain || CompiledForSize()))
    routine = names.near;
  if (!routine)
    return false;
  Upcalls().LoadOperandAddressIntoHL(target);
  CallRoutine(routine);
  return true;
}

// Pops the target address pushed earlier into IY, tracking two bytes, and stores HL at (iy+0). The
// Z180 does it as two byte stores, low byte first.
void StoreHlThroughStackedAddress(const ValueRecord &target, const ValueRecord &source) {
  if (InIoSpace(target)) {
    CompileError<kMsgInvalidOperands>();
    return;
  }
  const TypeCode type = OperandType(source);
  if (type != BasicType::kInt && type != BasicType::kUnsigned && type != BasicType::kVoid) {
    CompileError<kMsgStoreTypeAddress>();
    return;
  }
  EmitTracked(kPopIyT, kWordBytes);
  EmitCodeSequence(Corvid() ? kStoreHlAtIyCorvidT : kStoreHlAtIyZ180T);
}

// Copies `count` bytes with the block-move registers already set. Shared memory goes through
// doldir.s with no prefix, and a failed I/O prefix emits nothing more. With data waits in plain
// memory, 1 to 25 bytes loop on ldi; jp pe, which repeats while BC is nonzero, and a count of 0 or
// 26 or more calls ldir_func. All other cases use ldir.
void EmitBlockCopy(const ValueRecord &operand, uint16_t count) {
  if (ValueMemoryClass(operand) == kMemoryShared) {
    CallRoutine("doldir.s");
    return;
  }
  if (!EmitIoPrefix(operand))
    return;
  if (DataWaitsUsed() && !InIoSpace(operand)) {
    constexpr uint16_t kUnrolledLimit = 26;
    if (count > 0 && count < kUnrolledLimit) {
      // The loop jumps back to its own ldi by the logical address, which
      // is where it runs in extended-memory code too.
      const uint16_t loop = Here().logical;
      EmitCodeSequence(kLdiT);
      EmitCodeSequence(kJpPeWordT);
      EmitWord(loop);
    } else {
      CallRoutine("ldir_func");
    }
    return;
  }
  EmitCodeSequence(kLdirT);
}

void EmitStructCopy(ValueRecord &destination, ValueRecord &source) {
  if (InIoSpace(destination) || InIoSpace(source)) {
    CompileError<kMsgStructCopyIo>();
    return;
  }
  // Source address to HL, destination to DE; a source already in HL moves
  // out of the way first.
  if (source.storage == ValueStorage::kPrimary) {
    EmitCodeSequence(kExDeHlT);
    Upcalls().LoadOperandAddressIntoHL(destination);
    EmitCodeSequence(kExDeHlT);
  } else {
    Upcalls().LoadOperandAddressIntoHL(destination);
    EmitCodeSequence(kExDeHlT);
    Upcalls().LoadOperandAddressIntoHL(source);
  }
  // BC gets the destination type's size as the byte count for the copy.
  const uint16_t size = TypeCodeSize(destination.type);
  EmitCodeSequence(kLdBcWordT);
  EmitWord(size);
  // A shared source picks the source; otherwise the destination decides, so doldir.s is used when
  // either side is shared.
  EmitBlockCopy(ValueMemoryClass(source) == kMemoryShared ? source : destination, size);
}

// A void value counts as two bytes. Two bytes use ex (sp),hl, four bytes use swap4., and any other
// size is an error.
void EmitSwapTop(TypeCode type) {
  const uint16_t size = type == BasicType::kVoid ? 2 : TypeCodeSize(type);
  if (size == 2)
    EmitCodeSequence(Corvid() ? kExSpHlCorvidT : kExSpHlZ180T);
  else if (size == 4)
    CallRoutine("swap4.");
  else
    CompileError<kMsgSwapSize>();
}

// ---- tests and operators -------------------------------------------------------------

void EmitZeroFlagToHl(int polarity) {
  // Turns the zero flag into 0 or 1 in HL. On the Z180 the code is ld hl,0; jr z,+1 followed by
  // the polarity byte(s). With polarity 1, inc hl is skipped on zero, giving HL 1 only when Z was
  // clear. With polarity 0, the jump skips dec hl and runs inc hl, giving 1 when Z was set;
  // otherwise dec then inc leave 0.
  if (Corvid()) {
    // bool hl reads HL itself.
    EmitCodeSequence(polarity ? kBoolHlT : kCorvidNotT);
    return;
  }
  // This also records an immediate load of HL in the instruction state, and EmitWord fills the
  // word operand it asks for.
  EmitLoadRegister(Reg::HL, AddressingKind::kImmediate);
  EmitWord(0);
  EmitCodeSequence(kJrZOverOneT);
  EmitCodeSequence(polarity ? kIncHlT : kZ180ZeroPolarityT);
}

// Sets the flags for a test of `value` against zero, and leaves 0 or 1 in HL unless a byte char is
// tested in A.
void EmitTestForZero(ValueRecord &value) {
  EmissionState &e = Emission();
  // What the flags say belongs to the value in the registers, not to one
  // still to be loaded.
  if (value.storage != ValueStorage::kPrimary) {
    e.flagsValid = false;
    e.valueIsCondition = false;
  }
  if (e.flagsValid)
    return;
  // The value is already 0 or 1, so only the flags need setting from it.
  if (e.valueIsCondition) {
    if (value.IsByteResult())
      EmitCodeSequence(kOrAT);
    else if (Corvid())
      EmitCodeSequence(kBoolHlT);
    else
      // HL is already 0 or 1; the flags are not known to follow it.
      EmitCodeSequence(kLdAHOrLT);
    e.flagsValid = true;
    return;
  }
  // A constant is tested as it stands; every other value is loaded first.
  if (value.storage != ValueStorage::kConstant)
    Upcalls().LoadOperandToValueRegister(value);
  const TypeCode type = OperandType(value);
  // Set before the test code, all of which leaves the zero flag following the tested value.
  e.flagsValid = true;
  e.valueIsCondition = true;
  // A char is tested where it is held: in A, or widened in HL.
  if (type == BasicType::kChar && value.IsByteResult()) {
    EmitCodeSequence(kOrAT);
    return;
  }
  if (Corvid()) {
    if (type == BasicType::kFloat)
      EmitCodeSequence(kRes7BT); // -0.0 is zero
    if (IsFourByteType(type))
      EmitCodeSequence(kOrHlDeFromBcT);
    EmitCodeSequence(kBoolHlT);
  } else {
    if (type == BasicType::kLong || type == BasicType::kUnsignedLong)
      CallRoutine("long.0");
    else if (type == BasicType::kFloat)
      CallRoutine("flt.0");
    else
      EmitCodeSequence(kLdAHOrLT);
    // On the Z180 the routines or ld a,h; or l set the flag, and this makes HL 1 when the value
    // was nonzero.
    EmitZeroFlagToHl(1);
  }
  BecomeIntInRegisters(value);
}

namespace {
struct UnaryRoutines {
  const char *intRoutine;
  const char *longRoutine;
  const char *floatRoutine;
};
// Indexed by UnaryOp.
constexpr UnaryRoutines kUnaryRoutines[] = {
    {"c.neg", "L.neg", "F.neg"},
    {"c.not", "L.not", "F.not"},
    {"c.com", "L.com", nullptr},
};
} // namespace

// A byte char is widened first. Long and float always call their routines. An int ! is inline on
// the Corvid and calls c.not on the Z180. An int - or ~ is inline on the Corvid unless compiled
// for size, so a Corvid ~ compiled for size calls c.com.
void EmitUnaryOperator(ValueRecord &value, UnaryOp op) {
  if (value.IsByteResult())
    WidenCharInA(value);
  const TypeCode type = OperandType(value);
  const UnaryRoutines &routines = kUnaryRoutines[size_t(op)];
  const char *routine = nullptr;
  Template inlineForm = nullptr;
  if (type == BasicType::kLong || type == BasicType::kUnsignedLong) {
    routine = routines.longRoutine;
  } else if (type == BasicType::kFloat) {
    routine = routines.floatRoutine;
  } else if (op == UnaryOp::kLogicalNot) {
    inlineForm = Corvid() ? kCorvidNotT : nullptr;
    routine = routines.intRoutine;
  } else {
    if (Corvid() && !CompiledForSize())
      inlineForm = op == UnaryOp::kNegate ? kCorvidNegateT : kCorvidComplementT;
    routine = routines.intRoutine;
  }
  if (inlineForm) {
    // The Corvid's negate and complement go through DE: a value waiting
    // there (a long in DE:BC) is pushed first.
    if (inlineForm != kCorvidNotT)
      Upcalls().FlushPrimaryRegisterHolding(Reg::DE);
    EmitCodeSequence(inlineForm);
  } else if (routine)
    CallRoutine(routine);
  else {
    CompileError<kMsgInvalidOperands>(); // a float has no complement
    return;
  }
  value.storage = ValueStorage::kPrimary;
  value.SetLvalue(false);
  // HL is 0 or 1 and the zero flag follows it after a !; after - or ~ the
  // flags tell nothing of the value, though its operand was a condition.
  const bool condition = op == UnaryOp::kLogicalNot;
  if (condition)
    BecomeIntInRegisters(value);
  Emission().flagsValid = condition;
  Emission().valueIsCondition = condition;
}

// Flushes the whole primary register, looks the routine up for root code with its call opcode
// captured, and emits call with the routine's 16-bit logical address.
void EmitCallNamedRootRoutine(std::string_view name) {
  Upcalls().FlushPrimaryRegister();
  const ADDR24 address = Upcalls().LookupRoutineSymbol(name, kFixCaptureOpcode | kFixRootOnly, kOpCall);
  EmitCodeByte(kOpCall);
  EmitWord(address.logical);
}

// An empty case list emits nothing at all. Otherwise BC holds the case count, and five bytes per
// case follow the call: value word, address word and segment byte. Three cases give ld bc,3, the
// call and 15 table bytes.
void EmitSwitchDispatch(std::span<const SwitchCase> cases) {
  if (cases.empty())
    return;
  EmitCodeSequence(kLdBcWordT);
  EmitWord(uint16_t(cases.size()));
  // The dispatch routine reads its table behind its return address.
  EmitCallNamedRootRoutine("_switch");
  for (const SwitchCase &c : cases) {
    EmitWord(c.value);
    EmitWord(c.address);
    EmitCodeByte(c.segment);
  }
}

// Calls a cofunction through a pointer with its return address pushed by hand and patched to the
// address after the jump. A struct operand pops the target into IY, tracked as two bytes, and
// pushes the return address from DE. Otherwise ex (sp),hl swaps the return address with the pushed
// pointer and jumps through HL.
void EmitCofunctionIndirectCall(ValueRecord &operand) {
  if (operand.storage == ValueStorage::kStackStruct) {
    EmitTracked(kPopIyT, kWordBytes);
    Upcalls().PopOperandToValueRegister(operand);
    EmitCodeSequence(kLdDeWordT);
    const ADDR24 back = EmitWordPlaceholder();
    // The return address is the callee's to pop.
    EmitCodeSequence(kPushDeT);
    EmitCodeSequence(kJpIyT);
    PatchToHere(back);
    return;
  }
  EmitCodeSequence(kLdHlWordT);
  const ADDR24 back = EmitWordPlaceholder();
  // The pointer the caller pushed comes into HL; the return address takes
  // its place and the callee's return pops it.
  EmitSwapTop(BasicType::kVoid);
  EmitCodeSequence(kJpHlT);
  PatchToHere(back);
  // The pointer word now on the stack is the return address, which the callee pops, so the tracked
  // offset rises by two.
  Emission().stackOffset = int16_t(Emission().stackOffset + kWordBytes);
}

// ---- move hooks ----------------------------------------------------------------------

namespace {
constexpr int16_t kFrameIndexLow = -128;
constexpr int16_t kFrameIndexHigh = 125;
// Locals at offsets up to 255 may use the Corvid's (sp+n) form.
constexpr int16_t kStackReach = 255;
} // namespace

// IX addressing needs the use-IX attribute. In a cofunction it needs a value in the cofunction
// frame, and a value larger than two bytes needs to be a structure object. The offset must be from
// -128 to 125 and not 0.
bool CanUseFrameIndex(const ValueRecord &value) {
  if (!(Attributes().current & kAttrUseIx))
    return false;
  // A cofunction's IX is its frame's, apart from the stack.
  if (InCofunction() && !InCofunctionFrame(value))
    return false;
  if (OperandByteSize(value, OperandSizeMode::kPointer) > 2 &&
      !value.IsStructureObject())
    return false;
  const int16_t offset = int16_t(value.value);
  return offset >= kFrameIndexLow && offset <= kFrameIndexHigh && offset != 0;
}

// HL is kept through the adjustment when the primary register holds it.
void AdjustStackForValue(const PrimaryRegister &registers, int16_t delta) {
  EmitAdjustStackPointer(delta, registers.Holds(Reg::HL));
}

// (ix+d) when the value allows it. A two-byte non-cofunction local within 255 on the Corvid uses
// (sp+n). Anything else goes through HL.
AddressingKind ChooseFrameAddressingKind(const ValueRecord &value) {
  if (CanUseFrameIndex(value))
    return AddressingKind::kFrame;
  if (Corvid() && OperandByteSize(value, OperandSizeMode::kPointer) == 2 && !InCofunctionFrame(value) &&
      LocalStackOffset(value) <= kStackReach)
    return AddressingKind::kStack;
  return AddressingKind::kIndirectHL;
}

// Bytes one move step handles. An immediate fills two bytes on a load and none on a store. Direct
// and stack forms move a word. (hl) and (ix+d) move one byte at a time, except HL on the Corvid,
// which moves a word.
uint16_t ChunkCapacity(MoveKind kind, AddressingKind addressing, Reg currentPair) {
  switch (addressing) {
  case AddressingKind::kImmediate:
    return kind == MoveKind::kLoad ? 2 : 0;
  case AddressingKind::kDirect:
  case AddressingKind::kStack:
    return 2;
  case AddressingKind::kIndirectHL:
  case AddressingKind::kFrame:
    return Corvid() && currentPair == Reg::HL ? 2 : 1;
  default:
    return 0;
  }
}

// Each chunk gets the I/O prefix when the operand is an object with no pointer level, or when its
// address is in the registers with none of the 0x30 level bits set. A failure has already been
// reported by EmitIoPrefix.
void MoveBeforeChunk(const ValueRecord &operand) {
  constexpr uint32_t kSecondLevelMask = 0x30;
  const bool object = OutermostLevel(operand.declarator) == kLevelNone;
  const bool addressInRegisters = operand.storage == ValueStorage::kPrimary && operand.IsLvalue() &&
                                  (operand.declarator & kSecondLevelMask) == 0;
  if (object || addressInRegisters)
    EmitIoPrefix(operand);
}

// The step goes between chunks only; after the last chunk it is cleared so no later move emits it.
void MoveAfterChunk(bool bytesRemain) {
  if (bytesRemain)
    EmitCodeSequence(StepTemplate());
  else
    S().step = kNone;
}

// The finish runs once per move and is then cleared.
void MoveEnd() {
  EmitCodeSequence(FinishTemplate());
  S().finish = kNone;
}

void MoveOtherKind() { CompileError<kMsgBadMoveKind>(); }

// Resets this file's instruction state together with the shared emission state.
void ResetInstructionEmission() {
  S() = InstructionState{};
  ResetEmissionState();
}

} // namespace tsw
