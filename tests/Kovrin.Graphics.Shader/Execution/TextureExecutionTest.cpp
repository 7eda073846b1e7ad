// Guest compute programs of texture and surface instructions, translated whole, checked by spirv-val
// and run on the CPU Vulkan driver over textures and images that the test fills: each of the 64
// invocations loads its operands (coordinates, layers, levels, values) from a guest buffer, runs
// the instructions and stores the registers they wrote into a second guest buffer, which must hold
// what the instructions mean, computed here from the texture contents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using Id = InstEmitterId;

// Every mapping from invocation to texel below relies on this count: t % 8 and t / 8 visit each
// texel of an 8x8 image exactly once, and t % 4, t / 4 % 4 and t / 16 do the same for 4x4 texels
// in four layers or slices.
constexpr uint32_t kThreads = 64;  // the accessor's local size
// Program reads this special register into R0 and derives both buffer offsets from it, so each
// invocation must see its own value from 0 to 63 here.
constexpr int kSpecialThreadIdX = 33;
// CheckIn puts the descriptors of the two guest buffers into this constant buffer slot, at offsets
// 4 and 8, and Program reads them from the same offsets. A change to one side needs the same
// change to the other.
constexpr int kDescriptorSlot = 1;
// The two buffers lie 0x10000 bytes apart, while each takes 64 invocations of 8 words of 4 bytes,
// 2048 bytes in all, so they can't overlap.
constexpr uint64_t kOperandsAddress = 0x4'0000'0000ull;
constexpr uint64_t kResultsAddress = 0x4'0001'0000ull;
// Each invocation has eight operand words, loaded into R4-R11, and eight result words, stored
// from R20-R27; a result register that no instruction writes keeps `kUntouched`.
constexpr int kWords = 8;
// R0 to R3 below hold the thread number, the byte offset and the two buffer addresses. The cases
// mostly name R4 as source A and R8 as source B, so word 0 of an operand list is A0 and word 4 is
// B0.
constexpr int kFirstOperand = 4;
// R12 to R19 lie between the operands and the results. No operand load or preset touches them, so
// a body can use them as scratch, as the bindless cases do with R12.
constexpr int kFirstResult = 20;
// CheckIn pads a short list of expected words with this value, so an instruction that writes a
// register outside its write mask makes the case fail as surely as a wrong result does.
constexpr uint32_t kUntouched = 0x7E57AB1Eu;

// Copying the bytes keeps the exact bit pattern without breaking the aliasing rules, where a cast
// would convert the value. Bits(1.0f) is 0x3F800000.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A host that names each texture's type and format as the test's textures have them.
class TextureHost : public FakeGpuAccessor {
public:
    // One flag answers for all textures of the program, since the override ignores the handle and
    // slot it is asked about.
    bool Normalized = true;
    bool QueryTextureCoordNormalized(int, int) override { return Normalized; }
};

// The words of one invocation: up to eight.
using Words = std::vector<uint32_t>;

// The cases fill this aggregate by position, so the order of the fields is part of how they are
// written. A row that ends in "{}, true, 1" sets ExpectedImages, Normalized and Ulps. New fields
// belong at the end and need a default value.
struct TextureCase {
    // Check adds the target language to this text and puts it in the trace of each failure, so it
    // is how a failing row is found.
    const char* Name;
    // The instructions between the operand loads and the result stores.
    std::vector<uint64_t> Body;
    // Textures by handle, and storage images by handle.
    std::map<int, GuestTexture> Textures;
    // An image handle must differ from the texture handles of the same case, because CheckIn
    // records the types of both kinds in one map with the handle as key.
    std::map<int, GuestTexture> Images;
    // The operand words of invocation `thread` (R4 onwards, missing ones 0), and the result words it
    // must store (R20 onwards, missing ones `kUntouched`).
    std::function<Words(uint32_t thread)> Operands;
    // An empty list means that all eight result registers must keep their preset, which is what
    // the store cases ask for.
    std::function<Words(uint32_t thread)> Expected;
    // The bytes each storage image must hold after the dispatch (by handle); unlisted ones unchecked.
    std::map<int, std::vector<uint8_t>> ExpectedImages = {};
    // When false, the host reports that coordinates count texels, and the translated program has
    // to divide them by the size: 2.5 on a texture 8 texels wide means 0.3125.
    bool Normalized = true;
    // Result words may differ from the expected ones by this many units in the last place (the
    // driver's normalised-format conversions need not round correctly).
    uint32_t Ulps = 0;
    // The host's render scale of the program's first texture.
    float RenderScale = 1.0f;
    // The constant buffer slot that holds the handles of `Textures` and `Images` (-1: bound by handle).
    int HandleSlot = -1;
    // Whether the GLSL program runs too: the shadow lookups at a level on array and cube textures
    // need GL_EXT_texture_shadow_lod, which the installed glslangValidator does not know.
    bool Glsl = true;
};

// `c` run as SPIR-V only.
TextureCase SpirvOnly(TextureCase c) {
    // The case is a copy of the argument, so a row can be wrapped where it is written in an array
    // and the changed copy takes its place.
    c.Glsl = false;
    return c;
}

// Loads the operands, presets the result registers, runs `body` and stores the results.
std::vector<uint64_t> Program(const std::vector<uint64_t>& body) {
    // IscaddR shifts R0 left by 5 and adds zero, so invocation 3 gets offset 96. R2 then becomes
    // the address of its operands and R3 that of its results. The two 16-byte loads that follow
    // fill R4 to R7 and R8 to R11.
    std::vector<uint64_t> ops = {S2r(0, kSpecialThreadIdX),
                                 // R1 = 32 x: the invocation's byte offset in both buffers.
                                 Word(Id::IscaddR, At(0, 1) | At(8, 0) | At(20, RZ) | At(39, 5)),
                                 MovC(2, kDescriptorSlot, 4), MovC(3, kDescriptorSlot, 8),
                                 Word(Id::IaddR, At(0, 2) | At(8, 2) | At(20, 1)),
                                 Word(Id::IaddR, At(0, 3) | At(8, 3) | At(20, 1)),
                                 Ldg(kFirstOperand, 2, 0, B128), Ldg(kFirstOperand + 4, 2, 16, B128)};
    // The presets have to come before the body. After it, they would wipe out the results that the
    // case wants to check.
    for (int r = 0; r < kWords; r++) ops.push_back(Mov32i(kFirstResult + r, kUntouched));
    // The body may overwrite the operand registers, but it must leave R3 alone, because the stores
    // that follow still take the result address from it.
    ops.insert(ops.end(), body.begin(), body.end());
    // Both stores run whatever the body did, so a body without results still writes its eight
    // preset words, R20 to R23 at offset 0 and R24 to R27 at offset 16.
    ops.push_back(Stg(kFirstResult, 3, 0, B128));
    ops.push_back(Stg(kFirstResult + 4, 3, 16, B128));
    ops.push_back(Exit());
    return ops;
}

// Translates, validates and runs `c`, and compares every result word and storage image.
// Translates, validates and runs `c` for `language` (GLSL compiled by glslangValidator), and
// compares every result word and storage image.
void CheckIn(const TextureCase& c, Translation::TargetLanguage language) {
    // The host answers the translator's questions about types, formats and coordinates, so it has
    // to be filled completely before DecodeShader runs.
    TextureHost host;
    host.Normalized = c.Normalized;
    // The inner call is the function above, which lays out the instruction words. The qualified
    // name picks the function of the same name in the enclosing namespace, which turns them into
    // the code that the host serves.
    host.Code = Testing::Program(Program(c.Body));
    for (const auto& [handle, texture] : c.Textures) {
        // A texture is known by its handle together with the slot the handle comes from. The slot
        // is -1 for a bound texture, and 3 in the bindless cases.
        host.SamplerTypes[{handle, c.HandleSlot}] = texture.Type;
        host.SamplerFormats[{handle, c.HandleSlot}] = texture.Format;
    }
    for (const auto& [handle, image] : c.Images) {
        // Images share the type map with textures but have a format map of their own, as the
        // translator asks for a sampled format and an image format separately.
        host.SamplerTypes[{handle, c.HandleSlot}] = image.Type;
        host.ImageFormats[{handle, c.HandleSlot}] = image.Format;
    }
    const Translation::TranslationOptions options{language, Translation::HostApi::Vulkan,
                                                  Translation::TranslationFlags::Compute};
    // Declared outside the block below because its module, code and resource lists are used long
    // after the arena of the translation has gone. Nothing that is kept here may point into that
    // arena.
    ShaderProgram program;
    {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        program = Translation::Translator::DecodeShader(0, host, options)->Translate();
    }
    // The SPIR-V target yields a module directly. The GLSL target yields source text, which is
    // compiled into the same ModuleBytes field, so everything after this branch works alike for
    // both.
    if (language == Translation::TargetLanguage::Spirv) {
        ASSERT_TRUE(IsValidModule(program.ModuleBytes));
    } else {
        Glslang glslang;
        std::string messages;
        program.ModuleBytes = glslang.Compile(program.Code, ShaderStage::Compute, messages);
        // On a compile error the message carries the compiler's output and the whole generated
        // source, since the source exists nowhere else once the test ends.
        ASSERT_FALSE(program.ModuleBytes.empty()) << messages << "\n" << program.Code;
        ASSERT_TRUE(IsValidModule(program.ModuleBytes)) << program.Code;
    }

    // The buffer lists come from the translation result, so the job binds what the module declares
    // and not what the case believes it uses.
    ComputeJob job;
    job.Module = program.ModuleBytes;
    job.ConstantBuffers = program.Info.CBuffers;
    job.StorageBuffers = program.Info.SBuffers;
    // Starting from zeros gives each operand that a case leaves out the value 0. The loop below
    // then copies eight words or fewer to the start of each invocation's row, so invocation 2
    // starts at word 16.
    std::vector<uint32_t> operands(kThreads * kWords, 0);
    for (uint32_t x = 0; x < kThreads; x++) {
        // A list must not be longer than eight words: the copy checks no bound, so a ninth word
        // would land in the first operand of the next invocation, or past the end of the vector
        // for the last one.
        const Words words = c.Operands(x);
        std::copy(words.begin(), words.end(), operands.begin() + x * kWords);
    }
    // Index 0 holds the operands and index 1 the results, and the comparison further down depends
    // on that order. The results start as 0 and not as the preset, so a program that never reaches
    // its stores fails even where every register should be untouched.
    job.Memory = {{kOperandsAddress, operands}, {kResultsAddress, std::vector<uint32_t>(kThreads * kWords, 0)}};
    // The descriptors are made from the entries of Memory, so this must follow the assignment
    // above.
    job.SetDescriptor(kDescriptorSlot, 4, job.Memory[0]);
    job.SetDescriptor(kDescriptorSlot, 8, job.Memory[1]);
    // The support buffer is filled by words while the constant is a byte offset, hence the
    // division by 4. The scale goes in as the bits of a float, 1.0 unless the case sets another.
    job.SupportBufferWords[SupportBuffer::RenderScaleSecondElementOffset / 4] = Bits(c.RenderScale);
    // Maps an image handle to its position in job.Textures, so that the contents after the
    // dispatch can be found again. Sampled textures take positions in the same list, so the handle
    // alone would not do.
    std::map<int, int> imageIndex;
    // The assertions inside leave only this lambda, not CheckIn. That is why the test for a fatal
    // failure has to follow the two calls.
    auto bind = [&](const std::vector<TextureDescriptor>& reported, const std::map<int, GuestTexture>& textures,
                    bool image) {
        for (const TextureDescriptor& descriptor : reported) {
            // A resource that the module declares but the case does not list fails here. A case
            // with empty maps therefore also checks that its program binds nothing at all.
            const auto found = textures.find(descriptor.HandleIndex);
            ASSERT_NE(found, textures.end()) << "the module uses handle " << descriptor.HandleIndex;
            // This catches a bindless access that was resolved to a bound handle, or the reverse,
            // even when the handle number itself is right.
            ASSERT_EQ(descriptor.CbufSlot, c.HandleSlot) << "handle " << descriptor.HandleIndex;
            if (image) {
                // A module may leave the image format open, but if it names one it must be the
                // format of the image the test binds. The failure message gives the declared
                // format by name.
                ASSERT_TRUE(descriptor.Format == TextureFormat::Unknown || descriptor.Format == found->second.Format)
                    << "the module declares image " << descriptor.HandleIndex << " as "
                    << TextureFormatExtensions::Name(descriptor.Format);
                // The size before the push_back below is the index that this image is about to
                // get, so the entry has to be made first.
                imageIndex[descriptor.HandleIndex] = static_cast<int>(job.Textures.size());
            }
            // The descriptor is tied to the index that the next line fills. Swapping the two lines
            // would make the binding point one entry too far.
            job.BindTexture(descriptor, image, static_cast<int>(job.Textures.size()));
            job.Textures.push_back(found->second);
        }
    };
    bind(program.Info.Textures, c.Textures, false);
    bind(program.Info.Images, c.Images, true);
    // Without this return a failed binding would still be dispatched, with descriptors that have
    // no texture behind them.
    if (::testing::Test::HasFatalFailure()) return;
    std::string error;
    // The run updates the job in place: the result words are read from Memory[1] afterwards and
    // the image contents from Textures.
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;

    int mismatches = 0;
    // Once eight words have differed, no further invocation is looked at, which keeps a broken
    // instruction from printing hundreds of lines. The invocation under way is finished, so up to
    // 15 failures can appear.
    for (uint32_t x = 0; x < kThreads && mismatches < 8; x++) {
        Words expected = c.Expected(x);
        // The padding makes the comparison cover all eight registers in each case, not just the
        // ones the case lists.
        expected.resize(kWords, kUntouched);
        for (int w = 0; w < kWords; w++) {
            const uint32_t actual = job.Memory[1].Words[x * kWords + w];
            // Taking the smaller word from the larger avoids unsigned wrap-around. For two finite
            // floats of the same sign, the difference of their bits counts the representable steps
            // between them, which is the unit Ulps is given in. With Ulps at 0 the words must be
            // equal.
            const uint32_t distance = expected[w] > actual ? expected[w] - actual : actual - expected[w];
            if (distance > c.Ulps) {
                // The register number is printed before the stream switches to hexadecimal, so it
                // reads as R20 to R27 while the two values appear in hex.
                ADD_FAILURE() << "invocation " << x << ", R" << kFirstResult + w << std::hex << ": 0x" << actual
                              << " instead of 0x" << expected[w];
                mismatches++;
            }
        }
    }
    for (const auto& [handle, bytes] : c.ExpectedImages) {
        // The check comes first because the index operator on the next line would quietly insert 0
        // for a handle that was never bound, and then compare the wrong texture.
        ASSERT_TRUE(imageIndex.contains(handle)) << "image " << handle << " is not bound";
        // The whole image is compared, so a store that also changes a neighbouring texel fails
        // along with one that misses its own.
        EXPECT_EQ(job.Textures[imageIndex[handle]].Bytes, bytes) << "image " << handle;
    }
}

