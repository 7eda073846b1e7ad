// The window's background release query and the update job.
#include "launcher/src/update.h"

UpdateChecker::UpdateChecker(std::string home) : home_(std::move(home)) {
    thread_ = std::thread([this] { run(); });
}

UpdateChecker::~UpdateChecker() {
    if (thread_.joinable()) thread_.join();
}

void UpdateChecker::run() {
    std::string err;  // the same sentence is in the result
    info_ = update_check(home_, &err);
    done_.store(true);
}

UpdateJob::UpdateJob(UpdateInfo info, std::string home, std::vector<std::pair<std::string, std::string>> game_builds)
    : info_(std::move(info)), home_(std::move(home)), game_builds_(std::move(game_builds)) {
    thread_ = std::thread([this] { run(); });
}

UpdateJob::~UpdateJob() {
    if (thread_.joinable()) thread_.join();
}

void UpdateJob::run() {
    // Nothing is downloaded, verified, backed up or installed: the player installs the package
    // from the release page by hand.
    if (cancel_flag_.load() != 0) cancelled = true;
    err = kUpdateByHand;
    phase.store(Finished);
}
