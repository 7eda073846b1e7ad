/*
 * Hands out fixed binding numbers by advancing the reserved counters: a counter's value before an
 * addition is the binding, and its value after the constructor is the first number left free. The
 * IO offset map is filled separately by FillIoOffsetMap, where a component's offset is the number
 * of entries added before it, so the order of the add calls is the vertex data layout.
 */
#include "Kovrin.Graphics.Shader/Translation/ResourceReservations.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <bit>

namespace Kovrin::Graphics::Shader::Translation {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;

namespace {

constexpr int kTransformFeedbackBufferCount = 4;
constexpr int kMaxVertexBuffers = 32;

}  // namespace

ResourceReservations::ResourceReservations(bool isTransformFeedbackEmulated, bool vertexAsCompute) {
    ReservedCbufCount = 1;  // the support buffer

    if (isTransformFeedbackEmulated) {
        TfeDataBaseBinding = ReservedSbufCount;
        ReservedSbufCount += kTransformFeedbackBufferCount;
    }

    if (vertexAsCompute) {
        VbInfoBinding = ReservedCbufCount++;

        // These follow the transform feedback buffers: 4, 5 and 6 with emulation on, 0, 1 and 2
        // without it.
        VertexOutputBinding = ReservedSbufCount++;
        GeometryVbOutputBinding = ReservedSbufCount++;
        GeometryIbOutputBinding = ReservedSbufCount++;

        IbDataBinding = ReservedTextureCount++;
        TrbDataBinding = ReservedTextureCount++;
        VbDataBaseBinding = ReservedTextureCount;
        ReservedTextureCount += kMaxVertexBuffers;
    }
}

// Each call counts from 0 again, and the storage kind in the key keeps input and output entries
// apart. A second call with the same kind throws at the first Position component.
int ResourceReservations::FillIoOffsetMap(IGpuAccessor&, StorageKind storageKind, const IoUsage& usage) {
    int count = 0;
    auto add = [&](IoVariable variable, int location, int component) {
        IoDefinition key{storageKind, variable, location, component};
        if (!IoOffsetMap.TryAdd(key, count)) {
            throw ArgumentException("An item with the same key has already been added. Key: " + key.ToString());
        }
        count++;
    };

    for (int c = 0; c < 4; c++) add(IoVariable::Position, 0, c);
    add(IoVariable::PointSize, 0, 0);
    // Clearing the lowest set bit each round visits only the set bits: mask 0b101 adds components
    // 0 and 2, at offsets 5 and 6.
    for (std::uint32_t mask = usage.ClipDistanceMask; mask != 0; mask &= mask - 1) {
        add(IoVariable::ClipDistance, 0, std::countr_zero(mask));
    }
    if (usage.UsesRtLayer()) add(IoVariable::Layer, 0, 0);
    if (usage.UsesViewportIndex()) add(IoVariable::ViewportIndex, 0, 0);
    if (usage.UsesViewportMask()) add(IoVariable::ViewportMask, 0, 0);
    for (std::uint32_t mask = usage.UserAttributeMask; mask != 0; mask &= mask - 1) {
        int location = std::countr_zero(mask);
        for (int c = 0; c < 4; c++) add(IoVariable::UserDefined, location, c);
    }
    return count;
}

}  // namespace Kovrin::Graphics::Shader::Translation
