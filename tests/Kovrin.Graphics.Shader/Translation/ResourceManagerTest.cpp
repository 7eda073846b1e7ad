// The resource manager: the one binding counter, buffer, texture and image registration, names,
// descriptors, lookups and memories.

#include <gtest/gtest.h>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"

namespace Kovrin::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::TextureFlags;
using TF = TextureUsageFlags;

// Checks that guest resource accesses become host declarations with stable names, bindings and
// flags. Requests go through a ResourceManager made for one stage; it takes binding numbers from
// the counter in the fake accessor and files each resource in its Properties, and texture and
// image requests also in UsedTextures or UsedImages. A repeated request finds its entry by key and
// may merge type and usage into it instead of taking a new binding. Tests compare those tables,
// the descriptors built from them and the accessor's counter, which shows whether a refused
// request used anything up.
class ResourceManagerTest : public ::testing::Test {
protected:
    FakeGpuAccessor accessor;

    ResourceManager Make(ShaderStage stage = ShaderStage::Fragment) {
        return ResourceManager(stage, accessor, ResourceReservations(false, true));
    }

    // A texture read of handle `handle` by the emitters (no constant buffer slot).
    static SetBindingPair Sample(ResourceManager& rm, int handle, SamplerType type = SamplerType::Texture2D,
                                 int arrayLength = 1) {
        // The slot of -1 turns into the "tcb" part of the names, where a real slot such as 2 gives
        // "cb2".
        return rm.GetTextureOrImageBinding(Instruction::TextureSample, type, TextureFormat::Unknown, TextureFlags::None,
                                           -1, handle, arrayLength);
    }

    static const TextureDefinition& TextureAt(ResourceManager& rm, int binding) {
        // The table is keyed by set and binding; set 0 is enough here because the manager hands
        // out that set in these tests.
        return rm.Properties.Textures.At({0, binding});
    }
};

TEST_F(ResourceManagerTest, SupportBufferHoldsBindingZero) {
    ResourceManager rm = Make();
    // The constructor alone has registered the support buffer, so the first resource a test asks
    // for gets binding 1.
    ASSERT_EQ(rm.Properties.ConstantBuffers.Count(), 1);
    const StructuredIr::BufferDefinition& support = rm.Properties.ConstantBuffers.At(0);
    EXPECT_EQ(support.Name, "support_buffer");
    EXPECT_EQ(support.Layout, 0);
    EXPECT_EQ(support.Set, 0);
    EXPECT_EQ(support.Binding, 0);
    EXPECT_EQ(support.Type.Fields.size(), SupportBuffer::GetStructureType().Fields.size());
    EXPECT_EQ(rm.LocalMemoryKey, -1);
    EXPECT_EQ(rm.SharedMemoryKey, -1);

    // The support buffer is never listed, even when read.
    rm.MarkConstantBufferUsed(0);
    EXPECT_TRUE(rm.GetConstantBufferDescriptors().empty());
}

TEST_F(ResourceManagerTest, StagePrefixes) {
    const std::pair<ShaderStage, const char*> cases[] = {
        {ShaderStage::Compute, "cp"}, {ShaderStage::Vertex, "vp"},   {ShaderStage::TessellationControl, "tcp"},
        {ShaderStage::TessellationEvaluation, "tep"}, {ShaderStage::Geometry, "gp"}, {ShaderStage::Fragment, "fp"},
        {ShaderStage::Count, "invalid"}, {static_cast<ShaderStage>(200), "invalid"},
    };
    for (auto [stage, prefix] : cases) {
        EXPECT_EQ(ResourceManager::GetShaderStagePrefix(stage), prefix);
    }
    ResourceManager rm = Make(ShaderStage::TessellationEvaluation);
    // Slot 17 is the highest one accepted, and names print slots in decimal, unlike texture
    // handles, which are in hexadecimal.
    rm.GetConstantBufferBinding(17);
    EXPECT_EQ(rm.Properties.ConstantBuffers.At(1).Name, "tep_c17");
}

