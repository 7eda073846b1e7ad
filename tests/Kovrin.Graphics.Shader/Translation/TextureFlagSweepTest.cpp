// Every flag combination of the texture, compact texture and surface instructions' source layouts
// (and every surface dimension, size and format form) translates in a fragment program and gives a
// module that passes the Khronos validator for Vulkan 1.1 (the library spirv-val is built on,
// called in-process: the sweeps check thousands of modules). The results go to the colour output,
// so nothing is dropped as unused. Outside fragment programs samples have no implicit level: the
// sample, gather, query and compact sweeps run in a vertex program as well.

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TextureWords.h"
#include "tests/Kovrin.Graphics.Shader/Translation/TranslationHarness.h"

#include <spirv-tools/libspirv.hpp>

#include <cstring>
#include <functional>
#include <sstream>

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;

// Combinations no guest texture can take (a depth compare of a 3D texture, a fetch from a cube, a
// gather from a 3D texture) read 0 (see the texture emission tests); here they only have to give
// valid modules like every other combination.

namespace {

struct Combination {
    std::string Name;
    uint64_t Word;
    // Instructions after `Word` (other accesses of the same texture).
    std::vector<uint64_t> Then = {};
};

// One combination per set of field values (field i from 0 below `sizes`[i]): the word `word`
// makes of them, named `name` followed by the values.
void Product(std::vector<Combination>& out, const std::string& name, std::vector<int> sizes,
             const std::function<uint64_t(const std::vector<int>&)>& word) {
    std::vector<int> values(sizes.size(), 0);
    while (true) {
        std::ostringstream text;
        text << name;
        for (int v : values) text << ' ' << v;
        out.push_back({text.str(), word(values)});
        size_t i = 0;
        for (; i < values.size(); i++) {
            if (++values[i] < sizes[i]) break;
            values[i] = 0;
        }
        if (i == values.size()) break;
    }
}

class TextureFlagSweep : public TranslationHarness {
protected:
    // Translates each combination alone in a `stage` program and lists those that fail to
    // translate or to validate, with the first line of the reason. A fragment program sends
    // R0-R3 to its colour output, a vertex program to the position, so nothing is dropped.
    std::string Failures(const std::vector<Combination>& combinations, ShaderStage stage = ShaderStage::Fragment) {
        spvtools::SpirvTools validator(SPV_ENV_VULKAN_1_1);
        std::string messages;
        validator.SetMessageConsumer([&messages](spv_message_level_t, const char*, const spv_position_t&,
                                                 const char* message) {
            if (messages.empty()) messages = message;
        });
        std::string failures;
        Host.GraphicsState.OriginUpperLeft = true;  // as every Vulkan host has it
        const bool isFragment = stage == ShaderStage::Fragment;
        const std::vector<uint8_t> header = Header(StageHeader(stage, isFragment ? 0xF : 0));
        for (const Combination& c : combinations) {
            Host.NextBinding = 1;
            std::vector<uint64_t> program{c.Word};
            program.insert(program.end(), c.Then.begin(), c.Then.end());
            if (!isFragment) program.push_back(Ast(0, kPositionOffset, 4));
            program.push_back(Exit());
            SetCode(program, header);
            std::string reason;
            try {
                Kovrin::Common::Arena arena;
                Kovrin::Common::ArenaScope scope(arena);
                auto context = Translation::Translator::DecodeShader(0, Host, Options);
                const std::vector<uint8_t> module = context->Translate().ModuleBytes;
                std::vector<uint32_t> words(module.size() / 4);
                std::memcpy(words.data(), module.data(), words.size() * 4);
                messages.clear();
                if (!validator.Validate(words)) {
                    reason = messages.empty() ? "invalid module" : messages;
                }
            } catch (const std::exception& e) {
                reason = std::string("exception: ") + e.what();
            }
            if (!reason.empty()) failures += c.Name + ": " + reason.substr(0, reason.find('\n')) + "\n";
        }
        return failures;
    }

