// The guest side of the execution harness: texture geometry, the support buffer a host supplies,
// and the reading of a translated module's resource report into the bindings a host makes.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "Kovrin.Graphics.Shader/SupportBuffer.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanRun.h"

namespace Kovrin::Graphics::Shader::Testing {

namespace {

// A type can carry bits outside SamplerType::Mask, so the functions below mask it before comparing
// it with Texture3D or TextureBuffer.
SamplerType BaseOf(SamplerType type) { return type & SamplerType::Mask; }

// Member `name` of `entry` as an integer in [low, high]; false with `error` naming the entry's
// array when it is absent or out of range.
bool Member(const nlohmann::json& entry, const char* array, const char* name, std::int64_t low, std::int64_t high,
            std::int64_t& value, std::string& error) {
    const auto found = entry.find(name);
    // The type test has to come first: the JSON library also orders values of different types, so
    // a string would be compared with the bounds instead of being refused. On failure `value`
    // keeps what it held.
    if (found == entry.end() || !found->is_number_integer() || *found < low || *found > high) {
        error = std::string("an \"") + array + "\" entry of the report has no \"" + name + "\" from " +
                std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    value = found->get<std::int64_t>();
    return true;
}

// The report's array `name` of objects, or null with `error` filled.
const nlohmann::json* Entries(const nlohmann::json& root, const char* name, std::string& error) {
    const auto found = root.find(name);
    if (found == root.end() || !found->is_array()) {
        error = std::string("the report has no array \"") + name + "\"";
        return nullptr;
    }
    // An empty array passes and is returned non-null, so a report with no entries of a kind is
    // valid.
    if (!std::all_of(found->begin(), found->end(), [](const nlohmann::json& e) { return e.is_object(); })) {
        error = std::string("a \"") + name + "\" entry of the report is no object";
        return nullptr;
    }
    // The pointer refers into `root`, which must outlive it and stay unmodified while the entries
    // are read.
    return &*found;
}

bool ParseReport(const std::string& report, nlohmann::json& root, std::string& error) {
    // The last argument turns exceptions off. Malformed text then yields a discarded value, which
    // is no object either, so the one test below covers both bad syntax and a wrong top-level
    // type.
    root = nlohmann::json::parse(report, nullptr, false);
    if (!root.is_object()) {
        error = "the report is no JSON object";
        return false;
    }
    return true;
}

// What a buffer binding names, for telling two reports' claims on one binding apart.
bool SameBuffer(const BufferDescriptor& a, const BufferDescriptor& b) {
    // Set and Binding are left out because the caller has matched them already, and Flags because
    // two stages may use one buffer differently.
    return a.Slot == b.Slot && a.CbSlot == b.CbSlot && a.CbOffset == b.CbOffset;
}

}  // namespace

// --- Textures ---

std::size_t GuestTexture::TexelBytes() const { return Vk::FormatOf(Format).Bytes; }

// Each dimension halves per level and stops at 1: a 16 by 4 texture has level 3 of 2 by 1, as 4 >>
// 3 would give 0. Only a 3D texture has a depth here; array layers are counted apart and do not
// shrink. `level` must be below 32 for the shift to be defined.
std::array<std::uint32_t, 3> GuestTexture::LevelSize(std::uint32_t level) const {
    auto at = [level](std::uint32_t size) { return std::max<std::uint32_t>(1, size >> level); };
    return {at(Width), at(Height), BaseOf(Type) == SamplerType::Texture3D ? at(Depth) : 1u};
}

// Texels are tightly packed: whole levels from the largest down, in each level its layers, then
// slices, rows and texels. With a 4 by 4 texture of one layer and 4-byte texels, level 1 starts at
// byte 64, and its texel (1, 1) is number 3 there, at byte 76.
std::size_t GuestTexture::TexelOffset(std::uint32_t level, std::uint32_t layer, std::uint32_t x, std::uint32_t y,
                                      std::uint32_t z) const {
    std::size_t offset = 0;
    for (std::uint32_t l = 0; l < level; l++) {
        const auto size = LevelSize(l);
        // Widening the first factor makes the whole product std::size_t; the 32-bit factors alone
        // could wrap.
        offset += std::size_t{size[0]} * size[1] * size[2] * Layers * TexelBytes();
    }
    const auto size = LevelSize(level);
    const std::size_t texel = ((std::size_t{layer} * size[2] + z) * size[1] + y) * size[0] + x;
    return offset + texel * TexelBytes();
}

std::size_t GuestTexture::TotalBytes() const {
    if (BaseOf(Type) == SamplerType::TextureBuffer) {
        // With a RawFormat the size is that of the supplied bytes, since Format's texel size is
        // not used for it.
        return RawFormat != 0 ? Bytes.size() : std::size_t{Width} * TexelBytes();
    }
    // The offset of the level one past the last is the sum of all levels before it, which is the
    // size of the whole texture.
    return TexelOffset(Levels, 0, 0);
}

// `image` is tested first, so Separate matters only for sampled descriptors. Among the separate
// ones, type None marks a sampler without a texture.
DescriptorKind KindOf(const TextureDescriptor& descriptor, bool image) {
    const bool buffer = BaseOf(descriptor.Type) == SamplerType::TextureBuffer;
    if (image) return buffer ? DescriptorKind::StorageTexelBuffer : DescriptorKind::StorageImage;
    if (descriptor.Separate) {
        return descriptor.Type == SamplerType::None ? DescriptorKind::Sampler : DescriptorKind::SampledImage;
    }
    return buffer ? DescriptorKind::UniformTexelBuffer : DescriptorKind::CombinedImageSampler;
}

// All words start at zero; then the first word of each render scale field and the point size
// become 1.0, stored as float bits. The SupportBuffer offsets are in bytes, hence the divisions by
// 4.
std::vector<std::uint32_t> NeutralSupportBuffer() {
    std::vector<std::uint32_t> words(SupportBuffer::RequiredSize / 4);
    const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
    for (int i = 0; i < SupportBuffer::RenderScaleMaxCount; i++) {
        words[(SupportBuffer::RenderScaleOffset + i * SupportBuffer::FieldSize) / 4] = one;
    }
    words[SupportBuffer::PointSizeOffset / 4] = one;
    return words;
}

// --- Guest resources ---

void GuestResources::BindTexture(const TextureDescriptor& descriptor, bool image, int texture) {
    BindTextures(descriptor, image, {texture});
}

// `elements` holds one texture index per array element of the binding; BindTexture passes a list
// of one.
void GuestResources::BindTextures(const TextureDescriptor& descriptor, bool image, std::vector<int> elements) {
    TextureBindings.push_back({descriptor.Set, descriptor.Binding, KindOf(descriptor, image), std::move(elements)});
}

// Writes three words: the low and high halves of the address, then the size in bytes. A buffer of
// 64 words at 0x1'0000'1000 with wordOffset 8 gives words[8] = 0x1000, words[9] = 1 and words[10]
// = 256. The constant buffer only grows, with zeros in any gap, so descriptors set earlier
// survive.
void GuestResources::SetDescriptor(int slot, int wordOffset, const GuestBuffer& buffer) {
    std::vector<std::uint32_t>& words = ConstantBufferWords[slot];
    if (words.size() < static_cast<std::size_t>(wordOffset) + 3) {
        words.resize(static_cast<std::size_t>(wordOffset) + 3);
    }
    words[wordOffset] = static_cast<std::uint32_t>(buffer.Address);
    words[wordOffset + 1] = static_cast<std::uint32_t>(buffer.Address >> 32);
    words[wordOffset + 2] = static_cast<std::uint32_t>(buffer.Words.size() * 4);
}

// Can be called once per stage: a buffer that both reports name on the same binding is kept once,
// with the flags of both.
bool GuestResources::BindReportBuffers(const std::string& report, std::string& error) {
    error.clear();
    nlohmann::json root;
    if (!ParseReport(report, root, error)) return false;
    const nlohmann::json* cbufs = Entries(root, "cbufs", error);
    // "sbufs" is looked up only when "cbufs" was found, so the single null test below covers both
    // and `error` still names the first failure.
    const nlohmann::json* sbufs = cbufs != nullptr ? Entries(root, "sbufs", error) : nullptr;
    if (sbufs == nullptr) return false;
    // The work is done on copies that replace the members only at the end, so a report refused
    // halfway leaves the earlier bindings as they were.
    std::vector<BufferDescriptor> constantBuffers = ConstantBuffers, storageBuffers = StorageBuffers;
    // Adds `buffer` to `kind` unless an earlier report bound the same buffer there; false when the
    // binding holds something else.
    auto add = [&](std::vector<BufferDescriptor>& kind, const BufferDescriptor& buffer, const char* name) {
        // Both lists are searched because constant and storage buffers share the binding numbers
        // of a set. A match in the list of the other kind is a conflict even if the slots agree,
        // which is why the list's address is compared too.
        for (std::vector<BufferDescriptor>* list : {&constantBuffers, &storageBuffers}) {
            for (BufferDescriptor& bound : *list) {
                if (bound.Set != buffer.Set || bound.Binding != buffer.Binding) continue;
                if (list == &kind && SameBuffer(bound, buffer)) {
                    bound.Flags |= buffer.Flags;  // written when either stage writes it
                    return true;
                }
                error = std::string("binding ") + std::to_string(buffer.Binding) + " of the report's \"" + name +
                        "\" is bound to another resource already";
                return false;
            }
        }
        kind.push_back(buffer);
        return true;
    };
    for (const nlohmann::json& entry : *cbufs) {
        std::int64_t binding = 0, slot = 0;
        // The short-circuit order matters: `add` runs only once the members are read and
        // range-checked, so the narrowing casts lose nothing.
        if (!Member(entry, "cbufs", "binding", 0, INT32_MAX, binding, error) ||
            !Member(entry, "cbufs", "slot", 0, 17, slot, error) ||
            !add(constantBuffers, {0, static_cast<std::int32_t>(binding), static_cast<std::uint8_t>(slot), 0, 0, 0},
                 "cbufs")) {
            return false;
        }
    }
    for (const nlohmann::json& entry : *sbufs) {
        std::int64_t binding = 0, slot = 0, cbSlot = 0, cbOffset = 0, flags = 0;
        // The upper bounds keep each value within its descriptor field: 0xFFFF is the most a
        // 16-bit CbOffset holds, and UINT32_MAX the most for Flags.
        if (!Member(entry, "sbufs", "binding", 0, INT32_MAX, binding, error) ||
            !Member(entry, "sbufs", "slot", 0, 15, slot, error) ||
            !Member(entry, "sbufs", "cb_slot", 0, 17, cbSlot, error) ||
            !Member(entry, "sbufs", "cb_offset", 0, 0xFFFF, cbOffset, error) ||
            !Member(entry, "sbufs", "flags", 0, UINT32_MAX, flags, error) ||
            !add(storageBuffers,
                 {0, static_cast<std::int32_t>(binding), static_cast<std::uint8_t>(slot),
                  static_cast<std::uint8_t>(cbSlot), static_cast<std::uint16_t>(cbOffset),
                  static_cast<std::uint32_t>(flags)},
                 "sbufs")) {
            return false;
        }
    }
    ConstantBuffers = std::move(constantBuffers);
    StorageBuffers = std::move(storageBuffers);
    return true;
}

// Only reads: no binding is made here, and `descriptors` is replaced as a whole on success and
// untouched on failure.
bool GuestResources::ReadReportTextures(const std::string& report, bool image,
                                        std::vector<TextureDescriptor>& descriptors, std::string& error) {
    error.clear();
    nlohmann::json root;
    if (!ParseReport(report, root, error)) return false;
    const char* name = image ? "images" : "textures";
    const nlohmann::json* entries = Entries(root, name, error);
    if (entries == nullptr) return false;
    std::vector<TextureDescriptor> read;
    for (const nlohmann::json& entry : *entries) {
        std::int64_t binding = 0, type = 0, cbufSlot = 0, handle = 0, array = 0, flags = 0;
        if (!Member(entry, name, "binding", 0, INT32_MAX, binding, error) ||
            !Member(entry, name, "type", 0, UINT32_MAX, type, error) ||
            !Member(entry, name, "cbuf_slot", INT32_MIN, INT32_MAX, cbufSlot, error) ||
            !Member(entry, name, "handle", INT32_MIN, INT32_MAX, handle, error) ||
            !Member(entry, name, "array", 1, INT32_MAX, array, error) ||
            !Member(entry, name, "flags", 0, UINT32_MAX, flags, error)) {
            return false;
        }
        const auto format = entry.find("format");
        const auto separate = entry.find("separate");
        std::optional<TextureFormat> parsed;
        // The string test guards get<std::string>(), which throws on any other JSON type. A
        // missing, non-string or unknown format leaves `parsed` empty and ends in the error below.
        if (format != entry.end() && format->is_string()) parsed = TextureFormatExtensions::Parse(format->get<std::string>());
        if (!parsed || separate == entry.end() || !separate->is_boolean()) {
            error = std::string("an \"") + name + "\" entry of the report has no known \"format\" or no \"separate\"";
            return false;
        }
        TextureDescriptor descriptor;
        descriptor.Binding = static_cast<std::int32_t>(binding);
        descriptor.Type = static_cast<SamplerType>(type);
        descriptor.Format = *parsed;
        descriptor.CbufSlot = static_cast<std::int32_t>(cbufSlot);
        descriptor.HandleIndex = static_cast<std::int32_t>(handle);
        descriptor.ArrayLength = static_cast<std::int32_t>(array);
        descriptor.Separate = separate->get<bool>();
        descriptor.Flags = static_cast<TextureUsageFlags>(flags);
        read.push_back(descriptor);
    }
    descriptors = std::move(read);
    return true;
}

// The maps go from a descriptor's handle to a texture index, with sampled textures and images
// looked up apart, so one handle can lead to different textures. Map entries that no descriptor
// asks for are ignored. New bindings are added after the existing ones, and only if every
// descriptor was resolved.
bool GuestResources::BindReportTextures(const std::string& report, const std::map<int, int>& textures,
                                        const std::map<int, int>& images, std::string& error) {
    std::vector<TextureBinding> bindings = TextureBindings;
    for (const bool image : {false, true}) {
        std::vector<TextureDescriptor> descriptors;
        if (!ReadReportTextures(report, image, descriptors, error)) return false;
        const std::map<int, int>& byHandle = image ? images : textures;
        for (const TextureDescriptor& descriptor : descriptors) {
            const std::string what = std::string(image ? "image" : "texture") + " binding " +
                                     std::to_string(descriptor.Binding);
            // A handle leads to a single texture here, so an array could not be filled;
            // BindTextures takes a list of elements for that.
            if (descriptor.ArrayLength != 1) {
                error = what + " is an array of " + std::to_string(descriptor.ArrayLength);
                return false;
            }
            const auto found = byHandle.find(descriptor.HandleIndex);
            if (found == byHandle.end()) {
                error = what + ": no texture for handle " + std::to_string(descriptor.HandleIndex);
                return false;
            }
            bindings.push_back({descriptor.Set, descriptor.Binding, KindOf(descriptor, image), {found->second}});
        }
    }
    TextureBindings = std::move(bindings);
    return true;
}

// --- Draws ---

std::array<std::uint32_t, 4> DrawJob::PixelCentre(std::uint32_t x, std::uint32_t y) const {
    // The centre of pixel x lies at x + 0.5, which maps to (2x + 1) / Width - 1. At Width 4, pixel
    // 0 gives -0.75 and pixel 3 gives 0.75. The result is the float bits of a position with z 0
    // and w 1.
    const float ndcX = (2.0f * static_cast<float>(x) + 1.0f) / static_cast<float>(Width) - 1.0f;
    const float ndcY = (2.0f * static_cast<float>(y) + 1.0f) / static_cast<float>(Height) - 1.0f;
    return {std::bit_cast<std::uint32_t>(ndcX), std::bit_cast<std::uint32_t>(ndcY), 0u,
            std::bit_cast<std::uint32_t>(1.0f)};
}

// The fragment stage's report must come last, as the output map is taken from reports.back(). It
// is checked before any buffer is bound.
bool DrawJob::BindReports(const std::vector<std::string>& reports, std::string& error) {
    if (reports.empty()) {
        error = "no report to bind";
        return false;
    }
    nlohmann::json root;
    if (!ParseReport(reports.back(), root, error)) return false;
    const auto map = root.find("frag_out_map");
    // The map is accepted as a signed 32-bit number and later stored as its unsigned bit pattern,
    // so -1 becomes 0xFFFFFFFF.
    if (map == root.end() || !map->is_number_integer() || *map < INT32_MIN || *map > INT32_MAX) {
        error = "the fragment report has no \"frag_out_map\"";
        return false;
    }
    // BindReportBuffers undoes only its own report. These copies let a failure in a later report
    // also take back what the earlier ones bound.
    const std::vector<BufferDescriptor> constantBuffers = ConstantBuffers, storageBuffers = StorageBuffers;
    for (const std::string& report : reports) {
        if (!BindReportBuffers(report, error)) {
            ConstantBuffers = constantBuffers;
            StorageBuffers = storageBuffers;
            return false;
        }
    }
    FragmentOutputMap = static_cast<std::uint32_t>(map->get<std::int64_t>());
    return true;
}

}  // namespace Kovrin::Graphics::Shader::Testing