TEST_F(ResourceManagerTest, OneCounterInOrderOfFirstUseArraysTakeOneBindingPerElement) {
    ResourceManager rm = Make();
    EXPECT_EQ(rm.GetConstantBufferBinding(3), 1);
    EXPECT_EQ(rm.GetConstantBufferBinding(0), 2);
    EXPECT_EQ(Sample(rm, 0x1A), (SetBindingPair{0, 3}));
    // 32 elements take bindings 4 to 35, so the storage buffer after it gets 36 and the image 37.
    // Buffers, textures and images draw on the same counter.
    EXPECT_EQ(Sample(rm, 5, SamplerType::Texture2D, 32), (SetBindingPair{0, 4}));
    int binding = -1;
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0, 0x10, false, binding));
    EXPECT_EQ(binding, 36);
    EXPECT_EQ(rm.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D, TextureFormat::R32Float,
                                          TextureFlags::None, -1, 2, 1),
              (SetBindingPair{0, 37}));

    // Met again: the same bindings, the counter untouched.
    EXPECT_EQ(rm.GetConstantBufferBinding(3), 1);
    EXPECT_EQ(Sample(rm, 0x1A).Binding, 3);
    EXPECT_EQ(accessor.NextBinding, 38);

    const StructuredIr::BufferDefinition& c3 = rm.Properties.ConstantBuffers.At(1);
    EXPECT_EQ(c3.Name, "fp_c3");
    EXPECT_EQ(c3.Layout, 0);
    EXPECT_EQ(c3.Binding, 1);
    ASSERT_EQ(c3.Type.Fields.size(), 1u);
    EXPECT_EQ(c3.Type.Fields[0].Name, "data");
    EXPECT_EQ(c3.Type.Fields[0].Type, AggregateType::Array | AggregateType::Vector4 | AggregateType::FP32);
    // 4096 vectors of four 32-bit floats, 16 bytes each, make 64 KiB, the full size of a constant
    // buffer.
    EXPECT_EQ(c3.Type.Fields[0].ArrayLength, 4096);
    EXPECT_EQ(rm.Properties.ConstantBuffers.At(2).Name, "fp_c0");

    // A single 2D texture leaves its type out of the name, while an array spells it, as in t2d.
    // Handle 0x1A is printed in hexadecimal.
    EXPECT_EQ(TextureAt(rm, 3).Name, "fp_t_tcb_1A");
    EXPECT_EQ(TextureAt(rm, 4).Name, "fp_t2d_tcb_5");
    EXPECT_EQ(TextureAt(rm, 4).ArrayLength, 32);
}

TEST_F(ResourceManagerTest, ConstantBufferSlotOutsideRangeIsRefusedByName) {
    ResourceManager rm = Make();
    for (int slot : {-1, 18, 31}) {
        try {
            rm.GetConstantBufferBinding(slot);
            ADD_FAILURE() << "slot " << slot << " accepted";
        } catch (const IndexOutOfRangeException& e) {
            EXPECT_EQ(ErrorText(e), "IndexOutOfRangeException: Constant buffer slot " + std::to_string(slot) +
                                        " is outside 0 to 17.");
        }
    }
    // The slot is refused before anything is registered: the counter still stands just after the
    // support buffer, which remains the one entry.
    EXPECT_EQ(accessor.NextBinding, 1);
    EXPECT_EQ(rm.Properties.ConstantBuffers.Count(), 1);
}

TEST_F(ResourceManagerTest, SixteenStorageBuffersAndTheSeventeenthRefused) {
    ResourceManager rm = Make(ShaderStage::Compute);
    for (int i = 0; i < 16; i++) {
        int binding = -1;
        // Neighbouring keys differ by 8 in the word offset, and just the entry with i == 3 starts
        // out as written.
        ASSERT_TRUE(rm.TryGetStorageBufferBinding(1, 0x100 + 8 * i, i == 3, binding));
        EXPECT_EQ(binding, 1 + i);
        const StructuredIr::BufferDefinition& sb = rm.Properties.StorageBuffers.At(binding);
        EXPECT_EQ(sb.Name, "cp_s" + std::to_string(i));
        EXPECT_EQ(sb.Layout, 1);
        ASSERT_EQ(sb.Type.Fields.size(), 1u);
        EXPECT_EQ(sb.Type.Fields[0].Type, AggregateType::Array | AggregateType::U32);
        EXPECT_EQ(sb.Type.Fields[0].ArrayLength, 0);
    }

    int binding = -1;
    // A refusal clears the out parameter to 0, so the result, not the binding, must be checked: 0
    // is also the support buffer's binding.
    EXPECT_FALSE(rm.TryGetStorageBufferBinding(2, 0, true, binding));
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(rm.Properties.StorageBuffers.Count(), 16);
    EXPECT_EQ(accessor.NextBinding, 17);

    // A key seen before keeps its binding; a later write marks it, a later read does not unmark.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(1, 0x108, false, binding));
    EXPECT_EQ(binding, 2);
    // 0x108 is the key of i = 1, hence binding 2; it has been read so far and is now written.
    // 0x118 belongs to i = 3, already written, and is read next.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(1, 0x108, true, binding));
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(1, 0x118, false, binding));

    std::vector<BufferDescriptor> sbs = rm.GetStorageBufferDescriptors();
    ASSERT_EQ(sbs.size(), 16u);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(sbs[i].Set, 0);
        EXPECT_EQ(sbs[i].Binding, 1 + i);
        EXPECT_EQ(sbs[i].Slot, i);
        EXPECT_EQ(sbs[i].CbSlot, 1);
        EXPECT_EQ(sbs[i].CbOffset, 4 * (0x100 + 8 * i));  // bytes, the key's word offset times 4
        // Bit 0 marks a written buffer: i = 3 from its registration, i = 1 from the later write.
        EXPECT_EQ(sbs[i].Flags, (i == 1 || i == 3) ? 1u : 0u) << "slot " << i;
    }
}

