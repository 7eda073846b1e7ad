// The copy-check job in-process, against the synthetic manifests (this program links their table
// in place of the shipped one): cancelling and destroying a running job, and the worker count.
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/synthetic_copy.h"
#include "launcher/launcher_run.h"
#include "launcher/src/verify.h"

namespace {

using Clock = std::chrono::steady_clock;

// A copy whose eight 512 MiB all-zero (sparse) romfs files keep a full check busy for a while.
class RunningJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(manifest_versions("tvff").size(), 4u) << "the synthetic manifests are not linked in";
        synthetic::write_copy(root_, synthetic::load_manifest(FW_FIXTURES_DIR "/manifests", "5-tvff-1.9.0.txt"));
    }

    // Waits until the job hashes romfs and has read something.
    static void wait_for_hashing(const VerifyJob& job) {
        auto until = Clock::now() + std::chrono::seconds(60);
        while ((job.phase.load() != VerifyJob::Hashing || job.done_bytes.load() == 0) && !job.done() &&
               Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(job.phase.load(), VerifyJob::Hashing);
    }

    TempDir tmp_;
    std::string root_ = tmp_ / "copy";
};

// Bytes this process has read through read(2) so far.
std::int64_t bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

constexpr std::int64_t kReadSize = 4 << 20;

TEST_F(RunningJob, DestroyingARunningJobStopsTheCheckEarly) {
    auto job = std::make_unique<VerifyJob>("tvff", root_, true);
    wait_for_hashing(*job);
    EXPECT_EQ(job->files_total.load(), 9);
    EXPECT_EQ(job->total_bytes.load(), static_cast<std::int64_t>(8 * synthetic::kSparseSize + 1000));
    const std::int64_t before = bytes_read_by_process();
    ASSERT_GE(before, 0);
    job.reset();
    // Destroying the job cancels it and joins its workers: each finishes at most the read it is
    // in. Reads may also start between the measurement above and the cancel while this thread
    // waits for a processor, so the bound leaves room for that and still stays far below the
    // 4 GiB the job would read to the end. The one-read-per-worker bound itself is checked
    // against the job's own counter in CancelEndsTheCheckAsCancelled.
    EXPECT_LE(bytes_read_by_process() - before, std::int64_t{1} << 30);
}

TEST_F(RunningJob, CancelEndsTheCheckAsCancelled) {
    VerifyJob job("tvff", root_, true);
    EXPECT_EQ(job.game(), "tvff");
    EXPECT_EQ(job.path(), root_);
    wait_for_hashing(job);
    job.cancel();
    const std::int64_t at_cancel = job.done_bytes.load();
    auto until = Clock::now() + std::chrono::seconds(10);
    while (!job.done() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(job.done());
    const VerifyResult& r = job.result();
    EXPECT_EQ(r.kind, VerifyResult::Cancelled);
    EXPECT_LT(job.files_done.load(), job.files_total.load());
    const int workers = verify_worker_count(std::thread::hardware_concurrency());
    EXPECT_LE(static_cast<std::int64_t>(r.bytes), at_cancel + workers * kReadSize);
    EXPECT_EQ(r.bytes, static_cast<std::uint64_t>(job.done_bytes.load()));
    EXPECT_TRUE(r.details.empty());
    EXPECT_EQ(r.headline, "The check was stopped.");
    EXPECT_EQ(r.explain, "");
    EXPECT_EQ(r.hint, "Check the copy again when you are ready.");
    std::string json = verify_json("tvff", r);
    EXPECT_NE(json.find("\"ok\": false, \"result\": \"cancelled\""), std::string::npos) << json;
}

TEST(VerifyWorkers, HalfTheHardwareThreadsFromOneToFour) {
    const unsigned threads[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 64};
    const int workers[] = {1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4, 4};
    for (std::size_t i = 0; i < std::size(threads); ++i)
        EXPECT_EQ(verify_worker_count(threads[i]), workers[i]) << threads[i];
}

}  // namespace