// An assertion that fails in CheckIn ends only the run for that language. The loop goes on, so one
// broken target doesn't hide the result of the other.
void Check(const TextureCase& c) {
    for (const auto language : {Translation::TargetLanguage::Spirv, Translation::TargetLanguage::Glsl}) {
        // Skipping happens here, before the trace is set, so a case marked as SPIR-V only leaves
        // no sign of a GLSL run.
        if (language == Translation::TargetLanguage::Glsl && !c.Glsl) continue;
        SCOPED_TRACE(std::string(c.Name) + (language == Translation::TargetLanguage::Spirv ? " (SPIR-V)" : " (GLSL)"));
        CheckIn(c, language);
    }
}

// Texture contents in which every component of every texel, level and layer differs: integer words,
// floats that are exact in single and half precision, or bytes.
GuestTexture IntegerTexels(GuestTexture texture, uint32_t seed) {
    // TotalBytes covers all levels and layers, so the loop numbers the words through the whole
    // texture and the texels of different levels differ as well.
    texture.Bytes.resize(texture.TotalBytes());
    for (size_t i = 0; i < texture.Bytes.size() / 4; i++) {
        // The factor of i is odd, so no two words of a texture are equal modulo 2^32. With seed 1
        // the first two words are 0x01000193 and 0x9F377B44. A read of the wrong texel, component,
        // level or layer therefore can't give the expected value by chance.
        const uint32_t word = seed * 0x01000193u + static_cast<uint32_t>(i) * 0x9E3779B1u;
        std::memcpy(&texture.Bytes[4 * i], &word, 4);
    }
    return texture;
}
// Values rise in steps of 0.25 from seed * 256, so textures of different seeds stay apart up to
// 1024 words. Half precision holds such steps only below 512, and the cases with half-precision
// results use seed 0, where an 8x8 image of four components runs from 0 to 63.75.
GuestTexture FloatTexels(GuestTexture texture, uint32_t seed) {
    texture.Bytes.resize(texture.TotalBytes());
    for (size_t i = 0; i < texture.Bytes.size() / 4; i++) {
        const float value = static_cast<float>(seed) * 256.0f + static_cast<float>(i) * 0.25f;
        std::memcpy(&texture.Bytes[4 * i], &value, 4);
    }
    return texture;
}
// Because 37 is odd, the byte pattern repeats only after 256 bytes, exactly the size of an 8x8
// image with four bytes per texel. About half of the values have their top bit set, which the
// sign-extension cases need.
GuestTexture ByteTexels(GuestTexture texture, uint32_t seed) {
    texture.Bytes.resize(texture.TotalBytes());
    for (size_t i = 0; i < texture.Bytes.size(); i++) texture.Bytes[i] = static_cast<uint8_t>(i * 37 + seed * 11);
    return texture;
}

// Component `c` of a texel of a texture of 32-bit components, or of byte components.
uint32_t Word32(const GuestTexture& t, uint32_t level, uint32_t layer, uint32_t x, uint32_t y, uint32_t z, int c) {
    // The component index counts words, so it must stay below TexelBytes() / 4. Nothing checks it,
    // and a larger one would read from the next texel.
    uint32_t word;
    std::memcpy(&word, &t.Bytes[t.TexelOffset(level, layer, x, y, z) + 4 * c], 4);
    return word;
}
// Here the index counts bytes and not components: for a texel of one 16-bit value, 0 gives the low
// byte and 1 the high byte.
uint8_t Byte(const GuestTexture& t, uint32_t level, uint32_t layer, uint32_t x, uint32_t y, uint32_t z, int c) {
    return t.Bytes[t.TexelOffset(level, layer, x, y, z) + c];
}
// The components of a texel of 32-bit components.
Words Texel(const GuestTexture& t, uint32_t level, uint32_t layer, uint32_t x, uint32_t y = 0, uint32_t z = 0) {
    // The length of the list follows the format: four words for RGBA32, two for RG32 and one for
    // R32. Formats with texels under four bytes give an empty list and are read with Byte.
    Words texel;
    for (int c = 0; c < static_cast<int>(t.TexelBytes() / 4); c++) texel.push_back(Word32(t, level, layer, x, y, z, c));
    return texel;
}
// The floats an RGBA8 unorm texel of level 0 reads as.
Words UnormTexel(const GuestTexture& t, uint32_t x, uint32_t y) {
    // An 8-bit unorm value is the byte divided by 255, so 255 gives 1.0 and 51 gives 0.2. The
    // driver may round the last bit otherwise, so the cases that use this allow a difference of 1.
    Words texel;
    for (int c = 0; c < 4; c++) texel.push_back(Bits(Byte(t, 0, 0, x, y, 0, c) / 255.0f));
    return texel;
}
// The components of `texel` that `mask` selects, in order.
Words Select(const Words& texel, int mask) {
    // Selected components are packed without gaps: mask 0b1010 on (a, b, c, d) gives (b, d), just
    // as an instruction fills consecutive registers. A mask may only select components the texel
    // has, because the index is not checked.
    Words picked;
    for (int c = 0; c < 4; c++) {
        if ((mask & (1 << c)) != 0) picked.push_back(texel[c]);
    }
    return picked;
}

// The coordinate of the centre of texel `i` of `size`, normalised.
uint32_t Centre(uint32_t i, uint32_t size) { return Bits((static_cast<float>(i) + 0.5f) / static_cast<float>(size)); }
// Each level halves the size, rounding down and stopping at 1. From 8 the levels are 8, 4, 2, 1,
// and any further level is still 1.
uint32_t Level(uint32_t size, uint32_t level) { return std::max<uint32_t>(1, size >> level); }

// Half-precision bits of a float that half precision holds exactly (zero or normal).
uint16_t Half(float value) {
    // Zero has an all-zero exponent, which the conversion of the bias below would turn into a
    // meaningless number, so it is answered first.
    if (value == 0.0f) return 0;
    const uint32_t bits = Bits(value);
    // The exponent bias changes from 127 to 15. This holds only for values in the normal range of
    // half precision, because nothing here clamps or rounds.
    const uint32_t exponent = ((bits >> 23) & 0xFF) - 127 + 15;
    // Sign, five exponent bits and the top ten mantissa bits are put together. The 13 mantissa
    // bits that drop out must be zero for the result to be exact. 1.0 gives 0x3C00 and 1.25 gives
    // 0x3D00.
    return static_cast<uint16_t>(((bits >> 16) & 0x8000) | exponent << 10 | ((bits >> 13) & 0x3FF));
}
uint32_t PackedHalves(uint32_t low, uint32_t high) {
    // The arguments are float bits as Texel returns them, so they are turned back into floats
    // first. The bits of 1.0 and 1.25 give 0x3D003C00, with the first value in the low half.
    float a, b;
    std::memcpy(&a, &low, 4);
    std::memcpy(&b, &high, 4);
    return Half(a) | static_cast<uint32_t>(Half(b)) << 16;
}

// A 2D texture of 8x8 texels and three levels, and the thread's texel of `level`.
struct Grid {
    uint32_t X, Y;
    Grid(uint32_t thread, uint32_t width, uint32_t height) : X(thread % width), Y(thread / width % height) {}
};

// The arguments after the height are depth, layers and levels, in that order. A plain 2D image has
// one of each unless the caller asks for more levels.
GuestTexture Image2D(TextureFormat format, uint32_t width, uint32_t height, uint32_t levels = 1) {
    return GuestTexture::Image(SamplerType::Texture2D, format, width, height, 1, 1, levels);
}
// The array flag is what makes the layer count meaningful to the host. The same four layers
// without it would describe another kind of texture.
GuestTexture Array2D(TextureFormat format, uint32_t width, uint32_t height, uint32_t layers) {
    return GuestTexture::Image(SamplerType::Texture2D | SamplerType::Array, format, width, height, 1, layers);
}
GuestTexture Image3D(TextureFormat format, uint32_t width, uint32_t height, uint32_t depth) {
    return GuestTexture::Image(SamplerType::Texture3D, format, width, height, depth);
}

// Integer texels let a fetch be compared bit for bit, with no float conversion that could change
// or hide a pattern.
constexpr auto U4 = TextureFormat::R32G32B32A32Uint;
constexpr auto F4 = TextureFormat::R32G32B32A32Float;
// An even number is the plain dimension and the next odd one the same dimension with layers: 2 and
// 3 for 2D, 4 and 5 for 3D.
constexpr int D1 = 0, D2 = 2, D2Array = 3, D3 = 4, D3Array = 5, DCube = 6;  // texture dimensions
constexpr int R = kFirstResult;

