/*
 * Carries one job from its JSON description to two files. The code file and the job's values feed
 * an Accessor, the options are built from "debug" and "stage", and the translator's program
 * supplies both the module bytes and the data for the report. Exceptions inside the main try block
 * become the returned error text.
 */
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "core/build/xlate/xlate/Accessor.h"
#include "core/build/xlate/xlate/FileAccess.h"
#include "core/build/xlate/xlate/JobKey.h"
#include "core/build/xlate/xlate/ResourceReport.h"
#include "core/build/xlate/xlate/RunTranslator.h"
#include "core/build/xlate/xlate/TvshXlate.h"

#include <cstdlib>
#include <iostream>

namespace TvshXlate {

using namespace Kovrin::Graphics::Shader;
using Translation::TranslationFlags;
using Translation::TranslationOptions;

namespace {

// The stack of a failure: where a ShaderException was raised, else where it was caught.
void WriteStackText(std::exception_ptr failure) {
    Kovrin::Common::StackTrace trace;
    std::string place = "raised";
    try {
        // Rethrowing is how the type behind an exception_ptr is found out; a ShaderException
        // brings its own trace, other types do not.
        std::rethrow_exception(failure);
    } catch (const ShaderException& e) {
        trace = e.trace();
    } catch (...) {
        trace = Kovrin::Common::StackTrace::Capture();
        place = "caught";
    }
    std::string text = "Stack where the failure was " + place + ":\n" + trace.ToString() + "\n";
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cerr.flush();
}

}  // namespace

std::optional<std::string> Translate(const Json& job, const std::filesystem::path& outputFolder) {
    std::optional<std::string> key = ReadKey(job);
    try {
        if (key && !IsUsableKey(*key)) throw ArgumentException(kUnusableKeyMessage);
        // An absent key gives an empty name, so the files are then called ".spv" and ".res.json".
        std::string name = key.value_or("");

        std::optional<std::string> code = ReadString(job, "code");
        if (!code) throw JsonException("The job has no \"code\" member.");
        Accessor accessor(ReadRegularFile(Utf8Path(*code), kMaxCodeFileSize), job);

        std::optional<std::string> stage = ReadString(job, "stage");
        TranslationFlags flags = TranslationFlags::None;
        // Debug mode is on unless the job turns it off with false.
        if (ReadBool(job, "debug").value_or(true)) flags |= TranslationFlags::DebugMode;
        // An absent stage compares unequal to "cs", so such a job is not treated as compute.
        if (stage == "cs") flags |= TranslationFlags::Compute;
        TranslationOptions options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan, flags};

        ShaderProgram program = RunTranslator(accessor, options);
        // Written before the report is built: if a later step fails, the job counts as failed
        // although its module is already on disk.
        WriteAllBytes(outputFolder / Utf8Path(name + ".spv"), program.ModuleBytes);
        ResourceReport report = ResourceReport::Build(key, stage, accessor, program.Info);
        WriteAllText(outputFolder / Utf8Path(name + ".res.json"), report.ToText());
        return std::nullopt;
    } catch (...) {
        // Tests whether the variable exists, so an empty value switches the stack on as well.
        if (std::getenv("ZNSH_STACK")) WriteStackText(std::current_exception());
        return ErrorText(std::current_exception());
    }
}

}  // namespace TvshXlate