TEST_F(ResourceManagerTest, StorageBufferKeyTruncatesSlotAndOffset) {
    ResourceManager rm = Make();
    int first = -1, second = -1;
    // Slot 0x105 loses its 0x100 and offset 0x12345 its 0x10000, which leaves 5 and 0x2345, the
    // second key exactly. The two requests then share one buffer.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0x105, 0x12345, false, first));
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0x5, 0x2345, false, second));
    EXPECT_EQ(first, second);
    std::vector<BufferDescriptor> sbs = rm.GetStorageBufferDescriptors();
    ASSERT_EQ(sbs.size(), 1u);
    EXPECT_EQ(sbs[0].CbSlot, 5);
    EXPECT_EQ(sbs[0].CbOffset, 4 * 0x2345);
}

// The descriptor gives the address's byte offset in 16 bits: a key whose word lies past the 64 KiB
// of a constant buffer gets no storage buffer, and takes no slot or binding.
TEST_F(ResourceManagerTest, StorageBufferAddressPastTheConstantBufferIsRefused) {
    ResourceManager rm = Make();
    int binding = -1;
    // 0x3FFE words are 0xFFF8 bytes, which still fits in 16 bits. 0x4000 words are 0x10000 bytes,
    // one more than 16 bits can hold, and would wrap to 0.
    ASSERT_TRUE(rm.TryGetStorageBufferBinding(0, 0x3FFE, false, binding));
    EXPECT_EQ(binding, 1);
    EXPECT_FALSE(rm.TryGetStorageBufferBinding(0, 0x4000, true, binding));
    EXPECT_EQ(binding, 0);
    // 0xFFFE fits the key's 16-bit offset unchanged, so the range check is what stops it: 4 *
    // 0xFFFE is 0x3FFF8.
    EXPECT_FALSE(rm.TryGetStorageBufferBinding(3, 0xFFFE, false, binding));
    EXPECT_EQ(accessor.NextBinding, 2);
    std::vector<BufferDescriptor> sbs = rm.GetStorageBufferDescriptors();
    ASSERT_EQ(sbs.size(), 1u);
    EXPECT_EQ(sbs[0].CbOffset, 0xFFF8);
    EXPECT_EQ(sbs[0].Flags, 0u);
}

TEST_F(ResourceManagerTest, ConstantBufferDescriptorsListOnlyBuffersMarkedUsed) {
    ResourceManager rm = Make();
    int b5 = rm.GetConstantBufferBinding(5);
    int b1 = rm.GetConstantBufferBinding(1);
    rm.GetConstantBufferBinding(9);  // taken, never read by the structured program
    rm.MarkConstantBufferUsed(b5);
    rm.MarkConstantBufferUsed(b1);

    std::vector<BufferDescriptor> cbs = rm.GetConstantBufferDescriptors();
    ASSERT_EQ(cbs.size(), 2u);
    // The list goes by slot, so slot 1 comes first although its binding, 2, was taken later and it
    // was marked last.
    EXPECT_EQ(cbs[0].Slot, 1);
    EXPECT_EQ(cbs[0].Binding, b1);
    EXPECT_EQ(cbs[1].Slot, 5);
    EXPECT_EQ(cbs[1].Binding, b5);
    EXPECT_EQ(cbs[1].CbSlot, 0);
    EXPECT_EQ(cbs[1].CbOffset, 0);
    EXPECT_EQ(cbs[1].Flags, 0u);

    int slot = -1;
    EXPECT_TRUE(rm.TryGetConstantBufferSlot(b5, slot));
    EXPECT_EQ(slot, 5);
    // Binding 0 is the support buffer, which has no guest slot; the failed lookup resets the out
    // parameter, so the 5 from before does not survive.
    EXPECT_FALSE(rm.TryGetConstantBufferSlot(0, slot));
    EXPECT_EQ(slot, 0);
}

