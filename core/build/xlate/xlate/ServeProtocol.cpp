#include "core/build/xlate/xlate/ServeProtocol.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "core/build/xlate/xlate/FileAccess.h"
#include "core/build/xlate/xlate/JobKey.h"
#include "core/build/xlate/xlate/TvshXlate.h"

#include <istream>
#include <ostream>

namespace TvshXlate::ServeProtocol {

using Kovrin::Graphics::Shader::ErrorText;
using Kovrin::Graphics::Shader::JsonException;

std::optional<std::string> Answer(std::string_view line, const FolderMaker& makeFolder) {
    if (line.empty()) return std::nullopt;
    std::string key = "?";
    std::optional<std::string> result;
    try {
        Json request = ParseJson(line);
        if (!request.is_object()) throw JsonException("The request is not a JSON object.");
        const Json* job = FindMember(request, "job");
        if (!job) throw JsonException("The request has no \"job\" member.");
        if (!job->is_object()) throw JsonException("The request's \"job\" is not a JSON object.");
        std::optional<std::string> out = ReadString(request, "out");
        std::optional<std::string> jobKey = ReadKey(*job);
        if (!jobKey) {
            key.clear();
        } else if (IsUsableKey(*jobKey)) {
            key = *jobKey;
        }
        if (!out) throw JsonException("The request has no \"out\" member.");
        std::filesystem::path folder = Utf8Path(*out);
        makeFolder(folder);
        result = Translate(*job, folder);
    } catch (...) {
        result = ErrorText(std::current_exception());
    }
    if (!result) return "ok " + key;
    return "fail " + key + " " + *result;
}

int Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (std::getline(in, line)) {
        // A line may end with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::optional<std::string> answer = Answer(line, CreateFolders);
        if (!answer) continue;
        *answer += '\n';
        out.write(answer->data(), static_cast<std::streamsize>(answer->size()));
        out.flush();
    }
    return 0;
}

}  // namespace TvshXlate::ServeProtocol
