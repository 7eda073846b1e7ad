// Figures of whole translations: a set of small programs of every stage translated many times
// (jobs per second, with KEY.spv and KEY.res.json written), the serve-mode latency of one request
// for a small shader, the peak resident memory, and, measured in the same run, the time spirv-val
// needs to check the same modules. Prints the ratio of translating to validating.

#include "core/build/xlate/xlate/Accessor.h"
#include "core/build/xlate/xlate/FileAccess.h"
#include "core/build/xlate/xlate/RunTranslator.h"
#include "core/build/xlate/xlate/ServeProtocol.h"
#include "core/build/xlate/xlate/TvshXlate.h"
#include "tests/Kovrin.Graphics.Shader/Translation/SamplePrograms.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Times translation of the sample jobs in three ways, through files, in memory and through the
// serve protocol, then times spirv-val as the yardstick. Everything runs in order inside one
// temporary working folder: an untimed pass first translates each job into "out", and the
// validation loop later reads its modules from there. The parsed jobs are shared by the untimed
// pass and the in-memory loop. The declaration of environ lets the spawned validator inherit this
// process's environment.
extern char** environ;

namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs spirv-val on `file`; true when it exits with 0.
bool Validate(const std::string& file) {
    std::vector<std::string> args = {"spirv-val", "--target-env", "vulkan1.1", file};
    std::vector<char*> argv;
    // These pointers refer to the strings in args, so args must stay alive and unchanged until the
    // spawn; the null pointer added after the loop ends the list, as the spawn call requires.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The p variant looks the program up on PATH, and failure comes back as a nonzero return value
    // rather than through errno.
    if (posix_spawnp(&pid, "spirv-val", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // The exit code is only meaningful after a normal exit, so a validator killed by a signal
    // counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument 300 rounds run; text that is not a number parses as 0 and is raised to
    // 1, which keeps the later divisors above zero.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    std::string folder = (std::filesystem::temp_directory_path() / "shadecast-translate-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so folder then holds the real path. The change
    // of directory must come before the relative paths below are used.
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) return 1;
    std::filesystem::create_directory("out");

    const std::vector<SampleJob> jobs = SampleJobs();
    std::vector<TvshXlate::Json> parsed;
    for (const SampleJob& job : jobs) {
        TvshXlate::WriteAllBytes(job.Key + ".bin", job.Code);
        parsed.push_back(TvshXlate::Json::parse(SampleJobText(job)));
    }

    // Translation: every job `rounds` times, files written.
    for (const TvshXlate::Json& job : parsed) {
        // A failing job stops the run here, before any timing starts.
        if (auto error = TvshXlate::Translate(job, "out")) {
            std::fprintf(stderr, "a job failed: %s\n", error->c_str());
            return 1;
        }
    }
    // All job texts are parsed before the clock starts, so the timed loop does not include JSON
    // parsing.
    std::vector<TvshXlate::Json> keyed;
    for (int r = 0; r < rounds; r++) {
        for (const SampleJob& job : jobs) keyed.push_back(TvshXlate::Json::parse(SampleJobText(job, r)));
    }
    const auto translateStart = Clock::now();
    for (const TvshXlate::Json& job : keyed) TvshXlate::Translate(job, "out");
    const double translateSeconds = Seconds(Clock::now() - translateStart);
    const int translated = rounds * static_cast<int>(jobs.size());
    const double perJob = translateSeconds / translated;

    // The translation alone, in memory: accessor, decoding, emission, passes, structuring, module.
    const auto memoryStart = Clock::now();
    std::size_t moduleBytes = 0;
    for (int r = 0; r < rounds; r++) {
        for (std::size_t i = 0; i < jobs.size(); i++) {
            TvshXlate::Accessor accessor(jobs[i].Code, parsed[i]);
            // The options are built anew for each job, so the Compute flag added for one does not
            // carry over to the next.
            Translation::TranslationOptions options{Translation::TargetLanguage::Spirv, Translation::HostApi::Vulkan,
                                                    Translation::TranslationFlags::DebugMode};
            if (jobs[i].Key == "compute") options.Flags |= Translation::TranslationFlags::Compute;
            moduleBytes += TvshXlate::RunTranslator(accessor, options).ModuleBytes.size();
        }
    }
    const double perTranslation = Seconds(Clock::now() - memoryStart) / translated;

    // Serve latency of one request for the small compute shader.
    std::vector<double> latencies;
    for (int r = 0; r < rounds * 2; r++) {
        // The request text is assembled before the clock starts, leaving only the call to Answer
        // in the latency.
        const std::string request = R"({"job": )" + SampleJobText(jobs[3], r) + R"(, "out": "served"})";
        const auto start = Clock::now();
        std::optional<std::string> answer = TvshXlate::ServeProtocol::Answer(request, TvshXlate::CreateFolders);
        latencies.push_back(Seconds(Clock::now() - start));
        if (!answer || !answer->starts_with("ok ")) {
            std::fprintf(stderr, "the serve request failed: %s\n", answer.value_or("").c_str());
            return 1;
        }
    }
    // The median and p99 below are read by index from the sorted list: 300 rounds give 600
    // latencies, so indexes 300 and 594.
    std::sort(latencies.begin(), latencies.end());
    double meanLatency = 0;
    for (double l : latencies) meanLatency += l;
    meanLatency /= static_cast<double>(latencies.size());

    // spirv-val over the same modules.
    const int validationRounds = std::max(1, rounds / 30);
    const auto validateStart = Clock::now();
    for (int r = 0; r < validationRounds; r++) {
        for (const SampleJob& job : jobs) {
            if (!Validate("out/" + job.Key + ".spv")) {
                std::fprintf(stderr, "spirv-val refused %s.spv (or could not run)\n", job.Key.c_str());
                return 1;
            }
        }
    }
    // Each validation includes starting a process and waiting for it, so this figure covers more
    // than the checking itself.
    const double perValidation = Seconds(Clock::now() - validateStart) / (validationRounds * jobs.size());

    rusage usage{};
    // RUSAGE_SELF leaves out the spirv-val child processes; the peak covers this whole process so
    // far, including the parsed jobs held in keyed.
    getrusage(RUSAGE_SELF, &usage);

    std::printf("translate: %d jobs of %zu programs in %.3f s: %.0f jobs/s, %.1f us per job (module and report written)\n",
                translated, jobs.size(), translateSeconds, translated / translateSeconds, perJob * 1e6);
    std::printf("translate in memory (no files): %.1f us per job, %.0f jobs/s (%zu module bytes)\n",
                perTranslation * 1e6, 1 / perTranslation, moduleBytes);
    std::printf("serve request (small compute shader): mean %.1f us, median %.1f us, p99 %.1f us over %zu requests\n",
                meanLatency * 1e6, latencies[latencies.size() / 2] * 1e6,
                latencies[latencies.size() * 99 / 100] * 1e6, latencies.size());
    std::printf("peak RSS: %ld KiB\n", usage.ru_maxrss);
    std::printf("spirv-val --target-env vulkan1.1 on the same modules: %.1f us per module (%d rounds)\n",
                perValidation * 1e6, validationRounds);
    // Below 1 means translating took less time than validating: 500 us against 2000 us prints
    // 0.250.
    std::printf("ratio translate / validate: %.3f in memory, %.3f with the files written (target <= 1)\n",
                perTranslation / perValidation, perJob / perValidation);

    std::filesystem::remove_all(folder);
    return 0;
}