TEST_F(ResourceManagerTest, SizeQueryThenSampleKeepsBindingAndBecomesAccurate) {
    ResourceManager rm = Make(ShaderStage::Fragment);
    SetBindingPair query = rm.GetTextureOrImageBinding(Instruction::TextureQuerySize, SamplerType::Texture2D,
                                                       TextureFormat::Unknown, TextureFlags::None, -1, 7, 1);
    // This is a reference into the table, so the checks on the query's state have to run before
    // the sample below updates the entry.
    const ResourceManager::TextureMeta& meta = rm.UsedTextures.begin()->Value;
    // The type given by a size query counts as provisional: the entry is left open for a later
    // sampling access to replace it.
    EXPECT_FALSE(meta.AccurateType);
    EXPECT_EQ(meta.UsageFlags, TF::NeedsScaleValue);
    EXPECT_EQ(TextureAt(rm, query.Binding).Flags, TF::NeedsScaleValue);

    SetBindingPair sample = Sample(rm, 7, SamplerType::Texture2D | SamplerType::Shadow);
    EXPECT_EQ(sample, query);
    ASSERT_EQ(rm.UsedTextures.Count(), 1);
    const ResourceManager::TextureMeta& merged = rm.UsedTextures.begin()->Value;
    EXPECT_TRUE(merged.AccurateType);
    EXPECT_EQ(merged.Type, SamplerType::Texture2D | SamplerType::Shadow);
    EXPECT_EQ(merged.UsageFlags, TF::NeedsScaleValue);
    // The definition takes the sampling access's type and the usage flags of both accesses.
    EXPECT_EQ(TextureAt(rm, query.Binding).Type, SamplerType::Texture2D | SamplerType::Shadow);
    EXPECT_EQ(TextureAt(rm, query.Binding).Flags, TF::NeedsScaleValue);

    // A later query does not replace a type learnt from a texel access.
    rm.GetTextureOrImageBinding(Instruction::TextureQuerySize, SamplerType::Texture3D, TextureFormat::Unknown,
                                TextureFlags::None, -1, 7, 1);
    EXPECT_EQ(rm.UsedTextures.begin()->Value.Type, SamplerType::Texture2D | SamplerType::Shadow);
    EXPECT_TRUE(rm.UsedTextures.begin()->Value.AccurateType);
}

TEST_F(ResourceManagerTest, SingleTexturesShareAnEntryWhateverTheirTypeArraysDoNot) {
    ResourceManager rm = Make();
    SetBindingPair as2d = Sample(rm, 4, SamplerType::Texture2D);
    SetBindingPair asShadow = Sample(rm, 4, SamplerType::Texture2D | SamplerType::Shadow);
    // The size query is accepted with a 3D type, whereas a sample with the same type throws below:
    // a query has no coordinates that must fit the declaration.
    SetBindingPair as3d = rm.GetTextureOrImageBinding(Instruction::TextureQuerySize, SamplerType::Texture3D,
                                                      TextureFormat::Unknown, TextureFlags::None, -1, 4, 1);
    EXPECT_EQ(as2d, asShadow);
    EXPECT_EQ(as2d, as3d);
    EXPECT_EQ(rm.UsedTextures.Count(), 1);
    // The key of a single texture holds no type, which is how the 2D, shadow and 3D requests meet
    // in one entry.
    EXPECT_EQ(rm.UsedTextures.begin()->Key.Type, SamplerType::None);
    // The size query does not change the declared type that the samples gave.
    EXPECT_EQ(TextureAt(rm, as2d.Binding).Type, SamplerType::Texture2D | SamplerType::Shadow);
    // A sample that reads another number or kind of coordinates has no declaration to fit.
    EXPECT_THROW(Sample(rm, 4, SamplerType::Texture3D), InvalidOperationException);
    EXPECT_THROW(Sample(rm, 4, SamplerType::Texture2D | SamplerType::Multisample), InvalidOperationException);

    SetBindingPair array = Sample(rm, 4, SamplerType::Texture2D | SamplerType::Array, 4);
    // The next number right after the single texture shows that the two refused samples took no
    // binding. Four elements then move the counter on to as2d.Binding + 5.
    EXPECT_EQ(array.Binding, as2d.Binding + 1);
    EXPECT_EQ(rm.UsedTextures.Count(), 2);
    EXPECT_EQ(accessor.NextBinding, as2d.Binding + 5);
    EXPECT_EQ(TextureAt(rm, array.Binding).Name, "fp_t2da_tcb_4");
    EXPECT_TRUE(rm.IsArrayOfTexturesOrImages(array.Binding, false));
    EXPECT_FALSE(rm.IsArrayOfTexturesOrImages(as2d.Binding, false));
    // The flag chooses which kind to search: the same binding asked for as an image finds no
    // array.
    EXPECT_FALSE(rm.IsArrayOfTexturesOrImages(array.Binding, true));
}

