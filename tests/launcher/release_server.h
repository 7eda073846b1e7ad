#pragma once
// The stand-in release service of the release-check tests (tests/fixtures/release_server.py):
// a Python HTTP server on 127.0.0.1, started by the constructor and ended by the destructor.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "launcher/launcher_run.h"

class ReleaseServer {
public:
    ReleaseServer() {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            const char* script = FW_FIXTURES_DIR "/release_server.py";
            execlp("python3", "python3", script, dir_.path().c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        // The first line names the port; a server that does not start within 20 s fails the test.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos) {
            const int n = poll(&p, 1, 20000);
            if (n < 0 && errno == EINTR) continue;
            char buf[64];
            const ssize_t got = n > 0 ? read(out[0], buf, sizeof buf) : -1;
            if (got <= 0) break;
            line.append(buf, (size_t)got);
        }
        close(out[0]);
        if (line.rfind("port ", 0) != 0) {
            stop();
            throw std::runtime_error("the release server did not start: " + line);
        }
        base_ = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(5)));
    }
    ~ReleaseServer() { stop(); }
    ReleaseServer(const ReleaseServer&) = delete;
    ReleaseServer& operator=(const ReleaseServer&) = delete;

    // "http://127.0.0.1:PORT"; url("x") is its address of /x.
    const std::string& base() const { return base_; }
    std::string url(const std::string& name) const { return base_ + "/" + name; }
    // Serves `text` at /name ("{base}" in it stands for base()); `status` other than 200 answers
    // with that status and the text as body.
    void serve(const std::string& name, const std::string& text, int status = 200) const {
        write_file(dir_ / name, text);
        if (status != 200)
            write_file(dir_ / (name + ".status"), std::to_string(status));
        else
            ::unlink((dir_ / (name + ".status")).c_str());
    }
    void redirect(const std::string& name, const std::string& to) const { write_file(dir_ / (name + ".redirect"), to); }
    // One line per request so far: path, User-Agent, Accept ("-" when absent), tab-separated.
    std::string requests() const { return slurp(dir_ / "requests.log"); }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    TempDir dir_;
    pid_t pid_ = -1;
    std::string base_;
};
