/*
 * Turns the outcome of one translation into JSON text. `Build` gathers the accessor's notes and
 * queried slots with the descriptor lists of the program info into one value; `ToText` walks that
 * value through a single ReportWriter. The helpers write a complete member, name included, so they
 * may be called only while an object is open. The order of calls in `ToText` is the order of
 * members in the text, so moving a call changes the output.
 */
#include "core/build/xlate/xlate/ResourceReport.h"

#include "core/build/xlate/xlate/Accessor.h"
#include "core/build/xlate/xlate/ReportWriter.h"

namespace TvshXlate {

using namespace Kovrin::Graphics::Shader;

namespace {

// An absent value still gets its member, written as null, so a reader finds the same members
// whether or not the job gave the value.
void WriteOptionalString(ReportWriter& w, const char* name, const std::optional<std::string>& value) {
    w.Name(name);
    if (value) {
        w.String(*value);
    } else {
        w.Null();
    }
}

// A set iterates in ascending order without duplicates: slots recorded as 5, 2, 5 come out as 2,
// 5, whatever order they were queried in.
void WriteSlots(ReportWriter& w, const char* name, const std::set<int>& slots) {
    w.Name(name);
    w.BeginArray();
    for (int slot : slots) w.Number(slot);
    w.EndArray();
}

void WriteBuffers(ReportWriter& w, const char* name, const std::vector<BufferDescriptor>& buffers, bool storage) {
    w.Name(name);
    w.BeginArray();
    for (const BufferDescriptor& buffer : buffers) {
        w.BeginObject();
        w.Name("binding");
        w.Number(buffer.Binding);
        w.Name("slot");
        w.Number(buffer.Slot);
        // Constant buffers pass false and stop after "binding" and "slot"; storage buffers carry
        // three more members.
        if (storage) {
            w.Name("cb_slot");
            w.Number(buffer.CbSlot);
            w.Name("cb_offset");
            w.Number(buffer.CbOffset);
            w.Name("flags");
            w.Number(buffer.Flags);
        }
        w.EndObject();
    }
    w.EndArray();
}

void WriteTextures(ReportWriter& w, const char* name, const std::vector<TextureDescriptor>& textures) {
    w.Name(name);
    w.BeginArray();
    for (const TextureDescriptor& texture : textures) {
        w.BeginObject();
        w.Name("binding");
        w.Number(texture.Binding);
        w.Name("type");
        // Type and flags go out as plain numbers, while the format goes out by name.
        w.Number(static_cast<std::int32_t>(texture.Type));
        w.Name("format");
        w.String(TextureFormatExtensions::Name(texture.Format));
        w.Name("cbuf_slot");
        w.Number(texture.CbufSlot);
        w.Name("handle");
        w.Number(texture.HandleIndex);
        w.Name("array");
        w.Number(texture.ArrayLength);
        w.Name("separate");
        w.Bool(texture.Separate);
        w.Name("flags");
        w.Number(static_cast<std::int32_t>(texture.Flags));
        w.EndObject();
    }
    w.EndArray();
}

}  // namespace

// Reads the accessor as it stands at the call, so it has to come after the translation for the
// notes and queried slots of that run to be included.
ResourceReport ResourceReport::Build(const std::optional<std::string>& key, const std::optional<std::string>& stage,
                                     const Accessor& accessor, const ShaderProgramInfo& info) {
    ResourceReport report;
    report.Key = key;
    report.Stage = stage;
    report.Notes = accessor.Notes();
    report.UsesFragCoord = info.UsesFragCoord;
    report.FragOutMap = info.FragmentOutputMap;
    report.TexQueried = accessor.TexQueried();
    report.ImgQueried = accessor.ImgQueried();
    report.CBuffers = info.CBuffers;
    report.SBuffers = info.SBuffers;
    report.Textures = info.Textures;
    report.Images = info.Images;
    return report;
}

std::string ResourceReport::ToText() const {
    ReportWriter w;
    w.BeginObject();
    WriteOptionalString(w, "key", Key);
    WriteOptionalString(w, "stage", Stage);
    w.Name("notes");
    w.BeginArray();
    for (const std::string& note : Notes) w.String(note);
    w.EndArray();
    WriteBuffers(w, "cbufs", CBuffers, false);
    WriteBuffers(w, "sbufs", SBuffers, true);
    WriteTextures(w, "textures", Textures);
    WriteTextures(w, "images", Images);
    w.Name("uses_frag_coord");
    w.Bool(UsesFragCoord);
    w.Name("frag_out_map");
    w.Number(FragOutMap);
    WriteSlots(w, "tex_queried", TexQueried);
    WriteSlots(w, "img_queried", ImgQueried);
    w.EndObject();
    // `Text` gives a reference into `w`; returning by value copies it before `w` is destroyed.
    return w.Text();
}

}  // namespace TvshXlate
