// Reserved bindings of vertex- and geometry-as-compute and transform feedback emulation, and the
// IO offset map.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceReservations.h"

#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;

// Runs the constructor once for each mix of the two flags and compares the bindings with a table
// row. The numbering is cumulative within a resource kind: with both flags set, the transform
// feedback buffers hold storage bindings 0 to 3, so VertexOutput, GeometryVb and GeometryIb move
// from 0, 1, 2 to 4, 5, 6 and the count becomes 7.
TEST(ResourceReservationsTest, ReservedBindings) {
    struct Row {
        bool Tfe, Vac;
        // A 0 in these columns is ambiguous: it is either the real binding 0 or a binding that the
        // row's flags don't reserve. The counts tell the two apart, as in the first row, where
        // Sbufs and Textures are 0.
        int VbInfo, VertexOutput, GeometryVb, GeometryIb, IbData, TrbData, VbDataBase, TfeBase;
        int Cbufs, Sbufs, Textures;
    };
    // Textures is 34 with the second flag because bindings 0 and 1 go to IbData and TrbData, and
    // 32 more follow from VbDataBase at 2.
    const Row rows[] = {
        {false, false, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {false, true, 1, 0, 1, 2, 0, 1, 2, 0, 2, 3, 34},
        {true, false, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 0},
        {true, true, 1, 4, 5, 6, 0, 1, 2, 0, 2, 7, 34},
    };
    for (const Row& r : rows) {
        ResourceReservations res(r.Tfe, r.Vac);
        // EXPECT failures don't stop the loop, so the trace is what ties a failure to its row.
        SCOPED_TRACE("tfe " + std::to_string(r.Tfe) + " vac " + std::to_string(r.Vac));
        EXPECT_EQ(res.VbInfoBinding, r.VbInfo);
        EXPECT_EQ(res.VertexOutputBinding, r.VertexOutput);
        EXPECT_EQ(res.GeometryVbOutputBinding, r.GeometryVb);
        EXPECT_EQ(res.GeometryIbOutputBinding, r.GeometryIb);
        EXPECT_EQ(res.IbDataBinding, r.IbData);
        EXPECT_EQ(res.TrbDataBinding, r.TrbData);
        EXPECT_EQ(res.VbDataBaseBinding, r.VbDataBase);
        EXPECT_EQ(res.TfeDataBaseBinding, r.TfeBase);
        EXPECT_EQ(res.ReservedCbufCount, r.Cbufs);
        EXPECT_EQ(res.ReservedSbufCount, r.Sbufs);
        EXPECT_EQ(res.ReservedTextureCount, r.Textures);
        EXPECT_EQ(res.ReservedImageCount, 0);
        // The constructor leaves the map empty; entries come only with FillIoOffsetMap, tested
        // below.
        EXPECT_TRUE(res.IoOffsetMap.Empty());
    }
}

// The map's entries of one storage kind as "Variable.location.component=offset", in map order.
std::vector<std::string> Entries(const ResourceReservations& res, StorageKind kind) {
    std::vector<std::string> entries;
    for (const auto& entry : res.IoOffsetMap) {
        // One map holds the entries of both storage kinds, so they have to be separated before
        // comparing.
        if (entry.Key.StorageKind != kind) continue;
        entries.push_back(GetName(entry.Key.IoVariable) + "." + std::to_string(entry.Key.Location) + "." +
                          std::to_string(entry.Key.Component) + "=" + std::to_string(entry.Value));
    }
    return entries;
}

TEST(ResourceReservationsTest, IoOffsetMapGivesEveryComponentAnOffset) {
    FakeGpuAccessor accessor;
    ResourceReservations res(false, true);
    // The mask 0b101 asks for clip distances 0 and 2, the last one for user attributes 1 and 3.
    // Position and PointSize get offsets without being asked for, and Bindless adds none: 4 + 1 +
    // 2 + 1 + 8 = 16.
    IoUsage usage{FeatureFlags::RtLayer | FeatureFlags::Bindless, 0b101, (1u << 1) | (1u << 3)};

    EXPECT_EQ(res.FillIoOffsetMap(accessor, StorageKind::Output, usage), 16);
    // Offsets are packed: the unused clip distance 1 leaves no hole, so component 2 follows at 6.
    const std::vector<std::string> expected = {
        "Position.0.0=0",    "Position.0.1=1",    "Position.0.2=2",    "Position.0.3=3",
        "PointSize.0.0=4",   "ClipDistance.0.0=5", "ClipDistance.0.2=6", "Layer.0.0=7",
        "UserDefined.1.0=8", "UserDefined.1.1=9", "UserDefined.1.2=10", "UserDefined.1.3=11",
        "UserDefined.3.0=12", "UserDefined.3.1=13", "UserDefined.3.2=14", "UserDefined.3.3=15",
    };
    EXPECT_EQ(Entries(res, StorageKind::Output), expected);

    // The inputs count again from 0, in their own entries.
    IoUsage inputs{FeatureFlags::ViewportIndex | FeatureFlags::ViewportMask, 0, 0x80000000u};
    // Bit 31 is the highest user attribute. The total is 4 + 1 + 1 + 1 + 4 = 11.
    EXPECT_EQ(res.FillIoOffsetMap(accessor, StorageKind::Input, inputs), 11);
    const std::vector<std::string> expectedInputs = {
        "Position.0.0=0",      "Position.0.1=1",      "Position.0.2=2",      "Position.0.3=3",
        "PointSize.0.0=4",     "ViewportIndex.0.0=5", "ViewportMask.0.0=6",  "UserDefined.31.0=7",
        "UserDefined.31.1=8",  "UserDefined.31.2=9",  "UserDefined.31.3=10",
    };
    EXPECT_EQ(Entries(res, StorageKind::Input), expectedInputs);

    int offset = -1;
    EXPECT_TRUE(res.TryGetIoOffset({StorageKind::Output, IoVariable::UserDefined, 3, 2}, offset));
    EXPECT_EQ(offset, 14);
    // Bit 1 of the clip distance mask was clear, so this component has no entry and the lookup
    // reports that instead of throwing.
    EXPECT_FALSE(res.TryGetIoOffset({StorageKind::Output, IoVariable::ClipDistance, 0, 1}, offset));

    // The same kind twice would give keys twice.
    EXPECT_THROW(res.FillIoOffsetMap(accessor, StorageKind::Output, IoUsage{}), ArgumentException);
}

TEST(ResourceReservationsTest, VectorOrArrayVariables) {
    EXPECT_TRUE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::ClipDistance));
    EXPECT_TRUE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::Position));
    // False although a user attribute has four components in the offset map, so this answer can't
    // be used to tell how many components a variable has.
    EXPECT_FALSE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::UserDefined));
    EXPECT_FALSE(ResourceReservations::IsVectorOrArrayVariable(IoVariable::PointSize));
}

TEST(IoDefinitionTest, IdentityHashAndText) {
    IoDefinition d{StorageKind::Input, IoVariable::UserDefined, 3, 0};
    EXPECT_EQ(d.ToString(), "Input.UserDefined.3.0");
    // Input gives the 1, UserDefined the 37 and the location the 3 in separate bytes: 1 + 9472 +
    // 196608 = 206081. Component 0 adds no bits.
    EXPECT_EQ(d.GetHashCode(), 1 | 37 << 8 | 3 << 16);
    // The parentheses around the braced value are needed, since the preprocessor would otherwise
    // split the macro's arguments at its commas.
    EXPECT_EQ(d, (IoDefinition{StorageKind::Input, IoVariable::UserDefined, 3, 0}));
    EXPECT_NE(d, (IoDefinition{StorageKind::Output, IoVariable::UserDefined, 3, 0}));
    EXPECT_NE(d, (IoDefinition{StorageKind::Input, IoVariable::UserDefined, 3, 1}));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Translation