// Fetches address texels by whole numbers, so these cases need neither filtering nor normalised
// coordinates, and each checks where an instruction form looks for its coordinates, level, layer
// or offsets.
TEST(TextureExecution, FetchesReadTheAddressedTexel) {
    FW_REQUIRE_VULKAN();
    // The three levels are 8x8, 4x4 and 2x2. The lambdas below hold these textures by reference,
    // so the textures must live until the last Check has returned.
    const GuestTexture leveled = IntegerTexels(Image2D(U4, 8, 8, 3), 1);
    // Four layers of 4x4 make 64 texels, so every invocation reads a different one and a swap of
    // the layer with x or y shows up.
    const GuestTexture layered = IntegerTexels(Array2D(U4, 4, 4, 4), 2);
    const GuestTexture volume = IntegerTexels(Image3D(U4, 4, 4, 4), 3);
    // One texel per invocation. The cases read it backwards or with the index xor 21, so that a
    // program which uses the thread number itself as the index fails.
    const GuestTexture buffer = IntegerTexels(GuestTexture::TexelBuffer(U4, 64), 4);
    // Each row gives the name, the instructions, the textures, the images, the operands and the
    // expected results. Where the level varies, thread t takes level t % 3 and wraps its position
    // to that level's size: thread 10 reads level 1, size 4, at (3, 1).
    const TextureCase cases[] = {
        {"2D at level 0: x, y from A",
         {Tld({.Dest = R, .SrcA = 4, .Dim = D2})},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{t % 8, t / 8}; },
         [&](uint32_t t) { return Texel(leveled, 0, 0, t % 8, t / 8); }},
        {"2D at the level in B",
         {Tld({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, true)},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{t / 3 % Level(8, t % 3), t / 7 % Level(8, t % 3), 0, 0, t % 3}; },
         [&](uint32_t t) { return Texel(leveled, t % 3, 0, t / 3 % Level(8, t % 3), t / 7 % Level(8, t % 3)); }},
        {"2D array: the layer before the coordinates",
         {Tld({.Dest = R, .SrcA = 4, .Dim = D2Array})},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, t % 4, t / 4 % 4}; },
         [&](uint32_t t) { return Texel(layered, 0, t / 16, t % 4, t / 4 % 4); }},
        {"3D",
         {Tld({.Dest = R, .SrcA = 4, .Dim = D3})},
         {{1, volume}},
         {},
         [](uint32_t t) { return Words{t % 4, t / 4 % 4, t / 16}; },
         [&](uint32_t t) { return Texel(volume, 0, 0, t % 4, t / 4 % 4, t / 16); }},
        {"a 1D fetch of a buffer",
         {Tld({.Dest = R, .SrcA = 4, .Dim = D1})},
         {{1, buffer}},
         {},
         [](uint32_t t) { return Words{63 - t}; },
         [&](uint32_t t) { return Texel(buffer, 0, 0, 63 - t); }},
        {"offsets from a register move the texel",
         {Tld({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, false, false, true)},
         {{1, leveled}},
         {},
         [](uint32_t t) {
             // The offsets run from -2 to 2 in x and from -1 to 1 in y. The base starts at 2, so
             // the sum stays within 0 to 7 and no access leaves the texture. Thread 0 names (2,
             // 2), moves by (-2, -1) and must read (0, 1).
             return Words{2 + t % 4, 2 + t / 4 % 4, 0, 0, Packed({int(t % 5) - 2, int(t / 5 % 3) - 1}, 4, 4)};
         },
         [&](uint32_t t) { return Texel(leveled, 0, 0, 2 + t % 4 + t % 5 - 2, 2 + t / 4 % 4 + t / 5 % 3 - 1); }},
        {"a write mask of y and w fills two registers",
         {Tld({.Dest = R, .SrcA = 4, .Dim = D2, .WMask = 0b1010})},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{t % 8, t / 8}; },
         [&](uint32_t t) { return Select(Texel(leveled, 0, 0, t % 8, t / 8), 0b1010); }},
        {"compact 2D at level 0: x from A, y from B; z and w into Dest2",
         {Texs(Id::Tlds, R, R + 4, 4, 8, 2, 4)},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{t % 8, 0, 0, 0, t / 8}; },
         [&](uint32_t t) {
             // With two destinations, x and y go to the first and the register after it, and z and
             // w to the second. The second starts at R24, so R22 and R23 must keep their preset.
             const Words texel = Texel(leveled, 0, 0, t % 8, t / 8);
             return Words{texel[0], texel[1], kUntouched, kUntouched, texel[2], texel[3]};
         }},
        {"compact 2D at the level in B, x and w",
         {Texs(Id::Tlds, R, RZ, 4, 8, 5, 5)},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{t / 3 % Level(8, t % 3), t / 7 % Level(8, t % 3), 0, 0, t % 3}; },
         [&](uint32_t t) {
             // The compact form has no free write mask. The last argument picks one of a few
             // combinations, and with RZ as second destination this one stands for x and w, which
             // arrive in R20 and R21.
             return Select(Texel(leveled, t % 3, 0, t / 3 % Level(8, t % 3), t / 7 % Level(8, t % 3)), 0b1001);
         }},
        {"compact 2D array: coordinates from B, the layer from A",
         {Texs(Id::Tlds, R, R + 2, 4, 8, 8, 4)},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, 0, 0, 0, t % 4, t / 4 % 4}; },
         [&](uint32_t t) { return Texel(layered, 0, t / 16, t % 4, t / 4 % 4); }},
        {"compact 3D",
         {Texs(Id::Tlds, R, R + 2, 4, 8, 7, 4)},
         {{1, volume}},
         {},
         [](uint32_t t) { return Words{t % 4, t / 4 % 4, 0, 0, t / 16}; },
         [&](uint32_t t) { return Texel(volume, 0, 0, t % 4, t / 4 % 4, t / 16); }},
        {"compact 2D at the level in B0 with offsets in B1",
         {Texs(Id::Tlds, R, R + 2, 4, 8, 12, 4)},
         {{1, leveled}},
         {},
         [](uint32_t t) {
             // The level alternates between 0 and 1. The base of 1 or 2 with an offset from -1 to
             // 1 gives 0 to 3, which also fits level 1 with its 4x4 texels.
             return Words{1 + t % 2, 1 + t / 2 % 2, 0, 0, t % 2, Packed({int(t % 3) - 1, int(t / 3 % 3) - 1}, 4, 4)};
         },
         [&](uint32_t t) { return Texel(leveled, t % 2, 0, 1 + t % 2 + t % 3 - 1, 1 + t / 2 % 2 + t / 3 % 3 - 1); }},
        {"compact buffer fetch",
         {Texs(Id::Tlds, R, R + 2, 4, 8, 0, 4)},
         {{1, buffer}},
         {},
         [](uint32_t t) { return Words{t ^ 21}; },
         [&](uint32_t t) { return Texel(buffer, 0, 0, t ^ 21); }},
    };
    for (const TextureCase& c : cases) Check(c);
}

// The fetch instructions are the same as before. What changes is the format of the texture, which
// decides how the stored bytes become register values.
TEST(TextureExecution, FetchesConvertTheTextureFormat) {
    FW_REQUIRE_VULKAN();
    const GuestTexture unorm = ByteTexels(Image2D(TextureFormat::R8G8B8A8Unorm, 8, 8), 5);
    // Two signed 16-bit components per texel let one case check the sign extension and the values
    // given for the components that the format lacks.
    const GuestTexture halves = ByteTexels(Image2D(TextureFormat::R16G16Sint, 8, 8), 6);
    // Seed 0 keeps the values small enough for half precision to hold exactly, so the packed
    // results can be compared without a tolerance.
    const GuestTexture small = FloatTexels(Image2D(F4, 8, 8), 0);
    const TextureCase cases[] = {
        {"RGBA8 unorm reads as floats",
         {Tld({.Dest = R, .SrcA = 4, .Dim = D2})},
         {{1, unorm}},
         {},
         [](uint32_t t) { return Words{t % 8, t / 8}; },
         [&](uint32_t t) { return UnormTexel(unorm, t % 8, t / 8); },
         {},
         true,
         1},
        {"RG16 signed integers extend their sign; blue is 0 and alpha 1",
         {Tld({.Dest = R, .SrcA = 4, .Dim = D2})},
         {{1, halves}},
         {},
         [](uint32_t t) { return Words{t % 8, t / 8}; },
         [&](uint32_t t) {
             // The raw bytes are read as two signed halves. The first texel holds the bytes 66,
             // 103, 140 and 177, so red is 0x6742 and green 0xB18C.
             int16_t rg[2];
             std::memcpy(rg, &halves.Bytes[halves.TexelOffset(0, 0, t % 8, t / 8)], 4);
             // Widening through int32_t repeats the sign bit: green 0xB18C must arrive as
             // 0xFFFFB18C. The missing alpha is the integer 1 here, not the bits of 1.0, because
             // the format is an integer one.
             return Words{static_cast<uint32_t>(int32_t{rg[0]}), static_cast<uint32_t>(int32_t{rg[1]}), 0, 1};
         }},
        {"half-precision compact results pack two components per register",
         {Texs(Id::TldsF16, R, R + 4, 4, 8, 2, 4)},
         {{1, small}},
         {},
         [](uint32_t t) { return Words{t % 8, 0, 0, 0, t / 8}; },
         [&](uint32_t t) {
             const Words texel = Texel(small, 0, 0, t % 8, t / 8);
             // Two halves share a register, so each destination takes one register and not two.
             // The second one starts at R24, which leaves R21 to R23 with their preset.
             return Words{PackedHalves(texel[0], texel[1]), kUntouched, kUntouched, kUntouched,
                          PackedHalves(texel[2], texel[3])};
         }},
    };
    for (const TextureCase& c : cases) Check(c);
}

// The direction towards the centre of texel (i, j) of cube face `face` (+x, -x, +y, -y, +z, -z) of
// faces `size` texels wide.
Words CubeDirection(uint32_t face, uint32_t i, uint32_t j, uint32_t size) {
    // The position in the face is mapped from texel numbers to the range -1 to 1. For faces 2
    // texels wide the centres lie at -0.5 and 0.5.
    const float sc = 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(size) - 1.0f;
    const float tc = 2.0f * (static_cast<float>(j) + 0.5f) / static_cast<float>(size) - 1.0f;
    // One axis is 1 or -1 and picks the face, since no other part of the vector can be larger. The
    // signs of the other two undo the orientation that the cube map rules give that face. The
    // vector need not have unit length.
    const float directions[6][3] = {{1, -tc, -sc}, {-1, -tc, sc}, {sc, 1, tc}, {sc, -1, -tc}, {sc, -tc, 1}, {-sc, -tc, -1}};
    return {Bits(directions[face][0]), Bits(directions[face][1]), Bits(directions[face][2])};
}

// Result words: `a`, then those of `b` from word `at` on (the registers between untouched).
Words Join(Words a, const Words& b, size_t at) {
    // The gap is filled with the preset so that the registers between two destinations are checked
    // too. When a case uses this to build operands, the gap holds that value and not 0.
    a.resize(std::max(a.size(), at), kUntouched);
    // Inserting moves everything behind the position, so `a` should have no more than `at` words.
    // A longer one would have its tail pushed behind `b`.
    a.insert(a.begin() + static_cast<std::ptrdiff_t>(at), b.begin(), b.end());
    return a;
}