TEST_F(ResourceManagerTest, ImageFormatsMakeSeparateEntriesAndNames) {
    ResourceManager rm = Make();
    // Handle, type and slot agree in both requests, so the format must be part of an image's key.
    // The suffix in the name keeps the two declarations from clashing.
    SetBindingPair rgba = rm.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                      TextureFormat::R8G8B8A8Unorm, TextureFlags::None, -1, 0x2B, 1);
    SetBindingPair r32 = rm.GetTextureOrImageBinding(Instruction::ImageAtomic, SamplerType::Texture2D,
                                                     TextureFormat::R32Uint, TextureFlags::None, -1, 0x2B, 1);
    EXPECT_NE(rgba.Binding, r32.Binding);
    EXPECT_EQ(rm.UsedImages.Count(), 2);
    EXPECT_TRUE(rm.UsedTextures.Empty());
    EXPECT_EQ(rm.Properties.Images.At(rgba).Name, "fp_i_tcb_2B_rgba8");
    EXPECT_EQ(rm.Properties.Images.At(r32).Name, "fp_i_tcb_2B_r32ui");
    EXPECT_EQ(rm.Properties.Images.At(r32).Format, TextureFormat::R32Uint);

    // Images are not searched by the texture lookup.
    int cbufSlot = -1, handle = -1;
    EXPECT_FALSE(rm.TryGetCbufSlotAndHandleForTexture(rgba.Binding, cbufSlot, handle));
    // A failed lookup writes 0 to both outputs, and 0 can also be a real slot or handle, so
    // callers have to test the result.
    EXPECT_EQ(cbufSlot, 0);
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(rm.Properties.Textures.Empty());
}

TEST_F(ResourceManagerTest, TexturesTakeTheHostsSamplerFormat) {
    // The fake looks formats up by handle first and slot second. The entry must be in place before
    // the request, since the format goes into the key and replaces the R32Uint passed in.
    accessor.SamplerFormats[{3, -1}] = TextureFormat::R16G16Float;
    ResourceManager rm = Make();
    SetBindingPair b = rm.GetTextureOrImageBinding(Instruction::TextureSample, SamplerType::Texture2D,
                                                   TextureFormat::R32Uint, TextureFlags::None, -1, 3, 1);
    EXPECT_EQ(rm.UsedTextures.begin()->Key.Format, TextureFormat::R16G16Float);
    EXPECT_EQ(TextureAt(rm, b.Binding).Format, TextureFormat::R16G16Float);
    EXPECT_EQ(TextureAt(rm, b.Binding).Name, "fp_t_tcb_3");  // textures carry no format in their name
}

TEST_F(ResourceManagerTest, Names) {
    struct Case {
        Instruction Inst;
        SamplerType Type;
        TextureFormat Format;
        int CbufSlot;
        int Handle;
        int ArrayLength;
        bool Separate;
        const char* Name;
    };
    // A name joins stage prefix, kind, slot part and hexadecimal handle: handle 26 from slot 2
    // gives fp_t_cb2_1A. The kind is t for a texture, s for a separate request without a type and
    // i for an image. The type is spelled out just for arrays, so 8 cube maps give tcube. Images
    // add a format suffix, which is empty for Unknown and leaves the trailing underscore of
    // fp_i3d_tcb_0_.
    const Case cases[] = {
        {Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, -1, 26, 1, false, "fp_t_tcb_1A"},
        {Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown, 2, 26, 1, false, "fp_t_cb2_1A"},
        {Instruction::TextureSample, SamplerType::TextureCube, TextureFormat::Unknown, 3, 0xABC, 8, false,
         "fp_tcube_cb3_ABC"},
        {Instruction::TextureSample, SamplerType::None, TextureFormat::Unknown, -1, 26, 1, true, "fp_s_tcb_1A"},
        {Instruction::TextureSample, SamplerType::None, TextureFormat::Unknown, 4, 26, 1, true, "fp_s_cb4_1A"},
        {Instruction::ImageStore, SamplerType::Texture2D, TextureFormat::R8G8B8A8Unorm, -1, 26, 1, false,
         "fp_i_tcb_1A_rgba8"},
        {Instruction::ImageStore, SamplerType::Texture2D, TextureFormat::R32Float, 1, 26, 1, false,
         "fp_i_cb1_1A_r32f"},
        {Instruction::ImageLoad, SamplerType::Texture3D, TextureFormat::Unknown, -1, 0, 2, false, "fp_i3d_tcb_0_"},
        {Instruction::ImageLoad, SamplerType::Texture2D | SamplerType::Multisample, TextureFormat::R32Uint, -1, 9,
         1, false, "fp_i_tcb_9_r32ui"},
    };
    // One manager serves the whole table, so the rows must have distinct keys; a repeated key
    // would return an earlier row's entry with its name.
    ResourceManager rm = Make();
    for (const Case& c : cases) {
        SetBindingPair b = rm.GetTextureOrImageBinding(c.Inst, c.Type, c.Format, TextureFlags::None, c.CbufSlot,
                                                       c.Handle, c.ArrayLength, c.Separate);
        bool isImage = c.Inst != Instruction::TextureSample;
        const TextureDefinition& d = isImage ? rm.Properties.Images.At(b) : rm.Properties.Textures.At(b);
        EXPECT_EQ(d.Name, c.Name);
        EXPECT_EQ(d.ArrayLength, c.ArrayLength);
        EXPECT_EQ(d.Separate, c.Separate);
    }
}

