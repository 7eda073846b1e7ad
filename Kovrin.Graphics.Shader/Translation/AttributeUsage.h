#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"

namespace Kovrin::Graphics::Shader {
class IGpuAccessor;
}

namespace Kovrin::Graphics::Shader::Translation {

using UInt128 = unsigned __int128;

// The user attributes (generic per-vertex inputs and outputs 0-31, at attribute offsets
// 0x80 + 16i .. 0x8F + 16i) and per-patch attributes that a program reads and writes.
//
// Fields nothing in this program sets keep their initial values (empty masks, false flags,
// absent collections), and the readers take their empty-state branches.
class AttributeUsage {
public:
    explicit AttributeUsage(IGpuAccessor* gpuAccessor) : GpuAccessor(gpuAccessor) {}

    Kovrin::Common::OrderedSet<int32_t> PerPatchInputs;
    Kovrin::Common::OrderedSet<int32_t> PerPatchOutputs;
    std::optional<std::vector<int32_t>> PerPatchOutputsToInit;            // ascending
    std::optional<Kovrin::Common::OrderedMap<int32_t, int32_t>> PerPatchLocations;
    IGpuAccessor* GpuAccessor;

    uint32_t UsedInputAttributes = 0;
    uint32_t UsedOutputAttributes = 0;
    // Bit n: a store at a constant address writes user attribute n, or, once the program is folded,
    // one through a register address the translator knows (UsedOutputAttributes also holds the
    // attributes 0-15 that a store through a register address may write).
    uint32_t ConstantOutputAttributes = 0;
    // Bit u: the program writes a fixed-function output (fog, a colour, a texture coordinate),
    // which travels in user attribute u (see FixedFuncUserAttribute).
    uint32_t FixedFuncOutputAttributes = 0;
    // Bit u: the program reads a fixed-function input travelling in user attribute u.
    uint32_t FixedFuncInputAttributes = 0;
    // Bit n: a passthrough geometry program hands on user attribute n from each input vertex, save
    // when it writes the attribute itself (through a register address, at run time).
    uint32_t PreservedOutputAttributes = 0;
    // Bit n: a passthrough geometry shader forwards user input attribute n unchanged.
    uint32_t PassthroughAttributes = 0;
    uint32_t NextUsedInputAttributes = 0;
    uint32_t ThisUsedInputAttributes = 0;
    bool NextUsesKnown = false;
    bool OutputComponentsOnly = false;
    UInt128 OutputComponentsToInit = 0;  // bit 4i + c: component c of user output i
    UInt128 UsedInputComponents = 0;     // bit 4i + c: component c of user input i is read

    // Bit index (mod 32) of UsedInputAttributes and ThisUsedInputAttributes, and bit
    // 4 * index + component of UsedInputComponents.
    void SetInputUserAttribute(int index, int component);
    // Attributes 0-15 and all their components read; ThisUsedInputAttributes unchanged.
    void SetAllInputUserAttributes();
    // Attributes 0-15 written.
    void SetAllOutputUserAttributes();

    // False only when the following stage's inputs are known and exclude this user attribute.
    bool IsUsedOutputAttribute(int attributeOffset) const;

    // The (index + 1)-th user attribute, counting from 0, whose bit is clear in the following
    // stage's inputs (isOutput) or in this program's recorded inputs; -1 when there are fewer.
    int GetFreeUserAttribute(bool isOutput, int index) const;

    // How many user attributes, from location 0, the array of one side (outputs when `isOutput`) of
    // a `stage` program holds when that side is indexed through a register address; a register
    // address reaches exactly these (location (address - 0x80) >> 4 below the count) and no other.
    // 16 while the program names no user attribute of 16 or more on that side; otherwise every
    // location the program names there and at least the interface reach (below), short of the
    // lowest location a per-patch attribute of that side takes, so that an attribute the program
    // reaches only through a register travels at its own location too.
    int IndexedUserAttributeCount(ShaderStage stage, bool isOutput) const;

    // How many user attributes there are.
    static constexpr int kUserAttributeCount = 32;

    // The components of the built-ins beside the user attributes of a side (inputs, outputs) in
    // the stage's interface, as the validation layer counts them: the most any side takes
    // (kInterfaceIndexedReach) until IndexedAttributes::Settle counts the program's own.
    static constexpr int kMostBuiltInComponents = 24;
    int InputBuiltInComponents = kMostBuiltInComponents;
    int OutputBuiltInComponents = kMostBuiltInComponents;

    // The locations below which an array beside a named attribute of 16 or more always reaches.
    // On a side whose array is part of the stage's interface, 26 (104 components), which leave
    // the 24 components that the built-ins beside them take at most (the per-vertex block's 14,
    // the tessellation levels' 6, the tessellation coordinate's 3, an id) within the 128 of each
    // stage interface, as the validation layer counts them. Beside per-patch attributes of that
    // side, which take four components each, the array reaches only as far as the 128 components
    // hold it with them and the built-ins the program's side has (a control program's outputs:
    // the output block's 14 and the tessellation levels' 6; an evaluation program's inputs: the
    // input block's 14 and the tessellation coordinate's 3, and what else it reads), never past
    // 26. A fragment program's indexed inputs are a private array filled from the inputs the input
    // map or the program names: all 32.
    static constexpr int kInterfaceIndexedReach = 26;
    static constexpr int kInterfaceComponents = 128;
    static constexpr int kFragmentIndexedReach = kUserAttributeCount;

    // The location recorded for a per-patch attribute, else `index` itself.
    int GetPerPatchAttributeLocation(int index) const;

    // The user attribute that the fixed-function attribute at `attributeOffset` travels in between
    // stages, or -1 for any other offset: fixed-function attribute i (fog 0 at 0x2E8, the four
    // colours 1-4 at 0x280-0x2BF, texture coordinates 5-14 at 0x300-0x39F, 16 bytes each) travels in
    // user attribute 16 + i, above the 16 that an indexed access reaches.
    static int FixedFuncUserAttribute(int attributeOffset);
};

}  // namespace Kovrin::Graphics::Shader::Translation