// These samples aim at texel centres, so the result is one exact texel and can be compared bit for
// bit although it goes through a sampler.
TEST(TextureExecution, SamplesAtTexelCentresReadThatTexel) {
    FW_REQUIRE_VULKAN();
    const GuestTexture leveled = FloatTexels(Image2D(F4, 8, 8, 3), 1);
    const GuestTexture layered = FloatTexels(Array2D(F4, 4, 4, 4), 2);
    const GuestTexture volume = FloatTexels(Image3D(F4, 4, 4, 4), 3);
    // The faces are layers 0 to 5 of the texture, 2x2 texels at level 0 and a single texel at
    // level 1.
    const GuestTexture cube = FloatTexels(GuestTexture::Image(SamplerType::TextureCube, F4, 2, 2, 1, 6, 2), 4);
    const GuestTexture integers = IntegerTexels(Image2D(U4, 8, 8), 5);
    // An image one texel high stands for the 1D texture of the compact form with one coordinate.
    const GuestTexture row = FloatTexels(Image2D(F4, 16, 1), 6);
    const GuestTexture small = FloatTexels(Image2D(F4, 8, 8), 0);
    // Thread t samples texel (t mod 8, t / 8) of level 0, or a texel of level t mod 3.
    auto centres = [](uint32_t t) { return Words{Centre(t % 8, 8), Centre(t / 8, 8)}; };
    auto level0 = [&](uint32_t t) { return Texel(leveled, 0, 0, t % 8, t / 8); };
    // Dividing by 3 and, for y, by 7 before wrapping keeps the position from moving in step with
    // the level, which is t % 3. Thread 10 samples level 1 at (3, 1).
    auto levelX = [](uint32_t t) { return t / 3 % Level(8, t % 3); };
    auto levelY = [](uint32_t t) { return t / 7 % Level(8, t % 3); };
    auto atLevel = [&](uint32_t t) { return Texel(leveled, t % 3, 0, levelX(t), levelY(t)); };
    // The centre depends on the size of the chosen level, not on that of level 0. The level goes
    // into B0 as a float, as samples take it, where fetches take an integer.
    auto levelCentres = [&](uint32_t t) {
        return Words{Centre(levelX(t), Level(8, t % 3)), Centre(levelY(t), Level(8, t % 3)), 0, 0,
                     Bits(static_cast<float>(t % 3))};
    };
    // Thread t samples around texel (1 + t mod 2, 1 + t / 2 mod 2) of level t / 16 mod 2, offset by -1 to
    // 1 (every 16 invocations sample one level: the CPU driver's size query, which the offsets need,
    // takes one level for all the invocations it runs together).
    auto offsetAtLevel = [](uint32_t t) {
        // The level has to be known before the coordinates can be made, because a texel centre
        // lies elsewhere at each size. Threads 0 to 15 and 32 to 47 use size 8, the others size 4.
        const uint32_t size = Level(8, t / 16 % 2);
        return Words{Centre(1 + t % 2, size), Centre(1 + t / 2 % 2, size), 0, 0, Bits(static_cast<float>(t / 16 % 2)),
                     Packed({int(t % 3) - 1, int(t / 3 % 3) - 1}, 4, 4)};
    };
    auto offsetTexelAtLevel = [&](uint32_t t) {
        // Adding the offset to the base texel gives 0 to 3 on each axis, within both levels, so no
        // edge rule plays a part here.
        return Texel(leveled, t / 16 % 2, 0, 1 + t % 2 + t % 3 - 1, 1 + t / 2 % 2 + t / 3 % 3 - 1);
    };
    // Thread t samples around texel (t mod 2, t / 2 mod 2), offset by -1 to 1 and clamped to the
    // level's edge, with derivatives of 2^L texels of level 0 along x and y, L = t / 16 mod 4: level
    // L, the last (2) for L = 3 (one level per 16 invocations, as above).
    auto derivativeLevel = [](uint32_t t) { return std::min<uint32_t>(t / 16 % 4, 2); };
    auto derivativeOffsets = [&](uint32_t t) {
        // For L = 3 the texture has no such level, so the size is that of level 2. The derivatives
        // still ask for the higher level, and the sampler has to limit it.
        const uint32_t size = Level(8, derivativeLevel(t));
        // Derivatives are in normalised units, hence the division by the width of level 0. For L =
        // 1 this is 2 / 8 = 0.25: the coordinate moves two texels per step, and the base-2
        // logarithm of two texels is level 1.
        const float texels = static_cast<float>(1u << t / 16 % 4) / 8.0f;
        // The packed offsets sit in the upper half of the third A register. The derivatives fill
        // B0 to B3 with the same value for u along x and v along y and zeros for the rest, so both
        // directions ask for one level.
        return Words{Centre(t % 2, size), Centre(t / 2 % 2, size),
                     Packed({int(t % 3) - 1, int(t / 3 % 3) - 1}, 4, 4) << 16, 0, Bits(texels), 0, 0, Bits(texels)};
    };
    auto derivativeTexel = [&](uint32_t t) {
        // Level 2 is only two texels wide, so an offset can lead outside: texel 1 moved by 1 would
        // be 2 and must read 1. The sum is taken in signed numbers because it can also be -1.
        const int last = static_cast<int>(Level(8, derivativeLevel(t))) - 1;
        const int x = std::clamp(static_cast<int>(t % 2) + static_cast<int>(t % 3) - 1, 0, last);
        const int y = std::clamp(static_cast<int>(t / 2 % 2) + static_cast<int>(t / 3 % 3) - 1, 0, last);
        return Texel(leveled, derivativeLevel(t), 0, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    };
    // Thread t samples texel (t mod 2, t / 2 mod 2) of face t / 4 mod 6, at level t mod 2.
    auto cubeTexel = [&](uint32_t t, uint32_t level) {
        // Thread numbers wrap through the faces every 24 invocations, so each of the six gets all
        // four of its texels. Level 1 has one texel per face, so the expected position there is
        // (0, 0) whatever the direction.
        const uint32_t face = t / 4 % 6;
        return level == 0 ? Texel(cube, 0, face, t % 2, t / 2 % 2) : Texel(cube, 1, face, 0, 0);
    };
    // B starts at operand word 4 in these rows. The last argument of Tex picks the level mode:
    // with 1 the sample reads level 0, with 2 B holds a bias, and with 3 it holds the level.
    const TextureCase cases[] = {
        {"2D at level 0", {Tex({.Dest = R, .SrcA = 4, .Dim = D2}, 1)}, {{1, leveled}}, {}, centres, level0},
        {"a 2D sample without a level samples level 0 in compute",
         {Tex({.Dest = R, .SrcA = 4, .Dim = D2})}, {{1, leveled}}, {}, centres, level0},
        {"2D at the level in B", {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 3)}, {{1, leveled}}, {},
         levelCentres, atLevel},
        {"a bias in B is the level in compute", {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 2)},
         {{1, leveled}}, {}, levelCentres, atLevel},
        {"2D array: the layer before the coordinates",
         {Tex({.Dest = R, .SrcA = 4, .Dim = D2Array}, 1)},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, Centre(t % 4, 4), Centre(t / 4 % 4, 4)}; },
         [&](uint32_t t) { return Texel(layered, 0, t / 16, t % 4, t / 4 % 4); }},
        {"3D",
         {Tex({.Dest = R, .SrcA = 4, .Dim = D3}, 1)},
         {{1, volume}},
         {},
         [](uint32_t t) { return Words{Centre(t % 4, 4), Centre(t / 4 % 4, 4), Centre(t / 16, 4)}; },
         [&](uint32_t t) { return Texel(volume, 0, 0, t % 4, t / 4 % 4, t / 16); }},
        {"cube: each face at its texel centres",
         {Tex({.Dest = R, .SrcA = 4, .Dim = DCube}, 1)},
         {{1, cube}},
         {},
         [](uint32_t t) { return CubeDirection(t / 4 % 6, t % 2, t / 2 % 2, 2); },
         [&](uint32_t t) { return cubeTexel(t, 0); }},
        {"unnormalised coordinates are divided by the size",
         {Tex({.Dest = R, .SrcA = 4, .Dim = D2}, 1)},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{Bits(t % 8 + 0.5f), Bits(t / 8 + 0.5f)}; },
         level0,
         {},
         false},
        {"a NaN coordinate samples at 0",
         {Tex({.Dest = R, .SrcA = 4, .Dim = D2}, 1)},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{0x7FC00000u, Centre(t / 8, 8)}; },
         [&](uint32_t t) { return Texel(leveled, 0, 0, 0, t / 8); }},
        {"offsets from a register move the sample",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 1, false, true)},
         {{1, leveled}},
         {},
         [](uint32_t t) {
             // Base texels from 2 to 5 plus offsets from -2 to 2 stay between 0 and 7. The offset
             // has to shift the sample by whole texels, so the result is still one exact texel.
             return Words{Centre(2 + t % 4, 8), Centre(2 + t / 4 % 4, 8), 0, 0,
                          Packed({int(t % 5) - 2, int(t / 5 % 3) - 1}, 4, 4)};
         },
         [&](uint32_t t) { return Texel(leveled, 0, 0, 2 + t % 4 + t % 5 - 2, 2 + t / 4 % 4 + t / 5 % 3 - 1); }},
        {"offsets from a register move the sample at the level in B",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 3, false, true)},
         {{1, leveled}},
         {},
         offsetAtLevel,
         offsetTexelAtLevel},
        {"offsets from a register move the sample at the level a bias picks",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 2, false, true)},
         {{1, leveled}},
         {},
         offsetAtLevel,
         offsetTexelAtLevel},
        {"offsets from a register move the sample at the level the derivatives pick",
         {Txd({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, true)},
         {{1, leveled}},
         {},
         derivativeOffsets,
         derivativeTexel},
        {"an integer texture gives its bits", {Tex({.Dest = R, .SrcA = 4, .Dim = D2}, 1)}, {{1, integers}}, {},
         centres, [&](uint32_t t) { return Texel(integers, 0, 0, t % 8, t / 8); }},
        {"two textures in one program",
         {Tex({.Dest = R, .SrcA = 4, .Dim = D2, .WMask = 0b0011}, 1),
          Tex({.Dest = R + 2, .SrcA = 4, .Dim = D2, .WMask = 0b1100, .Tid = 2}, 1)},
         {{1, leveled}, {2, integers}},
         {},
         centres,
         [&](uint32_t t) {
             // The first sample writes x and y to R20 and R21, the second z and w to R22 and R23.
             // Words from the wrong texture show at once, as one holds floats and the other
             // integer patterns.
             return Words{Word32(leveled, 0, 0, t % 8, t / 8, 0, 0), Word32(leveled, 0, 0, t % 8, t / 8, 0, 1),
                          Word32(integers, 0, 0, t % 8, t / 8, 0, 2), Word32(integers, 0, 0, t % 8, t / 8, 0, 3)};
         }},
        {"compact 2D: u from A, v from B",
         {Texs(Id::Texs, R, R + 4, 4, 8, 1, 4)},
         {{1, leveled}},
         {},
         [](uint32_t t) { return Words{Centre(t % 8, 8), 0, 0, 0, Centre(t / 8, 8)}; },
         [&](uint32_t t) { return Join(Select(level0(t), 0b0011), Select(level0(t), 0b1100), 4); }},
        {"compact 2D at the level in B", {Texs(Id::Texs, R, R + 2, 4, 8, 3, 4)}, {{1, leveled}}, {},
         [&](uint32_t t) {
             Words w = levelCentres(t);
             w[4] = Bits(static_cast<float>(t % 3));
             return w;
         },
         atLevel},
        {"compact 2D array: the layer from A0",
         {Texs(Id::Texs, R, R + 2, 4, 8, 7, 4)},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, Centre(t % 4, 4), 0, 0, Centre(t / 4 % 4, 4)}; },
         [&](uint32_t t) { return Texel(layered, 0, t / 16, t % 4, t / 4 % 4); }},
        {"compact 3D",
         {Texs(Id::Texs, R, R + 2, 4, 8, 10, 4)},
         {{1, volume}},
         {},
         [](uint32_t t) { return Words{Centre(t % 4, 4), Centre(t / 4 % 4, 4), 0, 0, Centre(t / 16, 4)}; },
         [&](uint32_t t) { return Texel(volume, 0, 0, t % 4, t / 4 % 4, t / 16); }},
        {"compact cube at the level in B1",
         {Texs(Id::Texs, R, R + 2, 4, 8, 13, 4)},
         {{1, cube}},
         {},
         [](uint32_t t) {
             // The compact form splits the direction: x and y go to the A registers, z to B0, and
             // the level follows in B1. At level 1 the single texel of the face is expected.
             const Words d = CubeDirection(t / 4 % 6, t % 2, t / 2 % 2, 2);
             return Words{d[0], d[1], 0, 0, d[2], Bits(static_cast<float>(t % 2))};
         },
         [&](uint32_t t) { return cubeTexel(t, t % 2); }},
        {"compact 1D: one coordinate",
         {Texs(Id::Texs, R, RZ, 4, 8, 0, 7)},
         {{1, row}},
         {},
         [](uint32_t t) { return Words{Centre(t % 16, 16)}; },
         [&](uint32_t t) { return Select(Texel(row, 0, 0, t % 16), 0b1100); }},
        {"half-precision compact results of z and w",
         {Texs(Id::TexsF16, R, RZ, 4, 8, 1, 7)},
         {{1, small}},
         {},
         [](uint32_t t) { return Words{Centre(t % 8, 8), 0, 0, 0, Centre(t / 8, 8)}; },
         [&](uint32_t t) {
             // The component code picks z and w, and as halves they fit into one register. R21 to
             // R27 must keep their preset.
             const Words texel = Texel(small, 0, 0, t % 8, t / 8);
             return Words{PackedHalves(texel[2], texel[3])};
         }},
    };
    for (const TextureCase& c : cases) Check(c);
}

// Component `c` of the four texels a gather at the corner between texels (x, y) and (x + 1, y + 1)
// reads, in the order (x, y + 1), (x + 1, y + 1), (x + 1, y), (x, y).
Words Gathered(const GuestTexture& t, uint32_t layer, uint32_t x, uint32_t y, int c) {
    // The list starts at the texel below on the left and goes round the square, which is the order
    // in which gather results are defined. For corner (2, 3) it is (2, 4), (3, 4), (3, 3), (2, 3).
    // Both x + 1 and y + 1 must lie inside level 0.
    return {Word32(t, 0, layer, x, y + 1, 0, c), Word32(t, 0, layer, x + 1, y + 1, 0, c),
            Word32(t, 0, layer, x + 1, y, 0, c), Word32(t, 0, layer, x, y, 0, c)};
}
// The border between texels i and i + 1 is as far as possible from a change of the four texels
// chosen, so rounding can't select another square. For i = 0 and size 8 it is 0.125.
uint32_t Corner(uint32_t i, uint32_t size) { return Bits(static_cast<float>(i + 1) / static_cast<float>(size)); }

// Each gather returns one component of four texels, so the order of the results and the choice of
// component are checked separately from the position.
TEST(TextureExecution, GathersReadFourTexelsInOrder) {
    FW_REQUIRE_VULKAN();
    const GuestTexture grid = FloatTexels(Image2D(F4, 8, 8), 7);
    const GuestTexture layered = FloatTexels(Array2D(F4, 4, 4, 4), 8);
    const GuestTexture integers = IntegerTexels(Image2D(U4, 8, 8), 9);
    // Thread t gathers around the corner after texel (t mod 7, t / 7 mod 7), or after texel
    // (1 + t mod 5, 1 + t / 5 mod 5) when offsets of -1 to 1 move it.
    auto corners = [](uint32_t t) { return Words{Corner(t % 7, 8), Corner(t / 7 % 7, 8)}; };
    // From 1 to 5, so that an offset of -1 still gives texel 0, and an offset of 1 together with
    // the second texel of the pair reaches 7, the last one.
    auto innerX = [](uint32_t t) { return 1 + t % 5; };
    auto innerY = [](uint32_t t) { return 1 + t / 5 % 5; };
    // Neighbouring values of k give different offsets: for thread 0 they are -1, 0, 1, -1 for k
    // from 0 to 3. An instruction that mixes up x and y, or takes the offset of another texel,
    // therefore reads something else.
    auto offset = [](uint32_t t, int k) { return static_cast<int>((t + 7 * k) % 3) - 1; };
    std::vector<TextureCase> cases;
    // One case per component, built in a loop. The lambda takes `comp` by value because the
    // variable is gone by the time the case runs, while the texture outlives the list and is held
    // by reference.
    for (int comp = 0; comp < 4; comp++) {
        cases.push_back({"2D, each component",
                         {Tld4({.Dest = R, .SrcA = 4, .Dim = D2}, 0, comp)},
                         {{1, grid}},
                         {},
                         corners,
                         [&, comp](uint32_t t) { return Gathered(grid, 0, t % 7, t / 7 % 7, comp); }});
    }
    const TextureCase more[] = {
        {"one offset from a register",
         {Tld4({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 1, 1)},
         {{1, grid}},
         {},
         [&](uint32_t t) {
             // Only the first two offsets are used, one for each axis, and they shift all four
             // texels together.
             return Words{Corner(innerX(t), 8), Corner(innerY(t), 8), 0, 0, Packed({offset(t, 0), offset(t, 1)}, 8, 6)};
         },
         [&](uint32_t t) { return Gathered(grid, 0, innerX(t) + offset(t, 0), innerY(t) + offset(t, 1), 1); }},
        {"an offset per texel from two registers",
         {Tld4({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 2, 3)},
         {{1, grid}},
         {},
         [&](uint32_t t) {
             // Eight offsets, four to a register: B0 holds the pairs for the first two results and
             // B1 those for the last two.
             return Words{Corner(innerX(t), 8), Corner(innerY(t), 8), 0, 0,
                          Packed({offset(t, 0), offset(t, 1), offset(t, 2), offset(t, 3)}, 8, 6),
                          Packed({offset(t, 4), offset(t, 5), offset(t, 6), offset(t, 7)}, 8, 6)};
         },
         [&](uint32_t t) {
             Words texels;
             for (int k = 0; k < 4; k++) {
                 // With an offset per texel, result k is the texel at the base position moved by
                 // pair k alone, not a corner of a shifted square. The final 3 is the component
                 // the instruction asks for.
                 texels.push_back(Word32(grid, 0, 0, innerX(t) + offset(t, 2 * k), innerY(t) + offset(t, 2 * k + 1), 0, 3));
             }
             return texels;
         }},
        {"2D array: the layer before the coordinates",
         {Tld4({.Dest = R, .SrcA = 4, .Dim = D2Array}, 0, 2)},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, Corner(t % 3, 4), Corner(t / 3 % 3, 4)}; },
         [&](uint32_t t) { return Gathered(layered, t / 16, t % 3, t / 3 % 3, 2); }},
        {"an integer texture gives its bits",
         {Tld4({.Dest = R, .SrcA = 4, .Dim = D2}, 0, 1)},
         {{1, integers}},
         {},
         corners,
         [&](uint32_t t) { return Gathered(integers, 0, t % 7, t / 7 % 7, 1); }},
        {"a write mask of x and w",
         {Tld4({.Dest = R, .SrcA = 4, .Dim = D2, .WMask = 0b1001}, 0, 0)},
         {{1, grid}},
         {},
         corners,
         [&](uint32_t t) { return Select(Gathered(grid, 0, t % 7, t / 7 % 7, 0), 0b1001); }},
        {"compact: u from A, v from B, z and w into Dest2",
         {Tld4s(Id::Tld4s, R, R + 4, 4, 8, 2, false, false)},
         {{1, grid}},
         {},
         [](uint32_t t) { return Words{Corner(t % 7, 8), 0, 0, 0, Corner(t / 7 % 7, 8)}; },
         [&](uint32_t t) {
             // The four gathered texels take the place of x, y, z and w here, so the last two go
             // to the second destination at R24.
             const Words texels = Gathered(grid, 0, t % 7, t / 7 % 7, 2);
             return Join(Select(texels, 0b0011), Select(texels, 0b1100), 4);
         }},
        {"compact with an offset from B and no Dest2",
         {Tld4s(Id::Tld4s, R, RZ, 4, 8, 1, false, true)},
         {{1, grid}},
         {},
         [&](uint32_t t) {
             return Words{Corner(innerX(t), 8), Corner(innerY(t), 8), 0, 0, Packed({offset(t, 0), offset(t, 1)}, 8, 6)};
         },
         [&](uint32_t t) {
             // Without a second destination the form returns only the first two of the four
             // texels.
             return Select(Gathered(grid, 0, innerX(t) + offset(t, 0), innerY(t) + offset(t, 1), 1), 0b0011);
         }},
    };
    // The generated cases and the written ones go into one list, so the loop below runs them
    // alike.
    cases.insert(cases.end(), std::begin(more), std::end(more));
    for (const TextureCase& c : cases) Check(c);
}

