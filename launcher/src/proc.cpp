// The parts of the child-process layer that do not depend on the platform.
#include "launcher/src/proc.h"

#include <algorithm>

namespace {

// Whether an argument can be passed to the Windows argument parser without quotes.
bool plain_argument(const std::string& a) {
    return !a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos;
}

// Appends `a` between double quotes, doubling a backslash run that precedes a quote (the one inside
// or the closing one) and escaping the quote itself.
void append_quoted(std::string& line, const std::string& a) {
    line += '"';
    std::size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            line.append(backslashes * 2 + 1, '\\');
        } else {
            line.append(backslashes, '\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}

std::string_view env_name(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

std::string build_cmdline(const std::vector<std::string>& argv) {
    std::string line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) line += ' ';
        if (plain_argument(argv[i])) {
            line += argv[i];
        } else {
            append_quoted(line, argv[i]);
        }
    }
    return line;
}

std::vector<std::string> proc_child_env(const std::vector<std::string>& base, const std::vector<std::string>& over) {
    std::vector<std::string> env = base;
    for (const std::string& entry : over) {
        if (entry.find('=') == std::string::npos) continue;
        std::string_view name = env_name(entry);
        bool replaced = false;
        for (std::string& e : env) {
            if (e.find('=') != std::string::npos && env_name(e) == name) {
                e = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) env.push_back(entry);
    }
    return env;
}

int proc_run(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& env, std::string& out, int timeout_ms,
             std::size_t max_output) {
    out.clear();
    std::atomic<bool> too_much{false};
    ProcStream run;
    run.argv = argv;
    run.cwd = cwd;
    run.env = env;
    run.timeout_ms = timeout_ms;
    if (max_output > 0)
        run.cancel = &too_much;
    run.on_output = [&](std::string_view piece) {
        // Past the limit nothing more is kept, and the run ends at its next look at the flag.
        const std::size_t room = max_output - std::min(max_output, out.size());
        if (max_output > 0 && piece.size() > room) {
            out.append(piece.substr(0, room));
            too_much = true;
            return;
        }
        out.append(piece);
    };
    ProcResult r = proc_stream(run);
    return r.kind == ProcResult::Exited && !too_much ? r.code : -1;
}