TEST_F(ResourceManagerTest, UsageFlags) {
    struct Case {
        ShaderStage Stage;
        Instruction Inst;
        SamplerType Type;
        TextureFlags Flags;
        int ArrayLength;
        TextureUsageFlags Expected;
    };
    // A compute load of a 2D image needs just the scale value; a 3D type, an array length of 4 or
    // a store adds ResScaleUnsupported. For samples, IntCoords brings the scale value, and
    // ResScaleUnsupported comes on top in the geometry stage or when the type is None. A plain
    // sample and Lod get no flags.
    const Case cases[] = {
        {ShaderStage::Fragment, Instruction::ImageStore, SamplerType::Texture2D, TextureFlags::None, 1,
         TF::ResScaleUnsupported | TF::NeedsScaleValue | TF::ImageStore},
        {ShaderStage::Compute, Instruction::ImageLoad, SamplerType::Texture2D, TextureFlags::None, 1,
         TF::NeedsScaleValue},
        {ShaderStage::Compute, Instruction::ImageLoad, SamplerType::Texture2D, TextureFlags::Coherent, 1,
         TF::NeedsScaleValue | TF::ImageCoherent},
        {ShaderStage::Compute, Instruction::ImageLoad, SamplerType::Texture3D, TextureFlags::None, 1,
         TF::ResScaleUnsupported | TF::NeedsScaleValue},
        {ShaderStage::Compute, Instruction::ImageLoad, SamplerType::Texture2D, TextureFlags::None, 4,
         TF::ResScaleUnsupported | TF::NeedsScaleValue},
        {ShaderStage::Geometry, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 1,
         TF::ResScaleUnsupported | TF::NeedsScaleValue},
        {ShaderStage::Vertex, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::IntCoords, 1,
         TF::NeedsScaleValue},
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::None, TextureFlags::IntCoords, 1,
         TF::ResScaleUnsupported | TF::NeedsScaleValue},
        {ShaderStage::Fragment, Instruction::TextureSample, SamplerType::Texture2D, TextureFlags::None, 1, TF::None},
        {ShaderStage::Fragment, Instruction::Lod, SamplerType::Texture2D, TextureFlags::None, 1, TF::None},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh accessor and manager: handle 1 recurs, and the flags of repeated
        // accesses would accumulate in one entry.
        FakeGpuAccessor host;
        ResourceManager rm(c.Stage, host, ResourceReservations(false, false));
        SetBindingPair b = rm.GetTextureOrImageBinding(c.Inst, c.Type, TextureFormat::R32Float, c.Flags, -1, 1,
                                                       c.ArrayLength);
        bool isImage = c.Inst == Instruction::ImageLoad || c.Inst == Instruction::ImageStore;
        const TextureDefinition& d = isImage ? rm.Properties.Images.At(b) : rm.Properties.Textures.At(b);
        // `c` is a reference into `cases`, so the pointer difference is the row's index in a
        // failure message.
        EXPECT_EQ(d.Flags, c.Expected) << "case " << (&c - cases);
    }
}

// A store and a later load of one image: its definition keeps the store, so that the image is
// still declared writable (and coherent when either access was).
TEST_F(ResourceManagerTest, ImageDefinitionsKeepTheUsageOfEveryAccess) {
    ResourceManager rm = Make(ShaderStage::Compute);
    // ResScaleUnsupported, ImageStore and ImageCoherent come from this access alone. The load
    // after it contributes none of them, so overwriting the flags instead of merging would drop
    // all three.
    const SetBindingPair store = rm.GetTextureOrImageBinding(Instruction::ImageStore, SamplerType::Texture2D,
                                                             TextureFormat::Unknown, TextureFlags::Coherent, -1, 3);
    const SetBindingPair load = rm.GetTextureOrImageBinding(Instruction::ImageLoad, SamplerType::Texture2D,
                                                            TextureFormat::Unknown, TextureFlags::None, -1, 3);
    ASSERT_EQ(load, store);
    EXPECT_EQ(rm.Properties.Images.At(load).Flags,
              TF::ResScaleUnsupported | TF::NeedsScaleValue | TF::ImageStore | TF::ImageCoherent);
}

