#pragma once

// Runs a program as a child with pipes on its three standard streams, for the tests that drive the
// real shadecast binary.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TvshXlateTests {

struct ChildOptions {
    // Environment entries "NAME=VALUE" added to (or replacing those of) the test's own environment.
    std::vector<std::string> Set;
    // Names of variables removed from the environment.
    std::vector<std::string> Unset = {};
    // Working folder of the child; the test's own when empty.
    std::string WorkingFolder = {};
    // A file that receives the child's standard output instead of the pipe (such as /dev/full).
    std::string OutputFile = {};
    // The child's limit on its address space in bytes; none when 0.
    std::uint64_t MemoryLimit = 0;
};

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Write(const std::string& text);
    void CloseInput();
    // Closes the reading end of the child's standard output, so that its writes there fail. The
    // test program ignores SIGPIPE, and its children inherit that: they see the failure as EPIPE.
    void CloseOutput();
    // The next line of standard output without its line end; nothing when the output ends or the
    // deadline passes first.
    std::optional<std::string> ReadLine(std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Closes standard input, reads both outputs to their end and gives back the exit status
    // (-1 when the child did not exit normally). A child that has not closed its outputs after
    // kFinishBound is killed: only a hung child meets it, as a sanitizer build of the translator
    // on a loaded machine takes minutes over the largest jobs.
    static constexpr std::chrono::minutes kFinishBound{9};
    int Finish();

    // What Finish collected (standard output after the lines ReadLine took).
    const std::string& Out() const { return OutText; }
    const std::string& Err() const { return ErrText; }

private:
    // Reads whatever is available from the open output pipes, waiting at most `wait`.
    void Pump(std::chrono::milliseconds wait);

    int Pid = -1;
    int InFd = -1, OutFd = -1, ErrFd = -1;
    std::string OutText, ErrText;
};

struct RunResult {
    int ExitCode = -1;
    std::string Out, Err;
};

// Runs `program` with `args`, feeding `input` to its standard input, and collects its outputs.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
                     const ChildOptions& options = {});

}  // namespace TvshXlateTests
