/*
 * Answers a shader translator's questions about one shader from the shader's code bytes, its "c1"
 * constant data and a JSON job description. The constructor decodes "c1" at once; other job
 * members are read when a query asks for them, so a malformed one throws only then. Texture and
 * image queries turn a handle into a slot with SlotOf, then look that slot up in the job's "tex"
 * or "img" table. Along the way they record the slots used and add a note when they have to guess.
 * Binding numbers come from a running counter, so the order of those calls decides the numbers.
 */
#include "core/build/xlate/xlate/Accessor.h"

#include "Kovrin.Common/DecimalText.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace TvshXlate {

using namespace Kovrin::Graphics::Shader;

namespace {

// Uppercase hexadecimal without leading zeros. The value is taken as unsigned, so a negative one
// shows its two's complement: -4 gives FFFFFFFC. Eight digits are the most a 32-bit value needs,
// so to_chars cannot run out of room.
std::string Hex(std::int32_t value) {
    char text[9];
    auto end = std::to_chars(text, text + sizeof text, static_cast<std::uint32_t>(value), 16).ptr;
    std::string result(text, end);
    for (char& c : result) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two digits make one byte, the high half first: "1F" gives 31. Empty text gives an empty vector.
std::vector<std::uint8_t> DecodeHex(const std::string& text) {
    if (text.size() % 2 != 0) throw FormatException("\"c1\" has an odd number of hexadecimal digits.");
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i++) {
        int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) throw FormatException("\"c1\" holds a character that is not a hexadecimal digit.");
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

// A member name of "attr" or "fout": a decimal integer (see ParseDecimalInteger) in 0 to
// `count` - 1.
int IndexName(const std::string& name, int count, const char* member) {
    std::optional<std::int64_t> value = Kovrin::Common::ParseDecimalInteger(name);
    if (!value) throw FormatException("\"" + std::string(member) + "\" has a member name that is not a number.");
    if (*value < 0 || *value >= count) {
        throw IndexOutOfRangeException("\"" + std::string(member) + "\" has an index outside 0 to " +
                                       std::to_string(count - 1) + ".");
    }
    return static_cast<int>(*value);
}

// Fills `types` from the object member `member` of the job: "sint" Sint, "uint" Uint, anything
// else Float.
template <std::size_t N>
void ReadAttributeTypes(const MemberIndex& job, const char* member, std::array<AttributeType, N>& types) {
    // Filled before the member is looked up, so a missing or non-object member leaves each type
    // Float.
    types.fill(AttributeType::Float);
    const Json* object = job.Find(member);
    if (!object || !object->is_object()) return;
    for (const auto& [name, value] : object->items()) {
        int index = IndexName(name, static_cast<int>(N), member);
        // The name has been checked by now, so a bad index throws even when its value is null.
        if (value.is_null()) continue;
        const std::string& word = AsString(value, "A member of \"" + std::string(member) + "\"");
        types[index] = word == "sint" ? AttributeType::Sint : word == "uint" ? AttributeType::Uint : AttributeType::Float;
    }
}

// Clearing the lowest set bit of a power of two leaves nothing: 64 & 63 is 0, but 96 & 95 is 64.
// The test for a positive value keeps out 0, which would otherwise pass.
bool IsPowerOfTwo(std::int64_t value) { return value > 0 && (value & (value - 1)) == 0; }

[[noreturn]] void OutOfRange(const char* member, const char* range) {
    throw ArgumentOutOfRangeException("\"" + std::string(member) + "\" must be " + range + ".");
}

}  // namespace

Accessor::Accessor(std::vector<std::uint8_t> codeBytes, const Json& job)
    : CodeBytes(std::move(codeBytes)), Job(job), JobMembers(job) {
    // Bad digits in "c1" throw here, while the object is being built, and not at the first read.
    if (std::optional<std::string> c1 = ReadString(JobMembers.Find("c1"), "c1")) Cb1Data = DecodeHex(*c1);
}

std::vector<std::uint64_t> Accessor::GetCode(std::uint64_t address, int minimumSize) {
    // Must come before the subtraction below, which is unsigned and would wrap to a huge word
    // count. An address equal to the size passes and gives no words.
    if (address > CodeBytes.size()) throw IndexOutOfRangeException("The code address lies past the end of the code.");
    // Only whole 8-byte words are returned: 20 bytes of code read from address 4 give two words,
    // from address 8 one word, with the last 4 bytes dropped.
    std::vector<std::uint64_t> words((CodeBytes.size() - address) / 8);
    for (std::size_t i = 0; i < words.size(); i++) {
        std::uint64_t word = 0;
        // The bytes are little-endian, so the last one is shifted in first and ends up highest.
        for (int b = 7; b >= 0; b--) word = word << 8 | CodeBytes[address + 8 * i + b];
        words[i] = word;
    }
    return words;
}

std::uint32_t Accessor::ConstantBuffer1Read(int offset) {
    // The sum is made in 64 bits because an offset near the largest int would overflow. With 16
    // bytes of data, offset 12 is the last one that can be read; offset 13 gives 0 and a note.
    if (offset >= 0 && static_cast<std::int64_t>(offset) + 4 <= static_cast<std::int64_t>(Cb1Data.size())) {
        const std::uint8_t* p = Cb1Data.data() + offset;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    NotesList.push_back("c1 读越界 +" + Hex(offset) + "（c1 长 " + std::to_string(Cb1Data.size()) + "）");
    return 0;
}

int Accessor::QueryConstantBuffer1Size() {
    return static_cast<int>(std::min<std::size_t>(Cb1Data.size(), std::numeric_limits<int>::max()));
}

// Maps a handle to a slot number, or -1 if it fits none. The low 14 bits count 32-bit words, and
// each slot takes 8 bytes: handle 10 is offset 40, slot 1, while handle 9 is offset 36 and is
// refused. A negative cbufSlot skips the check on the constant buffer.
int Accessor::SlotOf(int handle, int cbufSlot) {
    if (cbufSlot >= 0 && (cbufSlot & 0xFFFF) != 2) return -1;
    int offset = 4 * (handle & 0x3FFF);
    if (offset % 8 != 0) return -1;
    // The three ranges hold 32, 9 and 128 slots and each counts from 0, so different handles can
    // share a slot number: offsets 32, 288 and 360 are all slot 0.
    if (offset >= 32 && offset <= 287) return (offset - 32) / 8;
    if (offset >= 288 && offset <= 359) return (offset - 288) / 8;
    if (offset >= 360 && offset <= 1383) return (offset - 360) / 8;
    return -1;
}

const Json* Accessor::SlotEntry(const char* member, int slot) {
    // Any name other than "tex" uses the "img" index, so a third table would need an index of its
    // own.
    std::optional<MemberIndex>& index = std::string_view(member) == "tex" ? TexMembers : ImgMembers;
    if (!index) {
        const Json* table = JobMembers.Find(member);
        // Built on the first lookup and kept. A missing table is kept as an empty index, so the
        // job is not searched again.
        index = table ? MemberIndex(*table) : MemberIndex();
    }
    return index->Find(std::to_string(slot));
}

std::optional<std::string> Accessor::TypeWord(const char* member, int slot) {
    const Json* entry = SlotEntry(member, slot);
    if (!entry) return std::nullopt;
    if (entry->is_string()) return entry->get<std::string>();
    if (entry->is_object()) return ReadString(*entry, "type");
    throw JsonException("Entry " + std::to_string(slot) + " of \"" + member + "\" is neither a string nor an object.");
}

SamplerType Accessor::QuerySamplerType(int handle, int cbufSlot) {
    int slot = SlotOf(handle, cbufSlot);
    std::optional<std::string> word;
    if (slot >= 0) {
        // Recorded as a texture slot even if its type then comes from "img" or is not found.
        TexSlots.insert(slot);
        word = TypeWord("tex", slot);
        if (!word) word = TypeWord("img", slot);
    }
    if (!word) {
        NotesList.push_back("贴图句柄 " + Hex(handle) + "（常量段 " + std::to_string(cbufSlot) + "，槽 " +
                            std::to_string(slot) + "）无 PC 类型，按 2D");
        return SamplerType::Texture2D;
    }
    std::string_view rest = *word;
    // "_depth" goes first because it may follow the other suffix: "2d_uint_depth" becomes
    // "2d_uint", then "2d".
    if (rest.ends_with("_depth")) rest.remove_suffix(6);
    if (rest.ends_with("_uint") || rest.ends_with("_sint")) rest.remove_suffix(5);

    struct Row {
        std::string_view Word;
        SamplerType Type;
    };
    static constexpr Row kTypes[] = {
        {"1d", SamplerType::Texture1D},
        {"2d", SamplerType::Texture2D},
        {"3d", SamplerType::Texture3D},
        {"cube", SamplerType::TextureCube},
        {"buffer", SamplerType::TextureBuffer},
        {"1darray", SamplerType::Texture1D | SamplerType::Array},
        {"2darray", SamplerType::Texture2D | SamplerType::Array},
        {"cubearray", SamplerType::TextureCube | SamplerType::Array},
        {"2dms", SamplerType::Texture2D | SamplerType::Multisample},
        {"2dmsarray", SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array},
    };
    for (const Row& row : kTypes) {
        if (row.Word == rest) return row.Type;
    }
    // A word that matches no row also counts as 2D, but without the note a missing word gets.
    return SamplerType::Texture2D;
}

TextureFormat Accessor::QuerySamplerFormat(int handle, int cbufSlot) {
    int slot = SlotOf(handle, cbufSlot);
    if (slot < 0) return TextureFormat::Unknown;
    TexSlots.insert(slot);
    std::optional<std::string> word = TypeWord("tex", slot);
    if (!word) return TextureFormat::Unknown;
    if (word->ends_with("_uint")) return TextureFormat::R32Uint;
    if (word->ends_with("_sint")) return TextureFormat::R32Sint;
    return TextureFormat::Unknown;
}

TextureFormat Accessor::QueryTextureFormat(int handle, int cbufSlot) {
    int slot = SlotOf(handle, cbufSlot);
    if (slot >= 0) ImgSlots.insert(slot);
    std::optional<std::string> format;
    if (slot >= 0) {
        const Json* entry = SlotEntry("img", slot);
        // An entry that is a plain string carries no format, so it takes the noted default below.
        if (entry && entry->is_object()) format = ReadString(*entry, "fmt");
    }
    if (!format) {
        NotesList.push_back("图像句柄 " + Hex(handle) + " 槽 " + std::to_string(slot) + " 无 PC 格式，按 R8G8B8A8Unorm");
        return TextureFormat::R8G8B8A8Unorm;
    }
    return TextureFormatExtensions::Parse(*format).value_or(TextureFormat::R8G8B8A8Unorm);
}

GpuGraphicsState Accessor::QueryGraphicsState() {
    GpuGraphicsState state;
    ReadAttributeTypes(JobMembers, "attr", state.AttributeTypes);
    ReadAttributeTypes(JobMembers, "fout", state.FragmentOutputTypes);
    const Json* early = JobMembers.Find("early_fragment_tests");
    // A value that is not a boolean counts as false here and does not throw.
    state.ForceEarlyFragmentTests = early && early->is_boolean() && early->get<bool>();

    std::string topology = ReadString(JobMembers.Find("topology"), "topology").value_or("triangles");
    state.Topology = topology == "points"                ? InputTopology::Points
                     : topology == "lines"               ? InputTopology::Lines
                     : topology == "lines_adjacency"     ? InputTopology::LinesAdjacency
                     : topology == "triangles_adjacency" ? InputTopology::TrianglesAdjacency
                                                         : InputTopology::Triangles;

    // The job has no say in the remaining state; these values are the same for every shader.
    state.TessellationClockwise = false;
    state.TessellationPatchType = TessPatchType::Triangles;
    state.TessellationSpacing = TessSpacing::EqualSpacing;
    state.AlphaToCoverageEnable = false;
    state.AlphaToCoverageDitherEnable = false;
    state.ViewportTransformDisable = false;
    state.AlphaTestCompare = AlphaTestOp::Always;
    state.AlphaTestReference = 0.0f;
    state.DualSourceBlendEnable = false;
    state.YNegateEnabled = false;
    state.OriginUpperLeft = true;
    state.HalvePrimitiveId = false;
    return state;
}

int Accessor::Local(int axis) {
    if (axis < 0 || axis > 2) throw ArgumentOutOfRangeException("The local size axis must be 0, 1 or 2.");
    // All three sizes are read so that their product can be checked: each is at least 1 and the
    // number of invocations fits a 32-bit integer.
    std::int64_t sizes[3] = {1, 1, 1};
    const Json* local = JobMembers.Find("local");
    if (local && local->is_array()) {
        // Missing elements stay 1 and those after the third are ignored: [8, 4] means 8 x 4 x 1,
        // 32 invocations.
        for (std::size_t i = 0; i < 3 && i < local->size(); i++) sizes[i] = AsInt32((*local)[i], "An element of \"local\"");
    }
    std::int64_t product = 1;
    for (std::int64_t size : sizes) {
        if (size < 1) OutOfRange("local", "positive");
        product *= size;
        // Checked after each factor, so the product stays below 2^31 before the next
        // multiplication and cannot overflow 64 bits.
        if (product > std::numeric_limits<std::int32_t>::max()) OutOfRange("local", "sizes whose product is at most 2147483647");
    }
    return static_cast<int>(sizes[axis]);
}

int Accessor::QueryComputeSharedMemorySize() {
    // Rounded up to whole 32-bit words by the translator, so 3 bytes of room are kept.
    std::int64_t size = ReadInt32(JobMembers.Find("shared"), "shared").value_or(0);
    if (size < 0 || size + 3 > std::numeric_limits<std::int32_t>::max()) OutOfRange("shared", "from 0 to 2147483644");
    return static_cast<int>(size);
}

// True unless "softfloat64" is exactly true; a missing or non-boolean member leaves it true.
bool Accessor::QueryHostSupportsShaderFloat64() {
    const Json* soft = JobMembers.Find("softfloat64");
    return !(soft && soft->is_boolean() && soft->get<bool>());
}

bool Accessor::QueryHostReducedPrecision() { return ReadBool(JobMembers.Find("reduced"), "reduced").value_or(false); }

// Only the presence of "sbuf_align" counts here; its value is checked when the alignment is asked
// for.
bool Accessor::QueryHasUnalignedStorageBuffer() { return JobMembers.Find("sbuf_align") != nullptr; }

int Accessor::QueryHostStorageBufferOffsetAlignment() {
    std::int64_t alignment = ReadInt32(JobMembers.Find("sbuf_align"), "sbuf_align").value_or(16);
    if (!IsPowerOfTwo(alignment)) OutOfRange("sbuf_align", "a power of two");
    return static_cast<int>(alignment);
}

int Accessor::QueryHostSubgroupSize() {
    std::int64_t size = ReadInt32(JobMembers.Find("subgroup"), "subgroup").value_or(32);
    if (!IsPowerOfTwo(size) || size > 128) OutOfRange("subgroup", "a power of two from 1 to 128");
    return static_cast<int>(size);
}

// Reserves `count` consecutive bindings and returns the first: with NextBinding at 5, a count of 3
// returns 5 and leaves 8. A refused request throws before the counter moves.
int Accessor::TakeBindings(int count) {
    if (count < 1 || static_cast<std::int64_t>(NextBinding) + count > std::numeric_limits<std::int32_t>::max()) {
        throw ArgumentOutOfRangeException("No binding is left for " + std::to_string(count) + " resources.");
    }
    int binding = NextBinding;
    NextBinding += count;
    return binding;
}

}  // namespace TvshXlate