TEST_F(ResourceManagerTest, DescriptorsListSingleResourcesFirst) {
    ResourceManager rm = Make();
    // Bindings run on from the support buffer: the array of three takes 1 to 3, B takes 4 and C
    // takes 5.
    Sample(rm, 0xA, SamplerType::Texture2D, 3);  // A: an array
    Sample(rm, 0xB);                              // B
    accessor.SamplerFormats[{0xC, 2}] = TextureFormat::R8Unorm;
    rm.GetTextureOrImageBinding(Instruction::TextureQuerySize, SamplerType::TextureCube, TextureFormat::Unknown,
                                TextureFlags::None, 2, 0xC, 1, true);  // C

    std::vector<TextureDescriptor> all = ResourceManager::GetDescriptors(rm.UsedTextures, true);
    ASSERT_EQ(all.size(), 3u);
    // Single resources keep their order of registration and arrays follow, so A moves to the end
    // although its binding is the lowest.
    EXPECT_EQ(all[0].HandleIndex, 0xB);
    EXPECT_EQ(all[1].HandleIndex, 0xC);
    EXPECT_EQ(all[2].HandleIndex, 0xA);

    EXPECT_EQ(all[2].Binding, 1);
    EXPECT_EQ(all[2].ArrayLength, 3);
    EXPECT_EQ(all[2].CbufSlot, -1);
    EXPECT_EQ(all[0].Binding, 4);
    EXPECT_EQ(all[0].Type, SamplerType::Texture2D);
    const TextureDescriptor& c = all[1];
    EXPECT_EQ(c.Set, 0);
    EXPECT_EQ(c.Binding, 5);
    EXPECT_EQ(c.Type, SamplerType::TextureCube);
    EXPECT_EQ(c.Format, TextureFormat::R8Unorm);
    EXPECT_EQ(c.CbufSlot, 2);
    EXPECT_EQ(c.ArrayLength, 1);
    EXPECT_TRUE(c.Separate);
    EXPECT_EQ(c.Flags, TF::ResScaleUnsupported | TF::NeedsScaleValue);

    std::vector<TextureDescriptor> singles = ResourceManager::GetDescriptors(rm.UsedTextures, false);
    ASSERT_EQ(singles.size(), 2u);
    EXPECT_EQ(singles[0].HandleIndex, 0xB);
    EXPECT_EQ(singles[1].HandleIndex, 0xC);

    // Results are positions in the list: binding 5 is at 1, binding 1 at 2. Binding 2 lies inside
    // A's range of 1 to 3, but just first bindings are compared, so it gives -1.
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(all, 5), 1);
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(all, 1), 2);
    EXPECT_EQ(ResourceManager::FindDescriptorIndex(all, 2), -1);
    EXPECT_TRUE(ResourceManager::GetDescriptors(rm.UsedImages, true).empty());

    int cbufSlot = -1, handle = -1;
    EXPECT_TRUE(rm.TryGetCbufSlotAndHandleForTexture(5, cbufSlot, handle));
    EXPECT_EQ(cbufSlot, 2);
    EXPECT_EQ(handle, 0xC);
}

TEST_F(ResourceManagerTest, SizeQueryFlagsOnARegisteredTexture) {
    ResourceManager fragment = Make(ShaderStage::Fragment);
    SetBindingPair single = Sample(fragment, 1);
    SetBindingPair array = Sample(fragment, 2, SamplerType::Texture2D, 2);
    fragment.SetUsageFlagsForTextureQuery(single.Binding, SamplerType::Texture2D);
    fragment.SetUsageFlagsForTextureQuery(array.Binding, SamplerType::Texture2D);
    fragment.SetUsageFlagsForTextureQuery(99, SamplerType::Texture2D);  // no such texture: nothing happens
    std::vector<TextureDescriptor> d = ResourceManager::GetDescriptors(fragment.UsedTextures, true);
    ASSERT_EQ(d.size(), 2u);
    // Both textures are 2D in the fragment stage; the array length of 2 is what adds
    // ResScaleUnsupported to the second one.
    EXPECT_EQ(d[0].Flags, TF::NeedsScaleValue);
    EXPECT_EQ(d[1].Flags, TF::ResScaleUnsupported | TF::NeedsScaleValue);

    FakeGpuAccessor host;
    ResourceManager geometry(ShaderStage::Geometry, host, ResourceReservations(false, false));
    SetBindingPair g = Sample(geometry, 1);
    geometry.SetUsageFlagsForTextureQuery(g.Binding, SamplerType::Texture2D);
    EXPECT_EQ(geometry.UsedTextures.begin()->Value.UsageFlags, TF::ResScaleUnsupported | TF::NeedsScaleValue);
}

