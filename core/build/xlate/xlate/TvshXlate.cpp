/*
 * Chooses between the serve loop and a batch run and turns the outcome into the exit status. A
 * batch is checked as a whole first: the jobs file is parsed, its elements are tested and the
 * output folder is made, and a failure reported there ends the run with status 2. After that the
 * jobs run one by one, and a failed job is counted and printed without stopping the others.
 */
#include "core/build/xlate/xlate/TvshXlate.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "core/build/xlate/xlate/FileAccess.h"
#include "core/build/xlate/xlate/JobKey.h"
#include "core/build/xlate/xlate/ServeProtocol.h"
#include "core/build/xlate/xlate/Utf8Text.h"

#include <iostream>

namespace TvshXlate {

using Kovrin::Graphics::Shader::ErrorText;

namespace {

constexpr const char* kUsage =
    "usage: shadecast JOBS OUTDIR\n"
    "       shadecast --serve\n"
    "\n"
    "Batch mode translates every job of the JSON array in the file JOBS into the folder OUTDIR\n"
    "(made when missing): KEY.spv and KEY.res.json per job. Each failed job is printed on standard\n"
    "error, and one summary line on standard output. Arguments after OUTDIR are ignored.\n"
    "\n"
    "Serve mode (--serve must be the only argument) reads one JSON request per line,\n"
    "{\"job\": {...}, \"out\": \"DIR\"}, and answers each with \"ok KEY\" or \"fail KEY ERROR\".\n"
    "\n"
    "Exit status: 0 every job succeeded (serve mode: end of input); 1 at least one job failed;\n"
    "2 the batch did not run: no argument, no OUTDIR, the jobs file cannot be read or is not a\n"
    "JSON array of objects, or OUTDIR cannot be made; 3 standard output cannot be written (the\n"
    "batch's summary, or an answer: serve mode then stops at once).\n"
    "\n"
    "With ZNSH_STACK set, each failed job also prints the stack of its failure on standard error.\n";

// Error text can span several lines; OneLineText escapes the breaks so that the message stays on
// one.
int Stop(const std::string& message) {
    std::cerr << "shadecast: " << OneLineText(message) << "\n";
    return 2;
}

int Usage(const char* problem) {
    std::cerr << "shadecast: " << problem << "\n\n" << kUsage;
    return 2;
}

// Joins text and line feed first, so that the line goes out in a single write.
void WriteLine(std::ostream& stream, const std::string& text) {
    std::string line = text + "\n";
    stream.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// The key shown in a batch failure line: the job's key, "?" when it cannot name a file, nothing
// when it is absent or not a string.
std::string ShownKey(const Json& job) {
    // Looks at the member directly instead of calling ReadKey, which raises on a key that is not a
    // string; a failure line has to be printable for such a job too.
    const Json* key = FindMember(job, "key");
    if (!key || !key->is_string()) return "";
    const std::string& text = key->get_ref<const std::string&>();
    return IsUsableKey(text) ? text : "?";
}

int RunBatch(const std::string& jobsFile, const std::string& outputFolder) {
    Json jobs;
    try {
        jobs = ParseJson(ReadAllText(Utf8Path(jobsFile), kMaxJobsFileSize));
    } catch (...) {
        return Stop("cannot read the jobs file: " + ErrorText(std::current_exception()));
    }
    if (!jobs.is_array()) return Stop("the jobs file does not hold a JSON array.");
    // Runs over the whole array before any folder or file is made, so a wrong element at index 3
    // does not leave the output of jobs 0 to 2 behind.
    for (std::size_t i = 0; i < jobs.size(); i++) {
        if (!jobs[i].is_object()) return Stop("job " + std::to_string(i) + " of the jobs file is not a JSON object.");
    }
    std::filesystem::path folder = Utf8Path(outputFolder);
    try {
        CreateFolders(folder);
    } catch (...) {
        return Stop("cannot make the output folder: " + ErrorText(std::current_exception()));
    }

    long succeeded = 0, failed = 0;
    for (const Json& job : jobs) {
        std::optional<std::string> error;
        try {
            // Translate returns most failures as text but raises when "key" is not a string; the
            // catch makes that one more failed job instead of the end of the batch.
            error = Translate(job, folder);
        } catch (...) {
            error = ErrorText(std::current_exception());
        }
        if (!error) {
            succeeded++;
            continue;
        }
        failed++;
        WriteLine(std::cerr, "【红】" + ShownKey(job) + "：" + OneLineText(*error));
    }
    // Three jobs with one failure print 2 and 1 here and end with status 1. If this line cannot be
    // written, status 3 wins over the count of failures.
    if (!WriteLineNow(std::cout, "翻译 " + std::to_string(succeeded) + " 成功，" + std::to_string(failed) + " 失败")) {
        return kOutputFailedStatus;
    }
    // An empty array has no failures and ends with 0.
    return failed > 0 ? 1 : 0;
}

}  // namespace

int Main(std::span<const std::string> args) {
    // Serve mode needs the option to stand alone: with a second argument, "--serve" is taken as
    // the name of a jobs file.
    if (args.size() == 1 && args[0] == "--serve") return ServeProtocol::Run(std::cin, std::cout);
    if (args.empty()) return Usage("no jobs file given.");
    if (args.size() == 1) return Usage("batch mode needs an output folder after the jobs file.");
    return RunBatch(args[0], args[1]);
}

}  // namespace TvshXlate