// Depth textures: R32Float depths (k + 0.5) / 8 with k from 0 to 7 mixed over the texels, sampled
// with a "less or equal" comparison. References are multiples of 1/8, so no comparison is a tie,
// also after the 16-bit rounding of references to array textures.
GuestTexture DepthTexels(GuestTexture texture) {
    // The format is set here whatever the caller passed, so the float depths written below always
    // match it.
    texture.Format = TextureFormat::R32Float;
    // This flag has the texture sampled through a comparison, so the program gets 1.0 or 0 and not
    // the depth.
    texture.DepthCompare = true;
    texture.Bytes.resize(texture.TotalBytes());
    for (size_t i = 0; i < texture.Bytes.size() / 4; i++) {
        // The term i / 5 breaks the regular pattern of i * 3, so depths do not simply repeat along
        // each row. Texel 0 gets k = 0 and depth 0.0625, and texel 6 gets k = 19 % 8 = 3 and depth
        // 0.4375.
        const float depth = (static_cast<float>((i * 3 + i / 5) % 8) + 0.5f) / 8.0f;
        std::memcpy(&texture.Bytes[4 * i], &depth, 4);
    }
    return texture;
}
// Offset `k` (of eight) of invocation `t`, from -1 to 1.
int GatherOffset(uint32_t t, int k) { return static_cast<int>((t + 7 * static_cast<uint32_t>(k)) % 3) - 1; }
// The reference of invocation `t`, from 0 to 1.
float Reference(uint32_t t) { return static_cast<float>(t * 5 % 9) / 8.0f; }
// What a comparison of `reference` with the depth whose bits are `depth` gives.
uint32_t Compared(float reference, uint32_t depth) {
    float value;
    std::memcpy(&value, &depth, 4);
    // The reference stands on the left of the comparison: 0.5 against a depth of 0.4375 gives 0,
    // and against 0.5625 it gives 1.0. The result is a float, so a pass is 0x3F800000 and not the
    // integer 1.
    return Bits(reference <= value ? 1.0f : 0.0f);
}
Words ComparedAll(float reference, const Words& depths) {
    // Used for gathers, where each texel is compared by itself and the order of the depths carries
    // over to the results.
    Words results;
    for (uint32_t depth : depths) results.push_back(Compared(reference, depth));
    return results;
}

