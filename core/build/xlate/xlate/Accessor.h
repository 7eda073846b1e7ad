#pragma once

#include "Kovrin.Graphics.Shader/IGpuAccessor.h"
#include "core/build/xlate/xlate/JobValues.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace TvshXlate {

// Answers the translator's questions from one translation job and the bytes of its code file.
// Questions the job cannot answer get a default and, for constant buffer 1 reads, texture types and
// image formats, a note (a Chinese sentence) for the resource report. It also records which
// texture and image slots the questions computed, and hands out binding numbers.
//
// Job members are read when the question that needs them is asked; "c1" is decoded by the
// constructor. The accessor refers to the job without copying it: the job must outlive it. Each
// question finds its members in constant time, whatever the size of the job. Malformed members raise the failures of JobValues.h, FormatException (hexadecimal
// and index texts) or ArgumentOutOfRangeException (a number outside its range).
class Accessor final : public Kovrin::Graphics::Shader::IGpuAccessor {
public:
    Accessor(std::vector<std::uint8_t> codeBytes, const Json& job);
    Accessor(std::vector<std::uint8_t> codeBytes, const Json&& job) = delete;

    std::vector<std::uint64_t> GetCode(std::uint64_t address, int minimumSize) override;
    std::span<const std::uint8_t> GetCodeBytes() override { return CodeBytes; }
    std::uint32_t ConstantBuffer1Read(int offset) override;
    int QueryConstantBuffer1Size() override;

    Kovrin::Graphics::Shader::SamplerType QuerySamplerType(int handle, int cbufSlot) override;
    Kovrin::Graphics::Shader::TextureFormat QuerySamplerFormat(int handle, int cbufSlot) override;
    Kovrin::Graphics::Shader::TextureFormat QueryTextureFormat(int handle, int cbufSlot) override;

    Kovrin::Graphics::Shader::GpuGraphicsState QueryGraphicsState() override;
    int Local(int axis) override;
    int QueryComputeSharedMemorySize() override;

    bool QueryHostSupportsShaderFloat64() override;
    bool QueryHostReducedPrecision() override;
    bool QueryHasUnalignedStorageBuffer() override;
    int QueryHostStorageBufferOffsetAlignment() override;
    int QueryHostSubgroupSize() override;

    int CreateConstantBufferBinding() override { return TakeBindings(1); }
    int CreateStorageBufferBinding() override { return TakeBindings(1); }
    int CreateTextureBinding(int arrayLength) override { return TakeBindings(arrayLength); }
    int CreateImageBinding(int arrayLength) override { return TakeBindings(arrayLength); }

    const std::vector<std::string>& Notes() const { return NotesList; }
    const std::set<int>& TexQueried() const { return TexSlots; }
    const std::set<int>& ImgQueried() const { return ImgSlots; }

    // The slot number of a texture handle (the index of a word in guest constant buffer 2), or -1:
    // the word's byte offset 4 * (handle & 0x3FFF) is mapped onto three tables of 8-byte entries
    // (bytes 32-287, 288-359, 360-1383). No slot when the offset is not a multiple of 8, lies in
    // none of the tables, or when a constant buffer slot is given (0 or more) whose low 16 bits are
    // not 2.
    static int SlotOf(int handle, int cbufSlot);

private:
    // The entry of `slot` in the job's "tex" or "img" object; null when there is none.
    const Json* SlotEntry(const char* member, int slot);
    // The type word of `slot` in the job's "tex" or "img" object; empty when there is none.
    std::optional<std::string> TypeWord(const char* member, int slot);
    int TakeBindings(int count);

    std::vector<std::uint8_t> CodeBytes;
    const Json& Job;
    MemberIndex JobMembers;
    // The members of "tex" and "img", indexed when first asked for.
    std::optional<MemberIndex> TexMembers, ImgMembers;
    std::vector<std::string> NotesList;
    std::set<int> TexSlots;
    std::set<int> ImgSlots;
    std::vector<std::uint8_t> Cb1Data;
    std::int32_t NextBinding = 1;
};

}  // namespace TvshXlate