TEST_F(ResourceManagerTest, LocalAndSharedMemories) {
    // Sizes are in bytes and lengths in 32-bit words, rounded up: 10 bytes give 3 words and 258
    // give 65. A zero or negative size falls back to 32 words, so the declared array is not empty.
    const std::pair<int, int> localCases[] = {{0, 32}, {-5, 32}, {10, 3}, {258, 65}, {4096, 1024}};
    for (auto [size, words] : localCases) {
        ResourceManager rm = Make();
        rm.SetCurrentLocalMemory(size, true);
        ASSERT_EQ(rm.LocalMemoryKey, 0);
        const StructuredIr::MemoryDefinition& m = rm.Properties.LocalMemories.At(0);
        EXPECT_EQ(m.Name, "local_memory");
        EXPECT_EQ(m.Type, AggregateType::Array | AggregateType::U32);
        EXPECT_EQ(m.ArrayLength, words) << "size " << size;
    }

    ResourceManager unused = Make();
    // The second argument decides: with false, the size is ignored and the key stays -1.
    unused.SetCurrentLocalMemory(256, false);
    unused.SetCurrentSharedMemory(256, false);
    EXPECT_EQ(unused.LocalMemoryKey, -1);
    EXPECT_EQ(unused.SharedMemoryKey, -1);
    EXPECT_TRUE(unused.Properties.LocalMemories.Empty());

    ResourceManager compute = Make(ShaderStage::Compute);
    compute.SetCurrentSharedMemory(0, true);
    ASSERT_EQ(compute.SharedMemoryKey, 0);
    EXPECT_EQ(compute.Properties.SharedMemories.At(0).Name, "shared_memory");
    // A size of zero falls back to 1024 words for shared memory, not to the 32 used for local
    // memory. The two kinds have separate tables, so both can use key 0.
    EXPECT_EQ(compute.Properties.SharedMemories.At(0).ArrayLength, 1024);
    EXPECT_TRUE(compute.Properties.LocalMemories.Empty());
}

TEST_F(ResourceManagerTest, VertexAndGeometryAsComputeMemories) {
    ResourceReservations reservations(false, true);
    reservations.OutputWordsPerVertex = 13;

    ResourceManager vertex(ShaderStage::Vertex, accessor, reservations);
    vertex.SetVertexAsComputeLocalMemories(ShaderStage::Vertex, InputTopology::Points);
    // The call order sets the keys: the three vertex memories are added first, so the plain local
    // memory gets key 3.
    vertex.SetCurrentLocalMemory(16, true);
    EXPECT_EQ(vertex.VertexDataMemoryKey, 0);
    EXPECT_EQ(vertex.VertexIndexVrMemoryKey, 1);
    EXPECT_EQ(vertex.VertexIndexIrMemoryKey, 2);
    // No remap memory is added for a vertex shader and the key keeps its 0, which is also the key
    // of the vertex data. The stage, not the key, tells which memories exist.
    EXPECT_EQ(vertex.TopologyRemapMemoryKey, 0);
    EXPECT_EQ(vertex.LocalMemoryKey, 3);
    const auto& memories = vertex.Properties.LocalMemories;
    EXPECT_EQ(memories.At(0).Name, "local_vertex_data");
    EXPECT_EQ(memories.At(0).Type, AggregateType::Array | AggregateType::FP32);
    EXPECT_EQ(memories.At(0).ArrayLength, 13);
    EXPECT_EQ(memories.At(1).Name, "local_vertex_index_vr");
    EXPECT_EQ(memories.At(1).Type, AggregateType::U32);
    EXPECT_EQ(memories.At(1).ArrayLength, 1);
    EXPECT_EQ(memories.At(2).Name, "local_vertex_index_ir");
    EXPECT_EQ(memories.At(3).Name, "local_memory");

    ResourceManager geometry(ShaderStage::Geometry, accessor, reservations);
    // One memory takes key 0 first; remap, output vertex and output index follow at 1, 2 and 3.
    // Keys start again at 0 although the accessor is shared, because they belong to the manager's
    // own table.
    geometry.SetVertexAsComputeLocalMemories(ShaderStage::Geometry, InputTopology::TrianglesAdjacency);
    EXPECT_EQ(geometry.TopologyRemapMemoryKey, 1);
    EXPECT_EQ(geometry.GeometryOutputVertexMemoryKey, 2);
    EXPECT_EQ(geometry.GeometryOutputIndexMemoryKey, 3);
    EXPECT_EQ(geometry.VertexIndexVrMemoryKey, 0);
    EXPECT_EQ(geometry.Properties.LocalMemories.At(1).Name, "local_topology_remap");
    // A triangle with adjacency has six vertices, so the remap table has six entries.
    EXPECT_EQ(geometry.Properties.LocalMemories.At(1).ArrayLength, 6);
    EXPECT_EQ(geometry.Properties.LocalMemories.At(2).Name, "local_geometry_output_vertex");
    EXPECT_EQ(geometry.Properties.LocalMemories.At(3).Name, "local_geometry_output_index");

    ResourceManager other(ShaderStage::TessellationEvaluation, accessor, reservations);
    other.SetVertexAsComputeLocalMemories(ShaderStage::TessellationEvaluation, InputTopology::Points);
    // This stage gets a single memory at key 0, so the one added below takes key 1.
    EXPECT_EQ(other.Properties.LocalMemories.Count(), 1);

    EXPECT_EQ(other.AddMemoryDefinition("extra", AggregateType::FP32, 2), 1);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Translation