// The reference is one more operand, and its place differs from form to form. These rows mainly
// check that it is found after the level, layer or offset that shares B with it.
TEST(TextureExecution, DepthComparesGiveTheComparisonInEveryComponent) {
    FW_REQUIRE_VULKAN();
    using S = SamplerType;
    const GuestTexture flat = DepthTexels(Image2D(TextureFormat::R32Float, 8, 8, 2));
    // Four layers of 4x4 again give each invocation its own texel. The reference reaches both 0,
    // which passes against every depth, and 1, which fails against every depth.
    const GuestTexture layered = DepthTexels(Array2D(TextureFormat::R32Float, 4, 4, 4));
    const GuestTexture cube = DepthTexels(GuestTexture::Image(S::TextureCube, TextureFormat::R32Float, 2, 2, 1, 6));
    // This volume and the cube of colours after it have no depth comparison. They serve the rows
    // at the end, where the instruction asks for an access the texture can't take.
    const GuestTexture volume = FloatTexels(Image3D(F4, 4, 4, 4), 12);
    const GuestTexture colours = FloatTexels(GuestTexture::Image(S::TextureCube, F4, 2, 2, 1, 6), 13);
    // Thread t compares with texel (t mod 8, t / 8) of level 0, or a texel of level t mod 2.
    auto depth = [&](uint32_t t) { return Word32(flat, 0, 0, t % 8, t / 8, 0, 0); };
    // The expected word is calculated from the texel's depth as stored, so the test relies on the
    // comparison rule alone and not on how the driver filters.
    auto at = [&](uint32_t t) { return Compared(Reference(t), depth(t)); };
    auto levelX = [](uint32_t t) { return t / 3 % Level(8, t % 2); };
    auto levelY = [](uint32_t t) { return t / 7 % Level(8, t % 2); };
    // Levels alternate with t % 2, so half of the invocations read the 4x4 level. If the program
    // took the reference for the level, the two would be swapped and many results would change.
    auto atLevel = [&](uint32_t t) {
        return Compared(Reference(t), Word32(flat, t % 2, 0, levelX(t), levelY(t), 0, 0));
    };
    // Thread t looks at layer t / 16. The layer is an integer in the operands, while the
    // coordinates beside it are floats.
    auto layerAt = [&](uint32_t t) {
        return Compared(Reference(t), Word32(layered, 0, t / 16, t % 4, t / 4 % 4, 0, 0));
    };
    // A depth gather has only one component to read, so component 0 is fixed here and the
    // reference takes its place as a parameter.
    auto gathered = [&](const GuestTexture& t, uint32_t layer, uint32_t x, uint32_t y, float reference) {
        return ComparedAll(reference, Gathered(t, layer, x, y, 0));
    };
    const TextureCase cases[] = {
        {"2D at level 0: the reference from B",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2, .WMask = 0b0001}, 1, true)},
         {{1, flat}},
         {},
         [](uint32_t t) { return Words{Centre(t % 8, 8), Centre(t / 8, 8), 0, 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return Words{at(t)}; }},
        {"every component asked for holds the comparison",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 1, true)},
         {{1, flat}},
         {},
         [](uint32_t t) { return Words{Centre(t % 8, 8), Centre(t / 8, 8), 0, 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return Words{at(t), at(t), at(t), at(t)}; }},
        {"a mask of y and w fills two registers",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2, .WMask = 0b1010}, 1, true)},
         {{1, flat}},
         {},
         [](uint32_t t) { return Words{Centre(t % 8, 8), Centre(t / 8, 8), 0, 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return Words{at(t), at(t)}; }},
        {"2D at the level in B0, the reference in B1",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2, .WMask = 0b0001}, 3, true)},
         {{1, flat}},
         {},
         [&](uint32_t t) {
             // In this full form the level comes first in B and the reference second.
             return Words{Centre(levelX(t), Level(8, t % 2)), Centre(levelY(t), Level(8, t % 2)), 0, 0,
                          Bits(static_cast<float>(t % 2)), Bits(Reference(t))};
         },
         [&](uint32_t t) { return Words{atLevel(t)}; }},
        SpirvOnly({"2D array: the layer before the coordinates",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2Array, .WMask = 0b0011}, 1, true)},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, Centre(t % 4, 4), Centre(t / 4 % 4, 4), 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return Words{layerAt(t), layerAt(t)}; }}),
        SpirvOnly({"cube: each face at its texel centres",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = DCube, .WMask = 0b0001}, 1, true)},
         {{1, cube}},
         {},
         [](uint32_t t) { return Join(CubeDirection(t / 4 % 6, t % 2, t / 2 % 2, 2), {Bits(Reference(t))}, 4); },
         [&](uint32_t t) { return Words{Compared(Reference(t), Word32(cube, 0, t / 4 % 6, t % 2, t / 2 % 2, 0, 0))}; }}),
        {"compact 2D: the reference from B0",
         {Texs(Id::Texs, R, RZ, 4, 8, 4, 0)},
         {{1, flat}},
         {},
         [](uint32_t t) { return Words{Centre(t % 8, 8), Centre(t / 8, 8), 0, 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return Words{at(t)}; }},
        {"compact 2D at the level in B1, all four components",
         {Texs(Id::Texs, R, R + 4, 4, 8, 5, 4)},
         {{1, flat}},
         {},
         [&](uint32_t t) {
             // The compact form has the two the other way round, the reference in B0 and the level
             // in B1, so the rows are not interchangeable.
             return Words{Centre(levelX(t), Level(8, t % 2)), Centre(levelY(t), Level(8, t % 2)), 0, 0,
                          Bits(Reference(t)), Bits(static_cast<float>(t % 2))};
         },
         [&](uint32_t t) { return Join({atLevel(t), atLevel(t)}, {atLevel(t), atLevel(t)}, 4); }},
        {"compact 2D at level 0",
         {Texs(Id::Texs, R, RZ, 4, 8, 6, 0)},
         {{1, flat}},
         {},
         [](uint32_t t) { return Words{Centre(t % 8, 8), Centre(t / 8, 8), 0, 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return Words{at(t)}; }},
        SpirvOnly({"compact 2D array: the layer from A0, y from B0, the reference from B1",
         {Texs(Id::Texs, R, RZ, 4, 8, 9, 0)},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, Centre(t % 4, 4), 0, 0, Centre(t / 4 % 4, 4), Bits(Reference(t))}; },
         [&](uint32_t t) { return Words{layerAt(t)}; }}),
        {"a gather gives the four comparisons in order",
         {Tld4({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 0, 0, true)},
         {{1, flat}},
         {},
         [](uint32_t t) { return Words{Corner(t % 7, 8), Corner(t / 7 % 7, 8), 0, 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return gathered(flat, 0, t % 7, t / 7 % 7, Reference(t)); }},
        {"a gather from a 2D array",
         {Tld4({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2Array}, 0, 0, true)},
         {{1, layered}},
         {},
         [](uint32_t t) { return Words{t / 16, Corner(t % 3, 4), Corner(t / 3 % 3, 4), 0, Bits(Reference(t))}; },
         [&](uint32_t t) { return gathered(layered, t / 16, t % 3, t / 3 % 3, Reference(t)); }},
        {"a gather with an offset in B0 and the reference in B1",
         {Tld4({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 1, 0, true)},
         {{1, flat}},
         {},
         [](uint32_t t) {
             // The offset takes B0 and pushes the reference to B1. Base texels from 1 to 5 leave
             // room for the offset on both sides.
             return Words{Corner(1 + t % 5, 8), Corner(1 + t / 5 % 5, 8), 0, 0,
                          Packed({int(t % 3) - 1, int(t / 3 % 3) - 1}, 8, 6), Bits(Reference(t))};
         },
         [&](uint32_t t) {
             // The expected square is moved as a whole, and its farthest texel is 5 + 1 + 1 = 7,
             // still inside the image.
             return gathered(flat, 0, 1 + t % 5 + t % 3 - 1, 1 + t / 5 % 5 + t / 3 % 3 - 1, Reference(t));
         }},
        {"a gather with an offset per texel in B0 and B1 and the reference in B2",
         {Tld4({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, 2, 0, true)},
         {{1, flat}},
         {},
         [](uint32_t t) {
             // Two registers of offsets come before the reference, which therefore lands in B2,
             // the seventh operand word.
             return Words{Corner(1 + t % 5, 8), Corner(1 + t / 5 % 5, 8), 0, 0,
                          Packed({GatherOffset(t, 0), GatherOffset(t, 1), GatherOffset(t, 2), GatherOffset(t, 3)}, 8, 6),
                          Packed({GatherOffset(t, 4), GatherOffset(t, 5), GatherOffset(t, 6), GatherOffset(t, 7)}, 8, 6),
                          Bits(Reference(t))};
         },
         [&](uint32_t t) {
             Words results;
             for (int k = 0; k < 4; k++) {
                 // The sum mixes unsigned and signed numbers, but the base is at least 1 and the
                 // offset at least -1, so the result is never negative and the conversion changes
                 // nothing.
                 const uint32_t x = 1 + t % 5 + GatherOffset(t, 2 * k), y = 1 + t / 5 % 5 + GatherOffset(t, 2 * k + 1);
                 results.push_back(Compared(Reference(t), Word32(flat, 0, 0, x, y, 0, 0)));
             }
             return results;
         }},
        {"compact gather: u, v from A, the reference from B",
         {Tld4s(Id::Tld4s, R, R + 4, 4, 8, 0, true, false)},
         {{1, flat}},
         {},
         [](uint32_t t) { return Words{Corner(t % 7, 8), Corner(t / 7 % 7, 8), 0, 0, Bits(Reference(t))}; },
         [&](uint32_t t) {
             // Four comparisons are split over two destinations, two registers each, with R22 and
             // R23 left at their preset.
             const Words results = gathered(flat, 0, t % 7, t / 7 % 7, Reference(t));
             return Join(Select(results, 0b0011), Select(results, 0b1100), 4);
         }},
        {"compact gather with an offset",
         {Tld4s(Id::Tld4s, R, RZ, 4, 8, 0, true, true)},
         {{1, flat}},
         {},
         [](uint32_t t) {
             return Words{Corner(1 + t % 5, 8), Corner(1 + t / 5 % 5, 8), 0, 0,
                          Packed({int(t % 3) - 1, int(t / 3 % 3) - 1}, 8, 6), Bits(Reference(t))};
         },
         [&](uint32_t t) {
             // One destination holds only the first two comparisons, so the lower pair of texels
             // decides this row.
             return Select(gathered(flat, 0, 1 + t % 5 + t % 3 - 1, 1 + t / 5 % 5 + t / 3 % 3 - 1, Reference(t)),
                           0b0011);
         }},
        // Accesses no texture can take read nothing and give 0 in every destination.
        {"a depth compare of a 3D texture",
         {Tex({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D3, .WMask = 0b0111}, 1, true)},
         {{1, volume}},
         {},
         [](uint32_t t) { return Words{Centre(t % 4, 4), Centre(t / 4 % 4, 4), Centre(t / 16, 4), 0, Bits(1.0f)}; },
         [](uint32_t) { return Words{0, 0, 0}; }},
        {"a fetch from a cube",
         {Tld({.Dest = R, .SrcA = 4, .Dim = DCube})},
         {{1, colours}},
         {},
         [](uint32_t t) { return Words{t % 2, t / 2 % 2, t / 4 % 6}; },
         [](uint32_t) { return Words{0, 0, 0, 0}; }},
        {"a gather from a 3D texture",
         {Tld4({.Dest = R, .SrcA = 4, .Dim = D3, .WMask = 0b1001}, 0, 1)},
         {{1, volume}},
         {},
         [](uint32_t t) { return Words{Corner(t % 3, 4), Corner(t / 3 % 3, 4), Centre(t / 16, 4)}; },
         [](uint32_t) { return Words{0, 0}; }},
    };
    // The last three rows expect zeros and not the preset: the destinations named by the mask are
    // still written, although nothing is read.
    for (const TextureCase& c : cases) Check(c);
}

// No host image is a 3D texture with layers or samples: accesses of one read nothing, bind
// nothing and give 0 in every destination.
TEST(TextureExecution, AccessesOfA3DTextureWithLayersOrSamplesGiveZeros) {
    FW_REQUIRE_VULKAN();
    // The rows list no textures and no images, so CheckIn fails if the module declares any
    // resource. The zeros cover exactly the registers that the mask selects, and those after them
    // must stay untouched.
    const TextureCase cases[] = {
        {"a sample of a 3D array",
         {Tex({.Dest = R, .SrcA = 4, .Dim = D3Array, .WMask = 0b1011})},
         {},
         {},
         [](uint32_t t) { return Words{t % 2, Centre(t % 4, 4), Centre(t / 4 % 4, 4), Centre(t / 16, 4)}; },
         [](uint32_t) { return Words{0, 0, 0}; }},
        {"a level query of a 3D array",
         {Tmml({.Dest = R, .SrcA = 4, .Dim = D3Array, .WMask = 0b0011})},
         {},
         {},
         [](uint32_t t) { return Words{t % 2, Centre(t % 4, 4), Centre(t / 4 % 4, 4), Centre(t / 16, 4)}; },
         [](uint32_t) { return Words{0, 0}; }},
        {"a multisample fetch from a 3D texture",
         {Tld({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D3, .WMask = 0b0001}, false, true)},
         {},
         {},
         [](uint32_t t) { return Words{t % 4, t / 4 % 4, t / 16, 0, 1}; },
         [](uint32_t) { return Words{0}; }},
    };
    // Both languages run, since neither target has a type for such a texture and each must leave
    // the access out.
    for (const TextureCase& c : cases) Check(c);
}

// The write mask chooses among the values of a query: bit 0 is the width, bit 1 the height, bit 2
// the depth or layer count and bit 3 the number of levels. The chosen ones go to consecutive
// registers.
TEST(TextureExecution, SizeQueriesGiveTheSizeOfTheLevelAndTheLevelCount) {
    FW_REQUIRE_VULKAN();
    using S = SamplerType;
    // The textures get no texel contents here, because the queries look only at sizes and counts.
    // The 16x8 shape tells width and height apart.
    const GuestTexture flat = GuestTexture::Image(S::Texture2D, U4, 16, 8, 1, 1, 5);
    const GuestTexture layered = GuestTexture::Image(S::Texture2D | S::Array, U4, 8, 4, 1, 6, 2);
    const GuestTexture volume = GuestTexture::Image(S::Texture3D, U4, 8, 4, 2, 1, 3);
    const GuestTexture cube = GuestTexture::Image(S::TextureCube, U4, 4, 4, 1, 6, 3);
    const GuestTexture line = GuestTexture::Image(S::Texture1D, U4, 32, 1, 1, 1, 6);
    // A texel buffer has neither height nor levels, and the rows that ask for them show what the
    // program must give in their place: the width again, and a level count of 1.
    const GuestTexture buffer = GuestTexture::TexelBuffer(U4, 48);
    // Every 16 invocations ask for one level: the CPU driver's size query takes one level for all the
    // invocations it runs together.
    auto level = [](uint32_t levels) { return [levels](uint32_t t) { return Words{t / 16 % levels}; }; };
    // With 64 invocations t / 16 goes no higher than 3, so the textures with five and six levels
    // are asked for levels 0 to 3. Thread 50 asks the 16x8 texture for level 3 and must get 2, 1
    // and the count of 5.
    const TextureCase cases[] = {
        {"2D: width and height at the level in A, then the level count",
         {Txq({.Dest = R, .SrcA = 4, .WMask = 0b1011}, 1)}, {{1, flat}}, {}, level(5),
         [](uint32_t t) { return Words{Level(16, t / 16 % 5), Level(8, t / 16 % 5), 5}; }},
        {"2D array: the layer count third", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b0111}, 1)}, {{1, layered}}, {},
         level(2), [](uint32_t t) { return Words{Level(8, t / 16 % 2), Level(4, t / 16 % 2), 6}; }},
        {"3D: the depth third", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b1111}, 1)}, {{1, volume}}, {}, level(3),
         [](uint32_t t) { return Words{Level(8, t / 16 % 3), Level(4, t / 16 % 3), Level(2, t / 16 % 3), 3}; }},
        {"cube: the size of a face", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b1011}, 1)}, {{1, cube}}, {}, level(3),
         [](uint32_t t) { return Words{Level(4, t / 16 % 3), Level(4, t / 16 % 3), 3}; }},
        {"1D: the width and the level count", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b1001}, 1)}, {{1, line}}, {},
         level(6), [](uint32_t t) { return Words{Level(32, t / 16 % 6), 6}; }},
        {"buffer: the texel count", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b0001}, 1)}, {{1, buffer}}, {}, level(1),
         [](uint32_t) { return Words{48}; }},
        {"2D: a third component reads 0", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b0111}, 1)}, {{1, flat}}, {},
         level(5), [](uint32_t t) { return Words{Level(16, t / 16 % 5), Level(8, t / 16 % 5), 0}; }},
        {"buffer: the size is the only component", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b0011}, 1)},
         {{1, buffer}}, {}, level(1), [](uint32_t) { return Words{48, 48}; }},
        {"buffer: the level count is 1", {Txq({.Dest = R, .SrcA = 4, .WMask = 0b1000}, 1)}, {{1, buffer}}, {},
         level(1), [](uint32_t) { return Words{1}; }},
        {"a single-sampled texture holds one sample, after the registers of x and y",
         {Txq({.Dest = R, .SrcA = 4, .WMask = 0b0111}, 2)}, {{1, flat}}, {}, level(1),
         [](uint32_t) { return Words{kUntouched, kUntouched, 1}; }},
    };
    // In the row for the sample count, the mask also names x and y, but only the third register is
    // written and the two before it keep their preset.
    for (const TextureCase& c : cases) Check(c);
}

// Multisampled textures: every sample of a layer holds one colour (no copy can fill them), so a
// fetch reads the layer's colour whichever sample it names; the size query counts the samples.
TEST(TextureExecution, MultisampledTexturesFetchSamplesAndCountThem) {
    FW_REQUIRE_VULKAN();
    using S = SamplerType;
    // Contents are made as for an ordinary texture, but the expected words are taken from texel
    // (0, 0) of the layer, which supplies the one colour of that layer.
    const GuestTexture flat = IntegerTexels(GuestTexture::Image(S::Texture2D | S::Multisample, U4, 4, 4), 14);
    const GuestTexture layered =
        IntegerTexels(GuestTexture::Image(S::Texture2D | S::Multisample | S::Array, U4, 4, 4, 1, 3), 15);
    // A local copy, so that the lambdas capture the number by value. The operands stay below it
    // through t % samples, as a higher sample number would name a sample that doesn't exist.
    const uint32_t samples = kMultisampleCount;
    // The rows vary position and sample while the expected colour depends on the layer alone. They
    // therefore show that layer and sample come from the right registers, not that single samples
    // hold different data.
    const TextureCase cases[] = {
        {"a fetch of the sample in B",
         {Tld({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2}, false, true)},
         {{1, flat}},
         {},
         [=](uint32_t t) { return Words{t % 4, t / 4 % 4, 0, 0, t % samples}; },
         [&](uint32_t) { return Texel(flat, 0, 0, 0, 0); }},
        {"a fetch from a 2D array: the layer before the coordinates",
         {Tld({.Dest = R, .SrcA = 4, .SrcB = 8, .Dim = D2Array}, false, true)},
         {{1, layered}},
         {},
         [=](uint32_t t) { return Words{t / 16 % 3, t % 4, t / 4 % 4, 0, t % samples}; },
         [&](uint32_t t) { return Texel(layered, 0, t / 16 % 3, 0, 0); }},
        {"a compact fetch: x, y from A, the sample from B",
         {Texs(Id::Tlds, R, R + 2, 4, 8, 6, 4)},
         {{1, flat}},
         {},
         [=](uint32_t t) { return Words{t % 4, t / 4 % 4, 0, 0, samples - 1 - t % samples}; },
         [&](uint32_t) { return Texel(flat, 0, 0, 0, 0); }},
        {"the sample count, after the registers of x and y",
         {Txq({.Dest = R, .SrcA = 4, .WMask = 0b0111}, 2)},
         {{1, flat}},
         {},
         [](uint32_t) { return Words{0}; },
         [=](uint32_t) { return Words{kUntouched, kUntouched, samples}; }},
        {"the size and one level",
         {Txq({.Dest = R, .SrcA = 4, .WMask = 0b1011}, 1)},
         {{1, layered}},
         {},
         [](uint32_t) { return Words{0}; },
         [](uint32_t) { return Words{4, 4, 1}; }},
    };
    for (const TextureCase& c : cases) Check(c);
}

// The host renders a 2D texture at a scale: texel fetches scale their coordinates and size queries
// give the unscaled size.
TEST(TextureExecution, FetchesAndSizesFollowTheRenderScale) {
    FW_REQUIRE_VULKAN();
    // At a scale of 2, the 16x16 texels of the host stand for a guest texture of 8x8, so the
    // guest's coordinates from 0 to 7 reach the host's texels from 0 to 14.
    const GuestTexture scaled = IntegerTexels(Image2D(U4, 16, 16), 10);
    TextureCase fetch{"a fetch at twice the scale reads texel (2x, 2y)",
                      {Tld({.Dest = R, .SrcA = 4, .Dim = D2})},
                      {{1, scaled}},
                      {},
                      [](uint32_t t) { return Words{t % 8, t / 8}; },
                      [&](uint32_t t) { return Texel(scaled, 0, 0, 2 * (t % 8), 2 * (t / 8)); }};
    // The scale is set after the case is built, which spares the row the defaults of all the
    // fields that come before it. It must be set before Check runs.
    fetch.RenderScale = 2.0f;
    Check(fetch);
    // The guest knows nothing of the scale, so the query has to divide: 16 / 2 = 8 on both axes.
    TextureCase size{"the size at twice the scale is half the texture's",
                     {Txq({.Dest = R, .SrcA = 4, .WMask = 0b0011}, 1)},
                     {{1, scaled}},
                     {},
                     [](uint32_t) { return Words{0}; },
                     [](uint32_t) { return Words{8, 8}; }};
    size.RenderScale = 2.0f;
    Check(size);
}

