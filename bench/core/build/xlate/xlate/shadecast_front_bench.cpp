// Figures of the translator program's front end: one serve request end to end (parse, folder,
// code file, accessor, program header, failure text), the resource report's text, string
// escaping, and reading jobs of many members against the JSON library's own unordered reader.
// Prints the time per operation.

#include "core/build/xlate/xlate/FileAccess.h"
#include "core/build/xlate/xlate/JobValues.h"
#include "core/build/xlate/xlate/ReportWriter.h"
#include "core/build/xlate/xlate/ResourceReport.h"
#include "core/build/xlate/xlate/ServeProtocol.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void Measure(const char* what, int count, const std::function<void()>& step) {
    step();  // warm up
    auto start = Clock::now();
    for (int i = 0; i < count; i++) step();
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / count;
    std::printf("%-44s %10.0f ns/op  (%d ops)\n", what, ns, count);
}

// Seconds per call of `step`, over `count` calls.
double SecondsPer(int count, const std::function<void()>& step) {
    auto start = Clock::now();
    for (int i = 0; i < count; i++) step();
    return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

}  // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "shadecast-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) return 1;
    std::string header(80, '\0');
    header[1] = 0x14;
    TvshXlate::WriteAllText("fragment.bin", header + std::string(4096, '\x01'));

    std::size_t sink = 0;
    const std::string request =
        R"({"job": {"key": "fs_0001", "code": "fragment.bin", "tex": {"0": "2d", "1": "2darray_uint"},)"
        R"( "attr": {"0": "sint"}}, "out": "out"})";
    Measure("serve request (header, 4 KB decoded, fails)", 20000, [&] {
        sink += TvshXlate::ServeProtocol::Answer(request, TvshXlate::CreateFolders)->size();
    });
    Measure("serve request that is not JSON", 20000, [&] {
        sink += TvshXlate::ServeProtocol::Answer("{\"job\": [1, 2", TvshXlate::CreateFolders)->size();
    });

    TvshXlate::ResourceReport report;
    report.Key = "fs_0001";
    report.Stage = "fs";
    for (int i = 0; i < 32; i++) report.Notes.push_back("贴图句柄 " + std::to_string(i) + "（常量段 -1，槽 -1）无 PC 类型，按 2D");
    for (int i = 0; i < 18; i++) report.CBuffers.push_back({0, i + 1, static_cast<std::uint8_t>(i), 0, 0, 0});
    for (int i = 0; i < 128; i++) report.Textures.push_back({0, 100 + i, Kovrin::Graphics::Shader::SamplerType::Texture2D});
    for (int i = 0; i < 128; i++) report.TexQueried.insert(i);
    Measure("report text (32 notes, 18 cbufs, 128 textures)", 2000, [&] { sink += report.ToText().size(); });

    const std::string chinese = "c1 读越界 +7FFFFFFF（c1 长 4096）贴图句柄 1A2B（常量段 -1，槽 -1）无 PC 类型，按 2D";
    Measure("quote a 60-character note", 200000, [&] { sink += TvshXlate::ReportWriter::Quote(chinese).size(); });

    // Reading a job object of n members: the time per member stays flat as n grows. The peer is
    // the library's reader into its unordered (sorted) objects on the same text.
    for (int members : {10000, 160000}) {
        std::string job = R"({"key": "wide")";
        for (int i = 0; i < members; i++) job += ", \"m" + std::to_string(i) + "\": " + std::to_string(i);
        job += "}";
        int count = members > 100000 ? 5 : 50;
        double ours = SecondsPer(count, [&] { sink += TvshXlate::ParseJson(job).size(); });
        double peer = SecondsPer(count, [&] { sink += nlohmann::json::parse(job).size(); });
        std::printf("read a job of %6d members  %8.1f ns/member; nlohmann::json::parse %8.1f ns/member; ratio %.2f\n",
                    members, ours * 1e9 / members, peer * 1e9 / members, ours / peer);
    }

    std::filesystem::remove_all(folder);
    std::printf("(%zu)\n", sink);
    return 0;
}
