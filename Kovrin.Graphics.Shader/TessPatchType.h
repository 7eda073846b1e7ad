#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader {

// Patch kind of tessellation evaluation.
enum class TessPatchType : std::int32_t {
    Isolines = 0,
    Triangles = 1,
    Quads = 2,
};

struct TessPatchTypeExtensions {
    // "isolines", "quads", else "triangles".
    static const char* get_Glsl(TessPatchType type) {
        switch (type) {
            case TessPatchType::Isolines: return "isolines";
            case TessPatchType::Quads: return "quads";
            default: return "triangles";
        }
    }
};

}  // namespace Kovrin::Graphics::Shader