    static constexpr int kPositionOffset = 0x70;
};

// The combinations of a texture instruction whose first field is the dimension: `name` over fields
// of `sizes`, the bound form and, with `withBindless`, the bindless one (named `bindlessName`).
// `word` makes the instruction of a form from the registers R4 upward (A) and R8 upward (B).
using TextureWord = std::function<uint64_t(bool bindless, const TexFields& fields, const std::vector<int>& values)>;
std::vector<Combination> BoundAndBindless(const std::string& name, const std::string& bindlessName,
                                          const std::vector<int>& sizes, bool withBindless, const TextureWord& word) {
    std::vector<Combination> all;
    for (bool bindless : {false, true}) {
        if (bindless && !withBindless) break;
        Product(all, bindless ? bindlessName : name, sizes, [&word, bindless](const std::vector<int>& v) {
            return word(bindless, {.SrcA = 4, .SrcB = 8, .Dim = v[0]}, v);
        });
    }
    return all;
}

// Samples over every dimension, level mode, depth compare and offset switch.
std::vector<Combination> Samples(bool withBindless) {
    return BoundAndBindless("TEX dim lod dc aoffi", "TEX.B dim lod dc aoffi", {8, 8, 2, 2}, withBindless,
                            [](bool bindless, const TexFields& f, const std::vector<int>& v) {
                                return bindless ? TexB(f, v[1], v[2], v[3]) : Tex(f, v[1], v[2], v[3]);
                            });
}

// Fetches over every dimension, level switch, multisample switch and offset switch.
std::vector<Combination> Fetches(bool withBindless) {
    return BoundAndBindless("TLD dim lod ms toff", "TLD.B dim lod ms toff", {8, 2, 2, 2}, withBindless,
                            [](bool bindless, const TexFields& f, const std::vector<int>& v) {
                                return bindless ? TldB(f, v[1], v[2], v[3]) : Tld(f, v[1], v[2], v[3]);
                            });
}

// Gathers over every dimension, offset mode and depth compare.
std::vector<Combination> Gathers(bool withBindless) {
    return BoundAndBindless("TLD4 dim offset dc", "TLD4.B dim offset dc", {8, 4, 2}, withBindless,
                            [](bool bindless, const TexFields& f, const std::vector<int>& v) {
                                return bindless ? Tld4B(f, v[1], 1, v[2]) : Tld4(f, v[1], 1, v[2]);
                            });
}

// The compact forms over every target, write mask, second destination and half-result form.
std::vector<Combination> CompactForms() {
    std::vector<Combination> all;
    const InstEmitterId forms[] = {InstEmitterId::Texs, InstEmitterId::TexsF16, InstEmitterId::Tlds,
                                   InstEmitterId::TldsF16};
    for (InstEmitterId form : forms) {
        Product(
            all, "TEXS/TLDS form " + std::to_string(static_cast<int>(form)) + " target wmask dest2", {16, 8, 2},
            [form](const std::vector<int>& v) {
                return Texs(form, 0, v[2] != 0 ? 2 : static_cast<int>(RZ), 4, 8, v[0], v[1]);
            });
    }
    for (InstEmitterId form : {InstEmitterId::Tld4s, InstEmitterId::Tld4sF16}) {
        Product(all, "TLD4S form " + std::to_string(static_cast<int>(form)) + " dc aoffi dest2",
                                  {2, 2, 2}, [form](const std::vector<int>& v) {
                                      return Tld4s(form, 0, v[2] != 0 ? 2 : static_cast<int>(RZ), 4, 8, 1, v[0], v[1]);
                                  });
    }
    return all;
}

TEST_F(TextureFlagSweep, SamplesOverDimensionLevelModeDepthCompareAndOffset) {
    const std::vector<Combination> all = Samples(true);
    EXPECT_EQ(Failures(all), "");
    EXPECT_EQ(Failures(all, ShaderStage::Vertex), "");
}

TEST_F(TextureFlagSweep, FetchesOverDimensionLevelMultisampleAndOffset) {
    EXPECT_EQ(Failures(Fetches(true)), "");
    Host.SamplerTypes[{1, -1}] = SamplerType::TextureBuffer;
    std::vector<Combination> buffers;
    Product(buffers, "TLD of a buffer lod", {2}, [](const std::vector<int>& v) {
        return Tld({.SrcA = 4, .SrcB = 8, .Dim = 0}, v[0]);
    });
    Product(buffers, "TLDS of a buffer target", {1}, [](const std::vector<int>&) {
        return Texs(InstEmitterId::Tlds, 0, 2, 4, 8, 0, 0);
    });
    EXPECT_EQ(Failures(buffers), "");
}

TEST_F(TextureFlagSweep, GathersOverDimensionOffsetModeAndDepthCompare) {
    const std::vector<Combination> all = Gathers(true);
    EXPECT_EQ(Failures(all), "");
    EXPECT_EQ(Failures(all, ShaderStage::Vertex), "");
}

TEST_F(TextureFlagSweep, LevelQueriesDerivativesAndHeaderQueries) {
    std::vector<Combination> all;
    for (bool bindless : {false, true}) {
        Product(all, bindless ? "TMML.B dim" : "TMML dim", {8}, [bindless](const std::vector<int>& v) {
            return Tmml({.SrcA = 4, .SrcB = 8, .Dim = v[0], .WMask = 15}, bindless);
        });
        Product(all, bindless ? "TXD.B dim toff" : "TXD dim toff", {8, 2}, [bindless](const std::vector<int>& v) {
            return Txd({.SrcA = 4, .SrcB = 8, .Dim = v[0]}, v[1], bindless);
        });
        Product(all, bindless ? "TXQ.B query wmask" : "TXQ query wmask", {3, 16}, [bindless](const std::vector<int>& v) {
            static constexpr int kQueries[] = {1, 2, 5};
            return Txq({.SrcA = 4, .WMask = v[1]}, kQueries[v[0]], bindless);
        });
    }
    EXPECT_EQ(Failures(all), "");
    EXPECT_EQ(Failures(all, ShaderStage::Vertex), "");
}

// Size, level-count and sample-count queries of every kind of texture the host can report: only
// multisampled 2D textures have a sample count, only textures with mipmaps a level count, and a
// buffer has one size component.
TEST_F(TextureFlagSweep, HeaderQueriesOverEveryHostTextureType) {
    const SamplerType types[] = {
        SamplerType::Texture1D,
        SamplerType::Texture1D | SamplerType::Array,
        SamplerType::TextureBuffer,
        SamplerType::Texture2D,
        SamplerType::Texture2D | SamplerType::Array,
        SamplerType::Texture2D | SamplerType::Multisample,
        SamplerType::Texture2D | SamplerType::Array | SamplerType::Multisample,
        SamplerType::Texture3D,
        SamplerType::TextureCube,
        SamplerType::TextureCube | SamplerType::Array,
    };
    for (SamplerType type : types) {
        Host.SamplerTypes[{1, -1}] = type;
        std::vector<Combination> all;
        Product(all, "TXQ of " + SamplerTypeExtensions::Name(type) + " query wmask", {2, 16},
                [](const std::vector<int>& v) { return Txq({.SrcA = 4, .WMask = v[1]}, v[0] + 1); });
        EXPECT_EQ(Failures(all), "");
    }
}

TEST_F(TextureFlagSweep, CompactFormsOverTargetsHalfResultsAndSecondDestination) {
    const std::vector<Combination> all = CompactForms();
    EXPECT_EQ(Failures(all), "");
    EXPECT_EQ(Failures(all, ShaderStage::Vertex), "");
}

// Textures of integer texels give their texels as float bits, whatever the instruction.
TEST_F(TextureFlagSweep, BoundFormsOfIntegerTextures) {
    std::vector<Combination> all = Samples(false);
    for (const auto& list : {Fetches(false), Gathers(false), CompactForms()}) {
        all.insert(all.end(), list.begin(), list.end());
    }
    for (TextureFormat format : {TextureFormat::R32Uint, TextureFormat::R32Sint}) {
        Host.SamplerFormats[{1, -1}] = format;
        EXPECT_EQ(Failures(all), "") << TextureFormatExtensions::Name(format);
    }
}

TEST_F(TextureFlagSweep, SurfaceAtomicsOverDimensionSizeOperationAndByteAddressing) {
    std::vector<Combination> all;
    const InstEmitterId forms[] = {InstEmitterId::SuatomB, InstEmitterId::Suatom, InstEmitterId::SuatomB2,
                                   InstEmitterId::SuatomCasB, InstEmitterId::SuatomCas};
    for (InstEmitterId form : forms) {
        Product(all, "SUATOM form " + std::to_string(static_cast<int>(form)) + " dim size ba", {8, 8, 2},
                [form](const std::vector<int>& v) {
                    return Suatom(form, {.Dest = 0, .SrcA = 4, .SrcB = 8, .SrcC = 12, .Dim = v[0]}, v[1], 0, v[2]);
                });
    }
    Product(all, "SUATOM size op", {8, 16}, [](const std::vector<int>& v) {
        return Suatom(InstEmitterId::Suatom, {.Dest = 0, .SrcA = 4, .SrcB = 8, .Dim = 3}, v[0], v[1]);
    });
    for (InstEmitterId form : {InstEmitterId::SuredB, InstEmitterId::Sured}) {
        Product(all, "SURED form " + std::to_string(static_cast<int>(form)) + " dim size ba", {8, 8, 2},
                [form](const std::vector<int>& v) {
                    return Surface(form, {.Dest = 0, .SrcA = 4, .SrcC = 12, .Dim = v[0]}, v[1], v[2]);
                });
        Product(all, "SURED form " + std::to_string(static_cast<int>(form)) + " size op", {8, 8},
                [form](const std::vector<int>& v) {
                    return Surface(form, {.Dest = 0, .SrcA = 4, .SrcC = 12, .Dim = 3}, v[0], false, v[1]);
                });
    }
    Host.ImageFormats[{1, -1}] = TextureFormat::R32Sint;
    EXPECT_EQ(Failures(all), "");
}

// Atomics whose format is the host's (sizes 6 and 7) on an image of every format the host can
// report: the unsupported ones are refused, the others give valid modules.
TEST_F(TextureFlagSweep, SurfaceAtomicsOverEveryHostFormat) {
    std::vector<Combination> all;
    for (InstEmitterId form : {InstEmitterId::Suatom, InstEmitterId::SuatomCas}) {
        Product(all, "SUATOM form " + std::to_string(static_cast<int>(form)) + " size op", {2, 16},
                [form](const std::vector<int>& v) {
                    return Suatom(form, {.Dest = 0, .SrcA = 4, .SrcB = 8, .Dim = 3}, 6 + v[0], v[1]);
                });
    }
    Product(all, "SURED size op", {2, 8}, [](const std::vector<int>& v) {
        return Surface(InstEmitterId::Sured, {.Dest = 0, .SrcA = 4, .Dim = 3}, 6 + v[0], false, v[1]);
    });
    for (int format = 0; format <= static_cast<int>(TextureFormat::R11G11B10Float); format++) {
        Host.ImageFormats[{1, -1}] = static_cast<TextureFormat>(format);
        EXPECT_EQ(Failures(all), "") << TextureFormatExtensions::Name(static_cast<TextureFormat>(format));
    }
}

TEST_F(TextureFlagSweep, SurfaceLoadsAndStoresOverDimensionSizeMaskAndCacheMode) {
    std::vector<Combination> all;
    for (InstEmitterId form : {InstEmitterId::SuldDB, InstEmitterId::SuldD, InstEmitterId::SustDB,
                               InstEmitterId::SustD}) {
        Product(all, "sized form " + std::to_string(static_cast<int>(form)) + " dim size ba cache", {8, 8, 2, 2},
                [form](const std::vector<int>& v) {
                    return Surface(form, {.Dest = 0, .SrcA = 4, .SrcC = 12, .Dim = v[0]}, v[1], v[2], v[3]);
                });
    }
    for (InstEmitterId form : {InstEmitterId::SuldB, InstEmitterId::Suld, InstEmitterId::SustB, InstEmitterId::Sust}) {
        Product(all, "masked form " + std::to_string(static_cast<int>(form)) + " dim rgba", {8, 16},
                [form](const std::vector<int>& v) {
                    return Surface(form, {.Dest = 0, .SrcA = 4, .SrcC = 12, .Dim = v[0]}, v[1]);
                });
    }
    Host.ImageFormats[{1, -1}] = TextureFormat::R8G8B8A8Unorm;
    EXPECT_EQ(Failures(all), "");
}

// Two accesses of one image: its declaration follows every use (a store, then a load, of an image
// of unknown format needs the capabilities of both), whatever the order and the cache mode.
TEST_F(TextureFlagSweep, SurfaceAccessPairsOfOneImage) {
    struct Access {
        const char* Name;
        InstEmitterId Form;
        int SizeOrMask;
        int CacheOp;
    };
    const Access accesses[] = {
        {"SULD", InstEmitterId::Suld, 15, 0},     {"SULD.CG", InstEmitterId::Suld, 3, 1},
        {"SUST", InstEmitterId::Sust, 15, 0},     {"SUST.CG", InstEmitterId::Sust, 1, 1},
        {"SULD.D", InstEmitterId::SuldD, 4, 0},   {"SUST.D", InstEmitterId::SustD, 4, 1},
    };
    std::vector<Combination> all;
    for (int dim = 0; dim < 6; dim++) {
        for (const Access& first : accesses) {
            for (const Access& second : accesses) {
                auto word = [dim](const Access& access, int dest) {
                    return Surface(access.Form, {.Dest = dest, .SrcA = 4, .Dim = dim}, access.SizeOrMask, false,
                                   access.CacheOp);
                };
                all.push_back({std::string(first.Name) + " then " + second.Name + " dim " + std::to_string(dim),
                               word(first, 0), {word(second, 20)}});
            }
        }
    }
    EXPECT_EQ(Failures(all), "");
}

}  // namespace
