#pragma once

#include "Kovrin.Graphics.Shader/ShaderProgramInfo.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace TvshXlate {

class Accessor;

// The file KEY.res.json: which resources a translated module uses and which bindings they got.
struct ResourceReport {
    // The job's "key" and "stage"; null when absent.
    std::optional<std::string> Key;
    std::optional<std::string> Stage;
    // The accessor's notes in the order they were recorded.
    std::vector<std::string> Notes;
    std::vector<Kovrin::Graphics::Shader::BufferDescriptor> CBuffers;
    std::vector<Kovrin::Graphics::Shader::BufferDescriptor> SBuffers;
    std::vector<Kovrin::Graphics::Shader::TextureDescriptor> Textures;
    std::vector<Kovrin::Graphics::Shader::TextureDescriptor> Images;
    bool UsesFragCoord = false;
    std::int32_t FragOutMap = 0;
    // Slot numbers the accessor computed, ascending.
    std::set<int> TexQueried;
    std::set<int> ImgQueried;

    static ResourceReport Build(const std::optional<std::string>& key, const std::optional<std::string>& stage,
                                const Accessor& accessor, const Kovrin::Graphics::Shader::ShaderProgramInfo& info);

    // The report's exact text (see ReportWriter): members "key", "stage", "notes", "cbufs",
    // "sbufs", "textures", "images", "uses_frag_coord", "frag_out_map", "tex_queried",
    // "img_queried", in that order.
    std::string ToText() const;
};

}  // namespace TvshXlate
