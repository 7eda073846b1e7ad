// PrepareJob's runner for the long tool runs: one pipe for standard output and error, every line
// logged, shown and parsed for progress, and the tool's whole process group ended on cancel.
#include <cstdio>
#include <string_view>

#include "launcher/src/files.h"
#include "launcher/src/prepare.h"
#include "launcher/src/proc.h"

namespace {

// How long the runner waits on the tool between looks at the cancel flag.
constexpr int kRunnerWaitMs = 20;
// Largest piece of output read at once.
constexpr std::size_t kRunnerChunk = 8192;
// Longest line kept: a tool that writes on without a line feed has its output handled in lines
// of this length rather than held in memory whole.
constexpr std::size_t kRunnerMaxLine = 65536;

}  // namespace

void PrepareJob::handle_line(std::string_view raw, const char* word, std::FILE* log) {
    const std::string text = trim(raw);
    if (text.empty())
        return;
    if (log) {
        // Written by length: tool output may hold NUL bytes.
        std::fwrite(text.data(), 1, text.size(), log);
        std::fputc('\n', log);
        std::fflush(log);
    }
    set_line_text(text);
    tool_line_ = text;
    take_line(word, text, prep_now_s());
}

bool PrepareJob::child(const std::vector<std::string>& argv, const std::string& cwd, const char* word) {
    if (argv.empty())
        return false;
    ProcStream run;
    run.argv = argv;
    run.cwd = cwd;
    run.env = child_env_;  // a bare program name is looked up in this PATH
    run.join_stderr = true;
    run.wait_ms = kRunnerWaitMs;
    run.chunk = kRunnerChunk;
    run.cancel = &cancel_flag_;

    tool_line_.clear();
    std::FILE* log = log_.empty() ? nullptr : std::fopen(log_.c_str(), "ae");
    std::string pending;  // output after the last line feed
    run.on_output = [&](std::string_view piece) {
        pending.append(piece);
        std::size_t start = 0;
        for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            handle_line(std::string_view(pending).substr(start, nl - start), word, log);
        for (; pending.size() - start >= kRunnerMaxLine; start += kRunnerMaxLine)
            handle_line(std::string_view(pending).substr(start, kRunnerMaxLine), word, log);
        pending.erase(0, start);
    };
    ProcResult r = proc_stream(run);
    handle_line(pending, word, log);
    if (log)
        std::fclose(log);

    if (r.kind == ProcResult::Cancelled) {
        outcome_.kind = "cancelled";
        return false;
    }
    // A tool killed by a signal, or whose end could not be read, did not finish its work.
    return r.ok();
}
