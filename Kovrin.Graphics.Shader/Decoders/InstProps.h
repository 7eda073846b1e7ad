#pragma once

#include "Kovrin.Common/EnumFlags.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Decoders {

// Which operand fields an instruction reads or writes and how the decoder and the translation
// driver treat it. Bits 7-9 are not flags but a 3-bit code telling where the predicate
// destination lies (`PdMask`); compare `props & PdMask` with one of Pd..VPd, never test them
// with HasFlag (SPd contains the bits of Pd and LPd).
enum class InstProps : uint16_t {
    None = 0,
    Rd = 0x1,        // writes Dest (bits 0-7)
    Rd2 = 0x2,       // also writes a second register (bits 28-35)
    Ra = 0x4,        // reads SrcA (bits 8-15)
    Rb = 0x8,        // reads SrcB (bits 20-27)
    Rb2 = 0x10,      // reads a register named in bits 0-7
    Ib = 0x20,       // operand B is an immediate
    Rc = 0x40,       // reads SrcC (bits 39-46)
    Pd = 0x80,       // predicate destination in bits 3-5
    LPd = 0x100,     // predicate destination in bits 48-50
    SPd = 0x180,     // predicate destination in bits 30-32
    TPd = 0x200,     // predicate destination in bits 51-53
    VPd = 0x280,     // predicate destination in bits 45-47
    PdMask = 0x380,  // the predicate-destination code
    Pdn = 0x400,     // predicate-setting comparison
    Ps = 0x800,      // reads the source predicate in bits 39-41 (inverted by bit 42)
    Tex = 0x1000,    // texture or surface access through a bound handle
    TexB = 0x2000,   // bindless texture or surface access
    Bra = 0x4000,    // ends a block
    NoPred = 0x8000, // the driver neither guards nor skips the op by its predicate
};

KOVRIN_ENUM_FLAGS(InstProps)

}  // namespace Kovrin::Graphics::Shader::Decoders
