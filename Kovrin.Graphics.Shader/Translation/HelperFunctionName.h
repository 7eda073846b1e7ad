/*
 * Gives each generated helper a distinct number, which HelperFunctionManager also builds its
 * lookup keys from, and a table that turns the number back into text.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Kovrin.Graphics.Shader/EnumNames.h"

namespace Kovrin::Graphics::Shader::Translation {

// The functions the translator generates for operations the target cannot express directly.
enum class HelperFunctionName : int32_t {
    Invalid = 0,
    ConvertDoubleToFloat = 1,
    ConvertFloatToDouble = 2,
    SharedAtomicMaxS32 = 3,
    SharedAtomicMinS32 = 4,
    // Values must stay below 65536, as the shared-memory keys hold the memory id from bit 16 up:
    // this one for memory 1 gives 5 | 0x10000 = 65541.
    SharedStore8 = 5,
    SharedStore16 = 6,
    Shuffle = 7,
    ShuffleDown = 8,
    ShuffleUp = 9,
    ShuffleXor = 10,
    TexelFetchScale = 11,
    TextureSizeUnscale = 12,
};

namespace Detail {
// The numbers are written out by hand, so a new or renumbered enumerator needs its row changed
// here too.
inline constexpr EnumName kHelperFunctionNames[] = {
    {0, "Invalid"},           {1, "ConvertDoubleToFloat"}, {2, "ConvertFloatToDouble"}, {3, "SharedAtomicMaxS32"},
    {4, "SharedAtomicMinS32"}, {5, "SharedStore8"},         {6, "SharedStore16"},        {7, "Shuffle"},
    {8, "ShuffleDown"},       {9, "ShuffleUp"},            {10, "ShuffleXor"},          {11, "TexelFetchScale"},
    {12, "TextureSizeUnscale"},
};
}  // namespace Detail

inline std::string GetName(HelperFunctionName value) {
    return EnumValueName(static_cast<uint32_t>(value), Detail::kHelperFunctionNames);
}

}  // namespace Kovrin::Graphics::Shader::Translation
