// The guest's texture, compact texture and surface instructions as the IR they emit (compute
// programs written as words): register cursors, source order, component masks and bindless forms.

#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

namespace {

// Encodes one guest instruction at a time, translates it as a whole program and compares the
// resulting IR text with a literal listing. Each test fills a table of rows and hands it to a
// shared loop in the fixture, which translates every row against the same host object. Tests that
// depend on what the host reports set it before that loop, and the one that checks the log reads
// it afterwards. Because whole listings are compared, the numbering of temporaries, the order of
// copies and the order of operands are all part of what is fixed.
struct Case {
    const char* Name;
    uint64_t Word;
    // Complete text of the entry body, one operation per line with the final newline included, so
    // an extra, absent or reordered copy fails the row even when the instruction itself is right.
    const char* Expected;
};

class TextureEmission : public TranslationHarness {
protected:
    // Uses a non-fatal expectation, so one mismatching row does not hide the rows after it. Apart
    // from the binding counter, nothing on the host is reset between rows: a sampler type set
    // beforehand applies to the whole table, and log lines pile up in row order.
    void ExpectBodies(std::span<const Case> cases) {
        for (const Case& c : cases) {
            // Bound rows expect binding=1 wherever they stand in the table, so the counter
            // restarts for each one; otherwise a row's text would depend on how many bindings the
            // rows before it took.
            Host.NextBinding = 1;
            // Exit ends the program and leaves no line of its own in the listings.
            EXPECT_EQ(EntryBody({c.Word, Exit()}), c.Expected) << c.Name;
        }
    }
};

// A and B are read through separate cursors that advance one register per value, and the copies
// follow that reading order while the operands follow the order the IR wants. In the 2D array row
// A gives R4 (index), R5 and R6 (coordinates), and B gives R8 (bias), R9 (packed offsets) and R10
// (reference). The operands then come out as coordinates, index, reference, offsets, bias: %1, %2,
// %0, %5, %6, %7, %3.
TEST_F(TextureEmission, SamplesFetchesAndGathersReadTheirRegistersInSourceOrder) {
    // A 1D access that is not a buffer is widened with a 0 after each x value, so coordinate,
    // derivatives and offset all grow together. In the 1D array derivative row R6 packs two
    // values: its low 16 bits are the layer and the 4 bits from bit 16 a signed offset. The handle
    // of a bindless access comes first in the operands even when it is copied later, as in the
    // cube array gather. When destinations stop at R254, index keeps the full mask, 15, though
    // only two registers are written.
    const Case cases[] = {
        {"1D sample at level 0 is widened to 2D", Tex({.SrcA = 4, .Dim = 0, .WMask = 1}, 1),
         "%0 = Copy R4\n"
         "R0 = TextureSample{index=1, type=0x3, format=0, flags=0x20, set=0, binding=1} %0, 0, 0\n"},
        {"level mode 4 reads B0 and drops it; the reference is B1",
         Tex({.SrcA = 4, .SrcB = 8, .WMask = 1}, 4, true),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n%3 = Copy R9\n"
         "R0 = TextureSample{index=1, type=0x403, format=0, flags=0x0, set=0, binding=1} %0, %1, %3\n"},
        {"2D array with bias, reference and offsets", Tex({.SrcA = 4, .SrcB = 8, .Dim = 3, .WMask = 3}, 2, true, true),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R6\n%3 = Copy R8\n%4 = Copy R9\n%5 = Copy R10\n"
         "%6 = BitfieldExtractS32 %4, 0, 4\n%7 = BitfieldExtractS32 %4, 4, 4\n"
         "R0, R1 = TextureSample{index=3, type=0x503, format=0, flags=0x50, set=0, binding=1} "
         "%1, %2, %0, %5, %6, %7, %3\n"},
        {"bindless 1D fetch is a buffer without asking the host", TldB({.SrcA = 4, .SrcB = 8, .Dim = 0, .WMask = 1}),
         "%0 = Copy R8\n%1 = Copy R4\n"
         "R0 = TextureSample{index=1, type=0x2, format=0, flags=0x9, set=0, binding=0} %0, %1\n"},
        {"multisample fetch: no level, the sample index last",
         Tld({.SrcA = 4, .SrcB = 8, .Dim = 2, .WMask = 1}, false, true),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n"
         "R0 = TextureSample{index=1, type=0x203, format=0, flags=0x8, set=0, binding=1} %0, %1, %2\n"},
        {"gather with one offset per texel: the first register's bytes, then the second's",
         Tld4({.SrcA = 4, .SrcB = 8, .Dim = 2, .WMask = 15}, 2, 1),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n%3 = Copy R9\n"
         "%4 = BitfieldExtractS32 %2, 0, 6\n%5 = BitfieldExtractS32 %2, 8, 6\n"
         "%6 = BitfieldExtractS32 %2, 16, 6\n%7 = BitfieldExtractS32 %2, 24, 6\n"
         "%8 = BitfieldExtractS32 %3, 0, 6\n%9 = BitfieldExtractS32 %3, 8, 6\n"
         "%10 = BitfieldExtractS32 %3, 16, 6\n%11 = BitfieldExtractS32 %3, 24, 6\n"
         "R0, R1, R2, R3 = TextureSample{index=15, type=0x3, format=0, flags=0x82, set=0, binding=1} "
         "%0, %1, %4, %5, %6, %7, %8, %9, %10, %11, 1\n"},
        {"bindless depth gather of a cube array: handle, coordinates, index, reference",
         Tld4B({.SrcA = 4, .SrcB = 8, .Dim = 7, .WMask = 1}, 0, 0, true),
         "%0 = Copy R4\n%1 = Copy R8\n%2 = Copy R5\n%3 = Copy R6\n%4 = Copy R7\n%5 = Copy R9\n"
         "R0 = TextureSample{index=1, type=0x505, format=0, flags=0x3, set=0, binding=0} %1, %2, %3, %4, %0, %5\n"},
        {"bindless derivatives of a 1D array: handle from A, each derivative widened",
         Txd({.SrcA = 4, .SrcB = 8, .Dim = 1, .WMask = 1}, true, true),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R6\n%3 = BitwiseAnd %2, 65535\n%4 = Copy R8\n%5 = Copy R9\n"
         "%6 = BitfieldExtractS32 %2, 16, 4\n"
         "R0 = TextureSample{index=1, type=0x103, format=0, flags=0x45, set=0, binding=0} "
         "%0, %1, 0, %3, %4, 0, %5, 0, %6, 0\n"},
        {"SrcA = RZ copies 0 once, then reads constants", Tex({.SrcA = RZ, .Dim = 4, .WMask = 1}),
         "%0 = Copy 0\n"
         "R0 = TextureSample{index=1, type=0x4, format=0, flags=0x0, set=0, binding=1} %0, 0, 0\n"},
        {"destinations stop before RZ", Tex({.Dest = 253, .SrcA = 4, .WMask = 15}),
         "%0 = Copy R4\n%1 = Copy R5\n"
         "R253, R254 = TextureSample{index=15, type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1\n"},
        {"a sample into RZ emits nothing", Tex({.Dest = RZ, .SrcA = 4}), ""},
    };
    ExpectBodies(cases);
}

// No guest texture is a 3D depth texture, fetched as a cube or gathered in three dimensions, and
// no host image is a 3D texture with layers or samples: the host has no instruction for them, the
// destinations read 0, nothing is read or bound, and the host's log says why.
TEST_F(TextureEmission, CombinationsNoTextureTakesGiveZeros) {
    // The zeros follow the same destination rules as a real result: one register per set mask bit,
    // packed from Dest, stopping before RZ. Mask 5 selects x and z but clears R0 and R1, not R0
    // and R2; mask 15 from R253 clears only R253 and R254.
    const Case cases[] = {
        {"depth compare of a 3D texture", Tex({.SrcA = 4, .SrcB = 8, .Dim = 4, .WMask = 5}, 3, true),
         "R0 = Copy 0\nR1 = Copy 0\n"},
        {"bindless depth compare of a 3D array", TexB({.SrcA = 4, .SrcB = 8, .Dim = 5, .WMask = 1}, 0, true),
         "R0 = Copy 0\n"},
        {"fetch from a cube", Tld({.Dest = 253, .SrcA = 4, .SrcB = 8, .Dim = 6, .WMask = 15}, true),
         "R253 = Copy 0\nR254 = Copy 0\n"},
        {"gather from a 3D texture", Tld4({.SrcA = 4, .SrcB = 8, .Dim = 4, .WMask = 15}, 1, 2),
         "R0 = Copy 0\nR1 = Copy 0\nR2 = Copy 0\nR3 = Copy 0\n"},
        {"sample of a 3D array", Tex({.SrcA = 4, .SrcB = 8, .Dim = 5, .WMask = 3}, 3), "R0 = Copy 0\nR1 = Copy 0\n"},
        {"fetch from a 3D array", TldB({.SrcA = 4, .SrcB = 8, .Dim = 5, .WMask = 1}), "R0 = Copy 0\n"},
        {"multisample fetch from a 3D texture", Tld({.SrcA = 4, .SrcB = 8, .Dim = 4, .WMask = 1}, false, true),
         "R0 = Copy 0\n"},
        {"level query of a 3D array", Tmml({.Dest = 4, .SrcA = 8, .Dim = 5, .WMask = 3}), "R4 = Copy 0\nR5 = Copy 0\n"},
        {"derivatives on a 3D array", Txd({.SrcA = 4, .SrcB = 8, .Dim = 5, .WMask = 1}), "R0 = Copy 0\n"},
    };
    ExpectBodies(cases);
    // One message per row, in table order, so a repeated or additional message fails as well. The
    // second row shows which check wins: its texture is a 3D array, yet the depth compare is what
    // gets reported, not the array access.
    EXPECT_EQ(Host.LogLines, (std::vector<std::string>{
                                 "Unsupported texture access: depth compare of a 3D texture.",
                                 "Unsupported texture access: depth compare of a 3D texture.",
                                 "Unsupported texture access: fetch from a cube texture.",
                                 "Unsupported texture access: gather from a 3D texture.",
                                 "Unsupported texture access: access to a 3D array texture.",
                                 "Unsupported texture access: access to a 3D array texture.",
                                 "Unsupported texture access: fetch from a multisample 3D texture.",
                                 "Unsupported texture access: access to a 3D array texture.",
                                 "Unsupported texture access: access to a 3D array texture.",
                             }));
}

// A bound 1D fetch word does not say whether its slot holds a texture or a buffer, so the host's
// answer decides the type and with it the number of coordinates.
TEST_F(TextureEmission, OneDimensionalFetchesOfABufferSlotKeepOneCoordinate) {
    // Must be set before translating, because the type is chosen while the instruction is emitted.
    Host.SamplerTypes[{1, -1}] = SamplerType::TextureBuffer;
    // Without the level switch SrcB is encoded but not read, and R4 is the only operand. With it
    // the access is typed 0x3 despite the host's answer: x is widened with a 0 and R8 becomes the
    // level.
    const Case cases[] = {
        {"buffer fetch", Tld({.SrcA = 4, .SrcB = 8, .Dim = 0, .WMask = 15}),
         "%0 = Copy R4\n"
         "R0, R1, R2, R3 = TextureSample{index=15, type=0x2, format=0, flags=0x8, set=0, binding=1} %0\n"},
        {"with a level it stays a 1D texture", Tld({.SrcA = 4, .SrcB = 8, .Dim = 0, .WMask = 1}, true),
         "%0 = Copy R4\n%1 = Copy R8\n"
         "R0 = TextureSample{index=1, type=0x3, format=0, flags=0x28, set=0, binding=1} %0, 0, %1\n"},
        {"compact fetch target 0", Texs(InstEmitterId::Tlds, 0, RZ, 4, 8, 0, 0),
         "%0 = Copy R4\n"
         "R0 = TextureSample{index=1, type=0x2, format=0, flags=0x8, set=0, binding=1} %0\n"},
    };
    ExpectBodies(cases);
}

// The sources are copied once and shared by the operations of all components. Results are packed
// from Dest in component order, so mask 10 puts components 1 and 3 in R0 and R1.
TEST_F(TextureEmission, LevelAndHeaderQueriesEmitOneOperationPerComponent) {
    // The level is multiplied by 256.0 (1132462080 as float bits) and converted to an integer,
    // which leaves 8 fraction bits: level 1.5 gives 384. Selected components that yield no value
    // can still use up a destination: in the sample count row mask 7 passes over R0 and R1 for x
    // and y, so the count lands in R2. A bindless query takes its handle from R4 and moves the
    // other operand to R5.
    const Case cases[] = {
        {"level x scaled, z and w zero after a comment", Tmml({.Dest = 4, .SrcA = 8, .WMask = 13}),
         "%0 = Copy R8\n%1 = Copy R9\n"
         "%2 = Lod{index=1, type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1\n"
         "%3 = Multiply.FP32 %2, 1132462080\n%4 = ConvertFP32ToS32 %3\nR4 = Copy %4\n"
         "Comment \"Unsupported component z or w found\"\nR5 = Copy 0\n"
         "Comment \"Unsupported component z or w found\"\nR6 = Copy 0\n"},
        {"size of components 1 and 3", Txq({.SrcA = 4, .WMask = 10}, 1),
         "%0 = Copy R4\n"
         "%1 = TextureQuerySize{index=1, type=0x3, format=0, flags=0x0, set=0, binding=1} %0\nR0 = Copy %1\n"
         "%2 = TextureQuerySize{index=3, type=0x3, format=0, flags=0x0, set=0, binding=1} %0\nR1 = Copy %2\n"},
        {"sample count after the registers of x and y", Txq({.SrcA = 4, .WMask = 7}, 2),
         "%0 = Copy R4\n"
         "%1 = TextureQuerySamples{type=0x3, format=0, flags=0x0, set=0, binding=1} %0\nR2 = Copy %1\n"},
        {"bindless size query of a 3D texture", Txq({.SrcA = 4, .WMask = 4}, 1, true),
         "%0 = Copy R4\n%1 = Copy R5\n"
         "%2 = TextureQuerySize{index=2, type=0x4, format=0, flags=0x1, set=0, binding=0} %0, %1\nR0 = Copy %2\n"},
        {"an unsupported query keeps its copies only", Txq({.SrcA = 4, .WMask = 1}, 16), "%0 = Copy R4\n"},
    };
    ExpectBodies(cases);
}

// The write mask is looked up in a different table depending on whether Dest2 is RZ: value 4 means
// x and y without it, but all four components with it. The first two results go to Dest and the
// register after it, the rest to Dest2 and the one after that. Half forms instead pack two results
// into one register, so x, y, z become one full pair in R2 and z with 0 in R6.
TEST_F(TextureEmission, CompactFormsFollowTheirTargetTablesAndComponentMasks) {
    // Each target fixes which registers hold what. Target 9 takes the layer from R4, x from R5, y
    // from R8 and the reference from R9, then adds the constant level 0. In the depth gather the
    // offsets in R8 are unpacked before R9 is copied, yet the reference still precedes them as an
    // operand. A gather without a reference ends with the component number instead.
    const Case cases[] = {
        {"mask 4 without Dest2: x and y", Texs(InstEmitterId::Texs, 2, RZ, 4, 8, 1, 4),
         "%0 = Copy R4\n%1 = Copy R8\n"
         "R2, R3 = TextureSample{index=3, type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1\n"},
        {"mask 5 with Dest2: no component, the half pairs are zeros", Texs(InstEmitterId::TexsF16, 2, 6, 4, 8, 1, 5),
         "%0 = Copy R4\n%1 = Copy R8\n"
         "TextureSample{type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1\n"
         "%2 = PackHalf2x16 0, 0\nR2 = Copy %2\n%3 = PackHalf2x16 0, 0\nR6 = Copy %3\n"},
        {"halves of x, y, z", Texs(InstEmitterId::TexsF16, 2, 6, 4, 8, 1, 0),
         "%0 = Copy R4\n%1 = Copy R8\n"
         "%2, %3, %4 = TextureSample{index=7, type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1\n"
         "%5 = PackHalf2x16 %2, %3\nR2 = Copy %5\n%6 = PackHalf2x16 %4, 0\nR6 = Copy %6\n"},
        {"z and w go to Dest2", Texs(InstEmitterId::Texs, 2, 6, 4, 8, 1, 4),
         "%0 = Copy R4\n%1 = Copy R8\n"
         "R2, R3, R6, R7 = TextureSample{index=15, type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1\n"},
        {"target 0: 1D at level 0", Texs(InstEmitterId::Texs, 0, RZ, 4, 8, 0, 0),
         "%0 = Copy R4\n"
         "R0 = TextureSample{index=1, type=0x3, format=0, flags=0x20, set=0, binding=1} %0, 0, 0\n"},
        {"target 9: index from A0, reference from B1", Texs(InstEmitterId::Texs, 0, RZ, 4, 8, 9, 0),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n%3 = Copy R9\n"
         "R0 = TextureSample{index=1, type=0x503, format=0, flags=0x20, set=0, binding=1} %1, %2, %0, %3, 0\n"},
        {"target 14 has no texture", Texs(InstEmitterId::Texs, 0, RZ, 4, 8, 14, 0), ""},
        {"fetch target 8: coordinates from B, index from A", Texs(InstEmitterId::Tlds, 0, RZ, 4, 8, 8, 0),
         "%0 = Copy R4\n%1 = Copy R8\n%2 = Copy R9\n"
         "R0 = TextureSample{index=1, type=0x103, format=0, flags=0x28, set=0, binding=1} %1, %2, %0, 0\n"},
        {"fetch target 12: level B0, offsets from B1", Texs(InstEmitterId::Tlds, 0, RZ, 4, 8, 12, 0),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n%3 = Copy R9\n"
         "%4 = BitfieldExtractS32 %3, 0, 4\n%5 = BitfieldExtractS32 %3, 4, 4\n"
         "R0 = TextureSample{index=1, type=0x3, format=0, flags=0x68, set=0, binding=1} %0, %1, %2, %4, %5\n"},
        {"fetch target 3 has no texture", Texs(InstEmitterId::Tlds, 0, RZ, 4, 8, 3, 0), ""},
        {"gather: depth reference from B1 before the offsets from B0",
         Tld4s(InstEmitterId::Tld4s, 0, RZ, 4, 8, 0, true, true),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n"
         "%3 = BitfieldExtractS32 %2, 0, 6\n%4 = BitfieldExtractS32 %2, 8, 6\n%5 = Copy R9\n"
         "R0, R1 = TextureSample{index=3, type=0x403, format=0, flags=0x42, set=0, binding=1} %0, %1, %5, %3, %4\n"},
        {"gather of component 2 into both pairs", Tld4s(InstEmitterId::Tld4s, 0, 6, 4, 8, 2, false, false),
         "%0 = Copy R4\n%1 = Copy R8\n"
         "R0, R1, R6, R7 = TextureSample{index=15, type=0x3, format=0, flags=0x2, set=0, binding=1} %0, %1, 2\n"},
        {"both destinations RZ", Texs(InstEmitterId::Texs, RZ, RZ, 4, 8, 1, 0), ""},
    };
    ExpectBodies(cases);
}

// Byte addressing turns only x into an element index, shifting by the log2 of the element size: 2
// for 4 bytes, so byte 12 is element 3, and 3 for 8 bytes. Refusal comes after the operands are
// read, so the copies and the shift remain. A refused Suatom then writes 0 to Dest, while a
// refused reduction writes no register because it has no result.
TEST_F(TextureEmission, SurfaceAccessesBuildCoordinatesFormatsAndData) {
    // Masked loads and stores keep the guest registers packed while the image keeps component
    // positions. A load with mask 0b1010 puts y and w in R6 and R7; a store with that mask sends
    // R8 to y and R9 to w with 0 in the gaps, and the value list ends at the highest selected
    // component. The signed byte load writes R2 first and then extends it in place, so that second
    // step must follow the load.
    const Case cases[] = {
        {"byte-addressed atomic on a 1D array",
         Suatom(InstEmitterId::Suatom, {.Dest = 1, .SrcA = 4, .SrcB = 8, .Dim = 2}, 1, 0, true),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = ShiftRightS32 %0, 2\n%3 = Copy R8\n"
         "%4 = ImageAtomic{type=0x103, format=12, flags=0x0, set=0, binding=1} %2, 0, %1, %3\nR1 = Copy %4\n"},
        {"a 64-bit atomic has no host form: refused, Dest reads 0",
         Suatom(InstEmitterId::Suatom, {.Dest = 1, .SrcA = 4, .SrcB = 8, .Dim = 2}, 2, 0, true),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = ShiftRightS32 %0, 3\n%3 = Copy R8\nR1 = Copy 0\n"},
        {"a float atomic other than exchange is refused",
         Surface(InstEmitterId::Sured, {.Dest = 4, .SrcA = 8}, 3, false, 1), "%0 = Copy R8\n%1 = Copy R9\n%2 = Copy R4\n"},
        {"a float exchange stays", Suatom(InstEmitterId::Suatom, {.Dest = 1, .SrcA = 4, .SrcB = 8}, 3, 8),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n"
         "%3 = ImageAtomic{type=0x3, format=10, flags=0x80000, set=0, binding=1} %0, %1, %2\nR1 = Copy %3\n"},
        {"compare and swap: compare value then new value",
         Suatom(InstEmitterId::SuatomCas, {.Dest = 1, .SrcA = 4, .SrcB = 8, .Dim = 3}, 0),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n%3 = Copy R9\n"
         "%4 = ImageAtomic{type=0x3, format=11, flags=0x90000, set=0, binding=1} %0, %1, %2, %3\nR1 = Copy %4\n"},
        {"operation 12 adds", Suatom(InstEmitterId::SuatomB, {.Dest = 1, .SrcA = 4, .SrcB = 8, .SrcC = 12}, 0, 12),
         "%0 = Copy R12\n%1 = Copy R4\n%2 = Copy R5\n%3 = Copy R8\n"
         "%4 = ImageAtomic{type=0x3, format=11, flags=0x1, set=0, binding=0} %0, %1, %2, %3\nR1 = Copy %4\n"},
        {"reduction: the value is Dest, nothing written back",
         Surface(InstEmitterId::Sured, {.Dest = 4, .SrcA = 8}, 0, false, 6),
         "%0 = Copy R8\n%1 = Copy R9\n%2 = Copy R4\n"
         "%3 = ImageAtomic{type=0x3, format=11, flags=0x60000, set=0, binding=1} %0, %1, %2\n"},
        {"masked load of y and w", Surface(InstEmitterId::Suld, {.Dest = 6, .SrcA = 4}, 0b1010),
         "%0 = Copy R4\n%1 = Copy R5\n"
         "R6, R7 = ImageLoad{index=10, type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1\n"},
        {"signed byte load extends its low 8 bits", Surface(InstEmitterId::SuldD, {.Dest = 2, .SrcA = 4}, 1),
         "%0 = Copy R4\n%1 = Copy R5\n"
         "R2 = ImageLoad{index=1, type=0x3, format=4, flags=0x0, set=0, binding=1} %0, %1\n"
         "%2 = BitfieldExtractS32 R2, 0, 8\nR2 = Copy %2\n"},
        {"128-bit load into R254 keeps one destination",
         Surface(InstEmitterId::SuldD, {.Dest = 254, .SrcA = 4}, 6, false, 1),
         "%0 = Copy R4\n%1 = Copy R5\n"
         "R254 = ImageLoad{index=15, type=0x3, format=35, flags=0x100, set=0, binding=1} %0, %1\n"},
        {"buffer load keeps one coordinate", Surface(InstEmitterId::SuldD, {.Dest = 2, .SrcA = 4, .Dim = 1}, 4),
         "%0 = Copy R4\n"
         "R2 = ImageLoad{index=1, type=0x2, format=11, flags=0x0, set=0, binding=1} %0\n"},
        {"masked store of x and z from consecutive registers: 0 in y",
         Surface(InstEmitterId::Sust, {.Dest = 8, .SrcA = 4}, 0b0101),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n%3 = Copy R9\n"
         "ImageStore{type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1, %2, 0, %3\n"},
        {"masked store of y and w: 0 in x and z",
         Surface(InstEmitterId::Sust, {.Dest = 8, .SrcA = 4}, 0b1010),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n%3 = Copy R9\n"
         "ImageStore{type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1, 0, %2, 0, %3\n"},
        {"masked store of z alone", Surface(InstEmitterId::Sust, {.Dest = 8, .SrcA = 4}, 0b0100),
         "%0 = Copy R4\n%1 = Copy R5\n%2 = Copy R8\n"
         "ImageStore{type=0x3, format=0, flags=0x0, set=0, binding=1} %0, %1, 0, 0, %2\n"},
        {"bindless coherent store: the handle first",
         Surface(InstEmitterId::SustB, {.Dest = 8, .SrcA = 4, .SrcC = 12}, 1, false, 1),
         "%0 = Copy R12\n%1 = Copy R4\n%2 = Copy R5\n%3 = Copy R8\n"
         "ImageStore{type=0x3, format=0, flags=0x101, set=0, binding=0} %0, %1, %2, %3\n"},
        {"dimension 6 emits nothing", Surface(InstEmitterId::SuldD, {.Dest = 2, .SrcA = 4, .Dim = 6}, 4), ""},
        {"a load into RZ emits nothing", Surface(InstEmitterId::Suld, {.Dest = RZ, .SrcA = 4}, 1), ""},
    };
    ExpectBodies(cases);
}

}  // namespace
