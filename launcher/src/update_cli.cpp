// --check-update and --update.
#include <chrono>
#include <cstdio>
#include <thread>

#include "launcher/src/env.h"
#include "launcher/src/library.h"
#include "launcher/src/update.h"

// Gives the process exit code: 0 when the query or the install succeeded, 1 otherwise. The
// sentence in err is not read, since update_check leaves the same one in info.err.
int run_update_action(Library& lib, bool install) {
    std::string err;
    UpdateInfo info = update_check(lib.home(), &err);
    // With install set, a failed query or a release that is not newer also ends here with the
    // check report; being up to date counts as success.
    if (!install || !info.err.empty() || !info.available) {
        std::printf("%s\n", update_check_json(info).c_str());
        return info.err.empty() ? 0 : 1;
    }

    std::vector<std::pair<std::string, std::string>> builds;
    for (const Game& g : lib.games())
        if (!g.build_dir.empty()) builds.emplace_back(g.id, g.build_dir);
    // The job starts its thread on construction, so its results are read only after done() turns
    // true.
    UpdateJob job(std::move(info), lib.home(), std::move(builds));
    while (!job.done()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("%s\n", update_result_json(job).c_str());
    if (job.ok) {
        if (env_nonempty("APPIMAGE") || job.installed_dir.find("/app/") == std::string::npos)
            std::fprintf(stderr, "launcher: %s installed over %s (the previous one is kept as %s.old); start it again\n",
                         job.to_version.c_str(), job.installed_dir.c_str(), job.installed_dir.c_str());
        else
            std::fprintf(stderr, "launcher: %s installed (%s); previous kept at app/%s; restart the launcher to run it\n",
                         job.to_version.c_str(), job.installed_dir.c_str(), job.from_version.c_str());
    }
    return job.ok ? 0 : 1;
}
