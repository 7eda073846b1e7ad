/*
 * Starts a program with fork and execve, with its standard streams on pipes, and gathers what it
 * prints. The constructor keeps one end of each pipe; Pump moves bytes from the two output pipes
 * into OutText and ErrText, and both ReadLine and Finish drive it. A descriptor of -1 means
 * closed, which is how those loops know that an output has ended. Finish reaps the child and
 * resets Pid, so the destructor kills only a child that was not finished.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace TvshXlateTests {

namespace {

// Resetting to -1 makes a second call harmless: the number may by then belong to another open
// file.
void ClosePipe(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// With A=1 and B=2 inherited, Unset {"A"} and Set {"B=3"} leave only B=3. Set is appended after
// the filter, so a name in both lists ends up set.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
    std::vector<std::string> env;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        bool drop = false;
        for (const std::string& name : options.Unset) drop |= nameOf(entry) == name;
        for (const std::string& set : options.Set) drop |= nameOf(entry) == nameOf(set);
        if (!drop) env.push_back(entry);
    }
    env.insert(env.end(), options.Set.begin(), options.Set.end());
    return env;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, const ChildOptions& options) {
    // Writing to a child that has exited must fail with EPIPE, which Write turns into an
    // exception, instead of killing the test program.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from holding the writing end of its own input, which would
    // hide the end of input from it. The dup2 copies below lack the flag and survive execve.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    // Built before fork, so the child allocates nothing before execve. argv and envp only borrow
    // the characters of program, args and env.
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    Pid = fork();
    if (Pid < 0) throw std::runtime_error("fork failed");
    if (Pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // There is no O_CREAT, so the file must exist. The pipe then loses its last writer at
        // execve, and the parent reads an empty output.
        if (!options.OutputFile.empty()) {
            int file = open(options.OutputFile.c_str(), O_WRONLY | O_CLOEXEC);
            if (file < 0 || dup2(file, 1) < 0) _exit(125);
        }
        if (options.MemoryLimit != 0) {
            rlimit limit{options.MemoryLimit, options.MemoryLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        if (!options.WorkingFolder.empty() && chdir(options.WorkingFolder.c_str()) != 0) _exit(126);
        // No PATH search takes place, and a relative program path is resolved after the chdir
        // above. execve returns only on failure; _exit skips the exit handlers and stream buffers
        // copied from the parent.
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held these writing ends, its reads would not reach the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    InFd = in[1];
    OutFd = out[0];
    ErrFd = err[0];
}

ChildProcess::~ChildProcess() {
    ClosePipe(InFd);
    ClosePipe(OutFd);
    ClosePipe(ErrFd);
    if (Pid > 0) {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
    }
}

void ChildProcess::Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so each round continues from `done`.
        ssize_t n = write(InFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to the child failed");
        done += static_cast<std::size_t>(n);
    }
}

void ChildProcess::CloseInput() { ClosePipe(InFd); }

void ChildProcess::CloseOutput() { ClosePipe(OutFd); }

void ChildProcess::Pump(std::chrono::milliseconds wait) {
    pollfd fds[2];
    int count = 0;
    if (OutFd >= 0) fds[count++] = {OutFd, POLLIN, 0};
    if (ErrFd >= 0) fds[count++] = {ErrFd, POLLIN, 0};
    if (count == 0) return;
    // A timeout or an interrupted poll returns with nothing read; callers loop and check their own
    // deadline.
    if (poll(fds, count, static_cast<int>(wait.count())) <= 0) return;
    for (int i = 0; i < count; i++) {
        // A hang-up also leads to a read, which first drains what is left and then returns 0.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[4096];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        bool isOut = fds[i].fd == OutFd;
        if (n > 0) {
            (isOut ? OutText : ErrText).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ClosePipe(isOut ? OutFd : ErrFd);
        }
    }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Buffered text is searched before the deadline is checked, so a line already read is
        // returned even with no time left. An unfinished last line stays in OutText.
        std::size_t newline = OutText.find('\n');
        if (newline != std::string::npos) {
            std::string line = OutText.substr(0, newline);
            OutText.erase(0, newline + 1);
            return line;
        }
        auto now = std::chrono::steady_clock::now();
        if (OutFd < 0 || now >= end) return std::nullopt;
        // The cast rounds down: 0.4 ms left would become a wait of 0 and a busy loop, so one
        // millisecond is added.
        Pump(std::chrono::duration_cast<std::chrono::milliseconds>(end - now) + std::chrono::milliseconds(1));
    }
}

int ChildProcess::Finish() {
    // A child that reads its input to the end can finish only once this end is closed.
    CloseInput();
    auto end = std::chrono::steady_clock::now() + kFinishBound;
    while ((OutFd >= 0 || ErrFd >= 0) && std::chrono::steady_clock::now() < end) Pump(std::chrono::milliseconds(200));
    int status = 0;
    if (OutFd >= 0 || ErrFd >= 0) kill(Pid, SIGKILL);
    waitpid(Pid, &status, 0);
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                     const ChildOptions& options) {
    ChildProcess child(program, args, options);
    if (!input.empty()) child.Write(input);
    RunResult result;
    result.ExitCode = child.Finish();
    result.Out = child.Out();
    result.Err = child.Err();
    return result;
}

}  // namespace TvshXlateTests
