/*
 * Records which user attributes a shader stage touches and derives locations from those records.
 * The setters fill bit masks with one bit per attribute, plus a component mask with four bits per
 * attribute. The queries combine these masks with what is known of the next stage to tell whether
 * an output matters, which location is free and how long an indexed attribute array must be, so
 * their answers hold for what has been recorded so far.
 */
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"

#include <algorithm>
#include <bit>

namespace Kovrin::Graphics::Shader::Translation {

namespace {

constexpr int kUserAttributeBase = 0x80;
constexpr int kUserAttributeEnd = 0x280;  // exclusive: attributes 0-31, 16 bytes each
constexpr int kFixedFuncUserAttributeBase = 16;

}  // namespace

void AttributeUsage::SetInputUserAttribute(int index, int component) {
    uint32_t bit = 1u << (index & 31);
    UsedInputAttributes |= bit;
    ThisUsedInputAttributes |= bit;
    // Attribute 3, component 2 sets bit 3 * 4 + 2 = 14; 32 attributes of four components fill the
    // 128 bits, which is why the one is widened before the shift.
    UsedInputComponents |= static_cast<UInt128>(1) << (index * 4 + component);
}

void AttributeUsage::SetAllInputUserAttributes() {
    UsedInputAttributes |= 0xFFFFu;
    // Sixteen attributes of four components make 64 bits, the low half of the mask.
    UsedInputComponents |= static_cast<UInt128>(~0ull);
}

void AttributeUsage::SetAllOutputUserAttributes() { UsedOutputAttributes |= 0xFFFFu; }

bool AttributeUsage::IsUsedOutputAttribute(int attributeOffset) const {
    // An output counts as used unless it is known to be unread: without knowledge of the next
    // stage, or for an offset outside the user attributes, the answer is true.
    if (!NextUsesKnown) {
        return true;
    }
    if (attributeOffset < kUserAttributeBase || attributeOffset >= kUserAttributeEnd) {
        return true;
    }
    // Offset 0xA4 gives 0x24 / 16 = 2, so any component of an attribute leads to the same bit.
    int index = (attributeOffset - kUserAttributeBase) / 16;
    return (NextUsedInputAttributes >> index) & 1;
}

// Finds the free location number `index`, counted from 0 at the lowest, or -1 when too few are
// free. With mask 0b1011 and index 1, location 2 is passed over by marking it taken, and 4 is
// returned. The tests for a full mask keep `bit` below 32, so the shift stays defined.
int AttributeUsage::GetFreeUserAttribute(bool isOutput, int index) const {
    uint32_t mask = isOutput ? NextUsedInputAttributes : ThisUsedInputAttributes;
    if (mask == ~0u) {
        return -1;
    }
    for (;;) {
        int bit = std::countr_one(mask);
        if (index <= 0) {
            return bit;
        }
        mask |= 1u << bit;
        index--;
        if (mask == ~0u) {
            return -1;
        }
    }
}

int AttributeUsage::IndexedUserAttributeCount(ShaderStage stage, bool isOutput) const {
    // A passthrough geometry program's epilogue reads and writes the attributes it hands on by
    // their locations, on both sides.
    const uint32_t named = PreservedOutputAttributes |
                           (isOutput ? UsedOutputAttributes | FixedFuncOutputAttributes
                                     : UsedInputAttributes | FixedFuncInputAttributes);
    if ((named >> kFixedFuncUserAttributeBase) == 0) {
        return kFixedFuncUserAttributeBase;
    }
    // The per-patch attributes of the same side share the stage's interface with the array and the
    // built-ins, and the array stops short of the lowest location they take.
    const Kovrin::Common::OrderedSet<int32_t>& perPatch = isOutput ? PerPatchOutputs : PerPatchInputs;
    const int builtIns = isOutput ? OutputBuiltInComponents : InputBuiltInComponents;
    // Built-ins are counted in components and per-patch attributes in whole locations of four; the
    // division rounds down, so a partly filled location is not offered to the array.
    const int interfaceReach = (kInterfaceComponents - builtIns) / 4 - perPatch.Count();
    int reach = stage == ShaderStage::Fragment && !isOutput ? kFragmentIndexedReach
                                                            : std::min(kInterfaceIndexedReach, interfaceReach);
    for (int32_t index : perPatch) {
        reach = std::min(reach, GetPerPatchAttributeLocation(index));
    }
    // A highest named location of 20 has a bit width of 21, so element 20 exists even when `reach`
    // is smaller.
    return std::max(static_cast<int>(std::bit_width(named)), reach);
}

// An index without an entry in PerPatchLocations, or with no map set, is its own location.
int AttributeUsage::GetPerPatchAttributeLocation(int index) const {
    if (PerPatchLocations.has_value()) {
        if (const int32_t* location = PerPatchLocations->Find(index)) {
            return *location;
        }
    }
    return index;
}

// Maps fixed-function offsets to locations from 16 up, 16 bytes per location: 0x2E8 gives 16,
// 0x280 to 0x2BF give 17 to 20, and 0x300 to 0x39F give 21 to 30. For example, 0x2A0 gives 16 + 1
// + 2 = 19. Other offsets give -1.
int AttributeUsage::FixedFuncUserAttribute(int attributeOffset) {
    int index = -1;
    if (attributeOffset == 0x2E8) {
        index = 0;
    } else if (attributeOffset >= 0x280 && attributeOffset < 0x2C0) {
        index = 1 + ((attributeOffset - 0x280) >> 4);
    } else if (attributeOffset >= 0x300 && attributeOffset < 0x3A0) {
        index = 5 + ((attributeOffset - 0x300) >> 4);
    }
    return index < 0 ? -1 : kFixedFuncUserAttributeBase + index;
}

}  // namespace Kovrin::Graphics::Shader::Translation
