/*
 * Identifies one shader input or output by storage kind, variable, location and component, so that
 * it can serve as a key in hashed containers. Equality compares all four fields, GetHashCode packs
 * them into 32 bits, and Hash adapts that value to the standard hasher interface.
 */
#pragma once

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <string>

namespace Kovrin::Graphics::Shader::StructuredIr {

// One scalar (or vector, by location) input or output of a shader: a value with equality over
// all four fields.
struct IoDefinition {
    IntermediateRepresentation::StorageKind StorageKind = IntermediateRepresentation::StorageKind::None;
    IntermediateRepresentation::IoVariable IoVariable = IntermediateRepresentation::IoVariable::Invalid;
    // AddIoDefinition in StructuredProgram.cpp leaves this 0 for a variable that is not addressed
    // per location.
    std::int32_t Location = 0;
    std::int32_t Component = 0;

    friend bool operator==(const IoDefinition&, const IoDefinition&) = default;

    // StorageKind | IoVariable << 8 | Location << 16 | Component << 24.
    std::int32_t GetHashCode() const {
        // Location 3 adds 0x30000 and component 1 adds 0x1000000. Locations of 256 and up run into
        // the component bits, which only causes collisions, as equality still tells the keys
        // apart.
        return static_cast<std::int32_t>(StorageKind) | static_cast<std::int32_t>(IoVariable) << 8 |
               Location << 16 | Component << 24;
    }

    // "Input.UserDefined.3.0".
    std::string ToString() const {
        return IntermediateRepresentation::GetName(StorageKind) + "." + IntermediateRepresentation::GetName(IoVariable) +
               "." + std::to_string(Location) + "." + std::to_string(Component);
    }

    struct Hash {
        std::size_t operator()(const IoDefinition& definition) const noexcept {
            // Going through uint32_t keeps a negative hash from being sign-extended into the upper
            // half of a 64-bit size_t.
            return static_cast<std::uint32_t>(definition.GetHashCode());
        }
    };
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