// Surface dimensions.
constexpr int S1D = 0, SBuffer = 1, S1DArray = 2, S2D = 3, S2DArray = 4, S3D = 5;
// Sized surface accesses.
constexpr int SizeU8 = 0, SizeS8 = 1, SizeU16 = 2, SizeB32 = 4, SizeB64 = 5, SizeB128 = 6;

// `image` after every invocation has written `texel` (32-bit components from component 0 on) at
// the texel `place` gives (level 0; layer, x, y, z).
std::vector<uint8_t> AfterStores(GuestTexture image, const std::function<std::array<uint32_t, 4>(uint32_t)>& place,
                                 const std::function<std::vector<uint8_t>(uint32_t)>& bytes) {
    // The image came in by value, so the caller's texture keeps its old contents and can still be
    // bound as the starting state. Writes are applied in thread order, and each user of this
    // function gives every thread its own texel, so the order on the device has no effect.
    for (uint32_t t = 0; t < kThreads; t++) {
        const auto [layer, x, y, z] = place(t);
        const std::vector<uint8_t> texel = bytes(t);
        // The bytes replace the start of the texel. For the result to describe the whole texel,
        // the list must be as long as a texel of that format.
        std::copy(texel.begin(), texel.end(), image.Bytes.begin() + static_cast<std::ptrdiff_t>(image.TexelOffset(0, layer, x, y, z)));
    }
    return image.Bytes;
}
std::vector<uint8_t> WordBytes(const Words& words) {
    // The words are copied in the machine's byte order, the same in which the texture helpers
    // write and read their texels.
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The storage images the load and store tests share, filled from `seed` on.
struct StorageImages {
    // Each image gets its own seed, from `seed` to `seed + 10`, so a load from the wrong image
    // gives other values. One image per format lets each sized access meet a texel of exactly its
    // own size.
    explicit StorageImages(uint32_t seed)
        : Words(IntegerTexels(Image2D(U4, 8, 8), seed)),
          Floats(FloatTexels(Image2D(F4, 8, 8), seed + 1)),
          Unorm(ByteTexels(Image2D(TextureFormat::R8G8B8A8Unorm, 8, 8), seed + 2)),
          Single(IntegerTexels(Image2D(TextureFormat::R32Uint, 8, 8), seed + 3)),
          Bytes(ByteTexels(Image2D(TextureFormat::R8Uint, 8, 8), seed + 4)),
          SignedBytes(ByteTexels(Image2D(TextureFormat::R8Sint, 8, 8), seed + 5)),
          Halves(ByteTexels(Image2D(TextureFormat::R16Uint, 8, 8), seed + 6)),
          Pairs(IntegerTexels(Image2D(TextureFormat::R32G32Uint, 8, 8), seed + 7)),
          Layered(IntegerTexels(Array2D(U4, 4, 4, 4), seed + 8)),
          Volume(IntegerTexels(Image3D(TextureFormat::R32Uint, 4, 4, 4), seed + 9)),
          Buffer(IntegerTexels(GuestTexture::TexelBuffer(TextureFormat::R32Uint, 64), seed + 10)) {}
    // Inside this struct the name Words means the image and not the list type, so code added here
    // can't use the list type by its short name.
    GuestTexture Words, Floats, Unorm, Single, Bytes, SignedBytes, Halves, Pairs, Layered, Volume, Buffer;
};

// Surfaces are addressed by whole texels, or by bytes in one mode, and no sampler is involved. An
// access is either masked, with the components chosen, or sized, with the number of bits given.
TEST(TextureExecution, ImageLoadsReadTheAddressedTexel) {
    FW_REQUIRE_VULKAN();
    using F = TextureFormat;
    // The references below and the lambdas of the cases point into this object, so it has to stay
    // alive until all cases have run.
    const StorageImages images(11);
    const GuestTexture &words = images.Words, &floats = images.Floats, &unorm = images.Unorm;
    // Here `bytes` is the signed image, as the row that uses it checks the sign extension. The
    // store test gives the same name to the unsigned one.
    const GuestTexture &single = images.Single, &bytes = images.SignedBytes, &halves = images.Halves;
    const GuestTexture &pairs = images.Pairs, &layered = images.Layered, &volume = images.Volume;
    const GuestTexture& buffer = images.Buffer;
    // 1D surfaces are represented by images one texel high: 64x1 for the plain one, and 16x1 with
    // four layers for the array.
    const GuestTexture row = IntegerTexels(Image2D(F::R32G32Uint, 64, 1), 21);
    const GuestTexture rows = IntegerTexels(Array2D(F::R32Uint, 16, 1, 4), 22);
    auto grid = [](uint32_t t) { return Words{t % 8, t / 8}; };
    // Returns the function that says what an 8x8 image must give for a mask. The mask is copied
    // but the image is held by reference, so only a named image may be passed.
    auto loaded = [](const GuestTexture& image, int mask) {
        return [&image, mask](uint32_t t) { return Select(Texel(image, 0, 0, t % 8, t / 8), mask); };
    };
    // The variant for formats of a single 32-bit component, where the one word is the whole texel.
    auto word = [](const GuestTexture& image) {
        return [&image](uint32_t t) { return Words{Word32(image, 0, 0, t % 8, t / 8, 0, 0)}; };
    };
    // The third argument is a component mask for the masked form and a size code for the sized
    // form. The two use the same numbers for different things, so it has to agree with the first
    // argument. The last one switches x from texels to bytes.
    auto Suld = [](int form, int dim, int sizeOrMask, bool ba = false) {
        return Surface(form == 0 ? Id::Suld : Id::SuldD, {.Dest = R, .SrcA = 4, .Dim = dim}, sizeOrMask, ba);
    };
    constexpr int Masked = 0, Sized = 1;
    const TextureCase cases[] = {
        {"all four components", {Suld(Masked, S2D, 0b1111)}, {}, {{1, words}}, grid, loaded(words, 0b1111)},
        {"y and w of floats", {Suld(Masked, S2D, 0b1010)}, {}, {{1, floats}}, grid, loaded(floats, 0b1010)},
        {"RGBA8 unorm reads as floats",
         {Suld(Masked, S2D, 0b1111)},
         {},
         {{1, unorm}},
         grid,
         [&](uint32_t t) { return UnormTexel(unorm, t % 8, t / 8); },
         {},
         true,
         1},
        {"a 32-bit word", {Suld(Sized, S2D, SizeB32)}, {}, {{1, single}}, grid, word(single)},
        {"a signed byte extends its sign",
         {Suld(Sized, S2D, SizeS8)},
         {},
         {{1, bytes}},
         grid,
         [&](uint32_t t) {
             // A stored byte of 0x90 has to arrive as 0xFFFFFF90. The cast to int8_t first makes
             // the top bit a sign, and the wider signed type repeats it.
             return Words{static_cast<uint32_t>(int32_t{static_cast<int8_t>(Byte(bytes, 0, 0, t % 8, t / 8, 0, 0))})};
         }},
        {"an unsigned half word",
         {Suld(Sized, S2D, SizeU16)},
         {},
         {{1, halves}},
         grid,
         [&](uint32_t t) {
             // The half word is put together from its two bytes with the low one first, and the
             // upper 16 bits of the register must be zero.
             return Words{uint32_t{Byte(halves, 0, 0, t % 8, t / 8, 0, 0)} |
                          uint32_t{Byte(halves, 0, 0, t % 8, t / 8, 0, 1)} << 8};
         }},
        {"64 bits", {Suld(Sized, S2D, SizeB64)}, {}, {{1, pairs}}, grid, loaded(pairs, 0b0011)},
        {"a byte address selects the word", {Suld(Sized, S2D, SizeB32, true)}, {}, {{1, single}},
         [](uint32_t t) { return Words{4 * (t % 8), t / 8}; }, word(single)},
        {"128 bits of a 2D array: the layer after the coordinates",
         {Suld(Sized, S2DArray, SizeB128)},
         {},
         {{1, layered}},
         [](uint32_t t) { return Words{t % 4, t / 4 % 4, t / 16}; },
         [&](uint32_t t) { return Texel(layered, 0, t / 16, t % 4, t / 4 % 4); }},
        {"3D",
         {Suld(Sized, S3D, SizeB32)},
         {},
         {{1, volume}},
         [](uint32_t t) { return Words{t % 4, t / 4 % 4, t / 16}; },
         [&](uint32_t t) { return Words{Word32(volume, 0, 0, t % 4, t / 4 % 4, t / 16, 0)}; }},
        {"a buffer",
         {Suld(Sized, SBuffer, SizeB32)},
         {},
         {{1, buffer}},
         [](uint32_t t) { return Words{t * 5 % 64}; },
         [&](uint32_t t) { return Words{Word32(buffer, 0, 0, t * 5 % 64, 0, 0, 0)}; }},
        {"1D", {Suld(Sized, S1D, SizeB64)}, {}, {{1, row}}, [](uint32_t t) { return Words{63 - t}; },
         [&](uint32_t t) { return Select(Texel(row, 0, 0, 63 - t), 0b0011); }},
        {"1D array: the layer after x",
         {Suld(Sized, S1DArray, SizeB32)},
         {},
         {{1, rows}},
         [](uint32_t t) { return Words{t % 16, t / 16}; },
         [&](uint32_t t) { return Words{Word32(rows, 0, t / 16, t % 16, 0, 0, 0)}; }},
    };
    // Results are checked only in registers here. The images are not listed as expected, so their
    // contents after the run are not compared.
    for (const TextureCase& c : cases) Check(c);
}

// Stores leave nothing in registers, so the evidence is the image itself: the expected bytes are
// the old contents with one texel per invocation replaced.
TEST(TextureExecution, ImageStoresWriteTheAddressedTexel) {
    FW_REQUIRE_VULKAN();
    const StorageImages images(23);
    const GuestTexture &floats = images.Floats, &single = images.Single, &bytes = images.Bytes;
    const GuestTexture &signedBytes = images.SignedBytes, &halves = images.Halves, &pairs = images.Pairs;
    const GuestTexture &layered = images.Layered, &volume = images.Volume, &buffer = images.Buffer;
    const GuestTexture &unorm = images.Unorm, &source = images.Words;
    // Destination of the case with two images. Each invocation loads texel (t % 8, t / 8) into R12
    // to R15 and stores it at the swapped position: thread 10 reads (2, 1) and writes (1, 2). The
    // source image must come back unchanged.
    const GuestTexture target = IntegerTexels(Image2D(U4, 8, 8), 40);
    // The data registers start at R8 (operand word 4); the coordinates at R4.
    auto Sust = [](int form, int dim, int sizeOrMask, bool ba = false) {
        // For a store the field named Dest gives the registers the data is read from. Nothing is
        // written to them.
        return Surface(form == 0 ? Id::Sust : Id::SustD, {.Dest = 8, .SrcA = 4, .Dim = dim}, sizeOrMask, ba);
    };
    constexpr int Masked = 0, Sized = 1;
    // The upper half of each word tells the component and the lower half the thread, so a wrong
    // byte in the image shows which register and which invocation it came from.
    auto data = [](uint32_t t) { return Words{0xC0DE0000u + t, 0xBEEF0000u + t, 0xF00D0000u + t, 0xFACE0000u + t}; };
    auto floatData = [](uint32_t t) {
        // Zero, negative and fractional values are all included, and each one is exact in single
        // precision, so the stored bytes can be compared directly.
        return Words{Bits(t * 1.5f), Bits(t * -2.0f), Bits(t + 0.25f), Bits(1000.0f - t)};
    };
    // The order is layer, x, y, z, as AfterStores takes it apart, not the order in which the
    // operands are given to the instruction.
    auto grid = [](uint32_t t) { return std::array<uint32_t, 4>{0, t % 8, t / 8, 0}; };
    // A 3D image has no layers, so the slice t / 16 goes into z and the layer stays 0.
    auto cube = [](uint32_t t) { return std::array<uint32_t, 4>{0, t % 4, t / 4 % 4, t / 16}; };
    // An empty list is padded to eight presets, which checks that a store writes to no result
    // register.
    auto untouched = [](uint32_t) { return Words{}; };
    // A sized store of one register into texel (t mod 8, t / 8) of an 8x8 image.
    auto grid2D = [&](const char* name, int size, const GuestTexture& image, std::function<uint32_t(uint32_t)> value,
                      const std::function<std::vector<uint8_t>(uint32_t)>& texel) {
        // `value` is copied into the lambda because the case outlives this call and runs it later.
        // `texel` is used at once by AfterStores and needs no copy.
        return TextureCase{name,
                           {Sust(Sized, S2D, size)},
                           {},
                           {{1, image}},
                           [value](uint32_t t) { return Words{t % 8, t / 8, 0, 0, value(t)}; },
                           untouched,
                           {{1, AfterStores(image, grid, texel)}}};
    };
    const TextureCase cases[] = {
        {"four float components",
         {Sust(Masked, S2D, 0b1111)},
         {},
         {{1, floats}},
         [&](uint32_t t) { return Join({t % 8, t / 8}, floatData(t), 4); },
         untouched,
         {{1, AfterStores(floats, grid, [&](uint32_t t) { return WordBytes(floatData(t)); })}}},
        {"x of a 32-bit format",
         {Sust(Masked, S2D, 0b0001)},
         {},
         {{1, single}},
         [&](uint32_t t) { return Join({t % 8, t / 8}, data(t), 4); },
         untouched,
         {{1, AfterStores(single, grid, [&](uint32_t t) { return WordBytes({data(t)[0]}); })}}},
        // The selected components take the registers in order; the others are written 0.
        {"x and z of RGBA32",
         {Sust(Masked, S2D, 0b0101)},
         {},
         {{1, source}},
         [&](uint32_t t) { return Join({t % 8, t / 8}, data(t), 4); },
         untouched,
         {{1, AfterStores(source, grid, [&](uint32_t t) { return WordBytes({data(t)[0], 0, data(t)[1], 0}); })}}},
        {"y and w of RGBA32",
         {Sust(Masked, S2D, 0b1010)},
         {},
         {{1, source}},
         [&](uint32_t t) { return Join({t % 8, t / 8}, data(t), 4); },
         untouched,
         {{1, AfterStores(source, grid, [&](uint32_t t) { return WordBytes({0, data(t)[0], 0, data(t)[1]}); })}}},
        {"RGBA8 unorm from floats",
         {Sust(Masked, S2D, 0b1111)},
         {},
         {{1, unorm}},
         [](uint32_t t) {
             Words w{t % 8, t / 8, 0, 0};
             // Each float is a byte value divided by 255, so the conversion back has an exact
             // answer. Thread 1 stores 12, 15, 18 and 21.
             for (uint32_t c = 0; c < 4; c++) w.push_back(Bits(static_cast<float>((t * 4 + c) * 3 % 256) / 255.0f));
             return w;
         },
         untouched,
         {{1, AfterStores(unorm, grid, [](uint32_t t) {
               // The same formula as in the operands, without the division. The two must change
               // together.
               std::vector<uint8_t> texel;
               for (uint32_t c = 0; c < 4; c++) texel.push_back(static_cast<uint8_t>((t * 4 + c) * 3 % 256));
               return texel;
           })}}},
        grid2D("a 32-bit word", SizeB32, single, [&](uint32_t t) { return data(t)[0]; },
               [&](uint32_t t) { return WordBytes({data(t)[0]}); }),
        grid2D("a byte keeps the register's low byte", SizeU8, bytes, [](uint32_t t) { return 0x1200u + t * 3; },
               [](uint32_t t) { return std::vector<uint8_t>{static_cast<uint8_t>(t * 3)}; }),
        grid2D("a signed byte keeps the register's low byte", SizeS8, signedBytes,
               [](uint32_t t) { return 0x3400u + t * 5; },
               [](uint32_t t) { return std::vector<uint8_t>{static_cast<uint8_t>(t * 5)}; }),
        grid2D("a half word keeps the register's low half", SizeU16, halves,
               [](uint32_t t) { return 0xABCD0000u + t * 1111; },
               [](uint32_t t) {
                   // The product passes 16 bits from thread 59 on: 59 * 1111 is 65549, which
                   // leaves 13. In the register the same carry goes into the upper half, so its
                   // low half is 13 too, and the store must keep just that.
                   const auto half = static_cast<uint16_t>(t * 1111);
                   return std::vector<uint8_t>{static_cast<uint8_t>(half), static_cast<uint8_t>(half >> 8)};
               }),
        {"64 bits at a byte address",
         {Sust(Sized, S2D, SizeB64, true)},
         {},
         {{1, pairs}},
         [&](uint32_t t) { return Join({8 * (t % 8), t / 8}, data(t), 4); },
         untouched,
         {{1, AfterStores(pairs, grid, [&](uint32_t t) { return WordBytes({data(t)[0], data(t)[1]}); })}}},
        {"128 bits to a 2D array: the layer after the coordinates",
         {Sust(Sized, S2DArray, SizeB128)},
         {},
         {{1, layered}},
         [&](uint32_t t) { return Join({t % 4, t / 4 % 4, t / 16}, data(t), 4); },
         untouched,
         {{1, AfterStores(layered, [](uint32_t t) { return std::array<uint32_t, 4>{t / 16, t % 4, t / 4 % 4, 0}; },
                          [&](uint32_t t) { return WordBytes(data(t)); })}}},
        {"3D",
         {Sust(Sized, S3D, SizeB32)},
         {},
         {{1, volume}},
         [&](uint32_t t) { return Join({t % 4, t / 4 % 4, t / 16}, data(t), 4); },
         untouched,
         {{1, AfterStores(volume, cube, [&](uint32_t t) { return WordBytes({data(t)[0]}); })}}},
        {"a buffer",
         {Sust(Sized, SBuffer, SizeB32)},
         {},
         {{1, buffer}},
         [&](uint32_t t) { return Join({63 - t}, data(t), 4); },
         untouched,
         {{1, AfterStores(buffer, [](uint32_t t) { return std::array<uint32_t, 4>{0, 63 - t, 0, 0}; },
                          [&](uint32_t t) { return WordBytes({data(t)[0]}); })}}},
        {"a texel copied from one image to another, transposed",
         {Surface(Id::SuldD, {.Dest = 12, .SrcA = 4}, SizeB128),
          Surface(Id::SustD, {.Dest = 12, .SrcA = 6, .Tid = 2}, SizeB128)},
         {},
         {{1, source}, {2, target}},
         [](uint32_t t) { return Words{t % 8, t / 8, t / 8, t % 8}; },
         untouched,
         {{1, source.Bytes},
          {2, AfterStores(target, [](uint32_t t) { return std::array<uint32_t, 4>{0, t / 8, t % 8, 0}; },
                          [&](uint32_t t) { return WordBytes(Texel(source, 0, 0, t % 8, t / 8)); })}}},
    };
    // Since whole images are compared, the rows with a mask also check the components that the
    // mask leaves out, which must become 0 and not keep their old value.
    for (const TextureCase& c : cases) Check(c);
}

// A bindless instruction whose handle the program reads from a constant buffer uses the texture
// that handle names, as a bound one does.
TEST(TextureExecution, HandlesReadFromAConstantBufferNameTheirTexture) {
    // The handle is not part of the instruction here. The translator has to trace the register
    // back to the constant buffer read that filled it, and report the texture by that slot and
    // offset.
    FW_REQUIRE_VULKAN();
    const GuestTexture texels = IntegerTexels(Image2D(U4, 8, 8), 35);
    const GuestTexture image = IntegerTexels(Image2D(TextureFormat::R32Uint, 8, 8), 36);
    auto grid = [](uint32_t t) { return Words{t % 8, t / 8}; };
    // The program first reads offset 5 of slot 3 into R12, a register outside operands and
    // results, then uses it as the handle. That offset is the key under which the texture is
    // listed.
    TextureCase fetch{"a bindless fetch",
                      {MovC(12, 3, 5), TldB({.Dest = R, .SrcA = 4, .SrcB = 12, .Dim = D2})},
                      {{5, texels}},
                      {},
                      grid,
                      [&](uint32_t t) { return Texel(texels, 0, 0, t % 8, t / 8); }};
    // Without the slot the host would know the texture only as a bound one, and the check of the
    // reported slot would fail.
    fetch.HandleSlot = 3;
    Check(fetch);
    // The image load takes its handle from source C where the fetch takes it from B, so the two go
    // through different operands. It uses offset 7, which keeps the two handles apart.
    TextureCase load{"a bindless image load",
                     {MovC(12, 3, 7), Surface(Id::SuldDB, {.Dest = R, .SrcA = 4, .SrcC = 12}, SizeB32)},
                     {},
                     {{7, image}},
                     grid,
                     [&](uint32_t t) { return Words{Word32(image, 0, 0, t % 8, t / 8, 0, 0)}; }};
    load.HandleSlot = 3;
    Check(load);
}

// Atomics change images while other invocations do the same, so the expected contents have to be
// ones that don't depend on the order of the threads.
TEST(TextureExecution, ImageAtomicsChangeTheAddressedTexel) {
    FW_REQUIRE_VULKAN();
    // Just four texels for 64 invocations, so 16 of them compete for each. If the updates were
    // plain loads and stores, some of them could be lost and the totals would be wrong.
    const GuestTexture counters = IntegerTexels(Image2D(TextureFormat::R32Uint, 4, 1), 37);
    const GuestTexture cells = IntegerTexels(Image2D(TextureFormat::R32Uint, 8, 8), 38);
    // Reads the original contents, which the test never changes. The device works on a copy inside
    // the job, and the expected results are separate byte lists.
    auto cell = [&](uint32_t t) { return Word32(cells, 0, 0, t % 8, t / 8, 0, 0); };
    // Floats k + 0.5 (k from 0 to 63), each exchanged for the float bits 0xC0000000 + t: the old
    // value comes back as its bits, not as its value converted to an integer.
    GuestTexture floats = Image2D(TextureFormat::R32Float, 8, 8);
    floats.Bytes.resize(floats.TotalBytes());
    for (uint32_t i = 0; i < 64; i++) {
        // The fraction of 0.5 means that a conversion to an integer on the way back would lose
        // something and show up as a wrong word.
        const float value = static_cast<float>(i) + 0.5f;
        std::memcpy(&floats.Bytes[4 * i], &value, 4);
    }
    // A copy of the starting contents, into which the loop below writes the new values. It has to
    // be taken after the floats are filled in.
    std::vector<uint8_t> exchanged = floats.Bytes;
    auto floatCell = [&](uint32_t t) { return Word32(floats, 0, 0, t % 8, t / 8, 0, 0); };
    // The two lists from the counters begin with the same contents, because each case binds the
    // untouched image again. One case doesn't see the sums of the other.
    std::vector<uint8_t> sums = counters.Bytes, minima = counters.Bytes, swapped = cells.Bytes;
    // Running the threads one after the other gives the right totals, because neither addition nor
    // the minimum depends on the order. The compare and swap and the exchange have a texel for
    // each thread.
    for (uint32_t t = 0; t < kThreads; t++) {
        uint32_t sum, minimum;
        std::memcpy(&sum, &sums[4 * (t % 4)], 4);
        std::memcpy(&minimum, &minima[4 * (t % 4)], 4);
        // Additions wrap at 32 bits, as the atomic does. The first counter gets 1 + 5 + ... + 61 =
        // 496 from its 16 invocations.
        sum += t + 1;
        // The smallest operand for a counter comes from the first thread that uses it. The first
        // counter starts as 0x25003A3F and ends as 0x10000000, unless a start value were lower.
        // The comparison is unsigned.
        minimum = std::min(minimum, 0x10000000u + t * 0x01000000u);
        std::memcpy(&sums[4 * (t % 4)], &sum, 4);
        std::memcpy(&minima[4 * (t % 4)], &minimum, 4);
        const uint32_t replacement = 0xC0000000u + t;
        std::memcpy(&exchanged[floats.TexelOffset(0, 0, t % 8, t / 8)], &replacement, 4);
        // Even threads pass the value the cell holds, so their swap succeeds. Odd ones pass its
        // complement, which can never be equal, so their cell keeps its old value and the list is
        // left alone.
        if (t % 2 == 0) {
            const uint32_t value = 0xA0000000u + t;
            std::memcpy(&swapped[cells.TexelOffset(0, 0, t % 8, t / 8)], &value, 4);
        }
    }
    // The add and minimum rows expect nothing in registers, because the old value that one
    // invocation sees depends on the order. The other two have one invocation per texel, so the
    // old value is known and is checked, also when the swap fails.
    const TextureCase cases[] = {
        {"adds from every invocation, the old value dropped",
         {Suatom(Id::Suatom, {.Dest = RZ, .SrcA = 4, .SrcB = 8}, 0, 0)},
         {},
         {{1, counters}},
         [](uint32_t t) { return Words{t % 4, 0, 0, 0, t + 1}; },
         [](uint32_t) { return Words{}; },
         {{1, sums}}},
        {"a reduction to the minimum",
         {Surface(Id::Sured, {.Dest = 8, .SrcA = 4}, 0, false, 1)},
         {},
         {{1, counters}},
         [](uint32_t t) { return Words{t % 4, 0, 0, 0, 0x10000000u + t * 0x01000000u}; },
         [](uint32_t) { return Words{}; },
         {{1, minima}}},
        {"compare and swap: the compare value from B, then the new value",
         {Suatom(Id::SuatomCas, {.Dest = R, .SrcA = 4, .SrcB = 8}, 0)},
         {},
         {{1, cells}},
         [&](uint32_t t) { return Words{t % 8, t / 8, 0, 0, t % 2 == 0 ? cell(t) : ~cell(t), 0xA0000000u + t}; },
         [&](uint32_t t) { return Words{cell(t)}; },
         {{1, swapped}}},
        {"an exchange on a float image gives back the old value's bits",
         {Suatom(Id::Suatom, {.Dest = R, .SrcA = 4, .SrcB = 8}, 3, 8)},
         {},
         {{1, floats}},
         [](uint32_t t) { return Words{t % 8, t / 8, 0, 0, 0xC0000000u + t}; },
         [&](uint32_t t) { return Words{floatCell(t)}; },
         {{1, exchanged}}},
    };
    // Both the returned registers and the final images are compared for each row, so an atomic
    // that returns the right value without storing its result still fails.
    for (const TextureCase& c : cases) Check(c);
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
