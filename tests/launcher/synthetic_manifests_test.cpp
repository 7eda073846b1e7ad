// The synthetic manifests compiled into the test launcher must be exactly what the synthetic-copy
// generator makes, or every copy it writes would fail the check.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fixtures/synthetic_copy.h"
#include "launcher/src/files.h"

namespace {

namespace fs = std::filesystem;

TEST(SyntheticManifests, CommittedTextsMatchTheGenerator) {
    fs::path dir = fs::path(FW_FIXTURES_DIR) / "manifests";
    fs::path fresh = fs::path(FW_BIN_DIR) / "../synthetic-manifests";
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(dir))
        count += e.path().extension() == ".txt";
    EXPECT_EQ(count, synthetic::specs().size());
    for (const synthetic::ManifestSpec& spec : synthetic::specs()) {
        if (spec.large)
            continue;  // below
        std::string want = synthetic::manifest_text(spec);
        std::ifstream in(dir / spec.file, std::ios::binary);
        std::stringstream have;
        have << in.rdbuf();
        if (have.str() != want) {
            fs::create_directories(fresh);
            std::ofstream(fresh / spec.file, std::ios::binary) << want;
        }
        EXPECT_EQ(have.str(), want) << spec.file << " is stale: the generator's text is in "
                                    << fs::weakly_canonical(fresh / spec.file) << "; copy it over";
        Manifest m;
        std::string err;
        EXPECT_TRUE(manifest_parse(want, m, &err)) << err;
    }
}

// The benchmark's manifest is too large to hash again in a test; its entries must still be the
// generator's paths and sizes (its digests are checked by the benchmark, which reports the result).
TEST(SyntheticManifests, LargeManifestListsTheGeneratorsFiles) {
    for (const synthetic::ManifestSpec& spec : synthetic::specs()) {
        if (!spec.large)
            continue;
        Manifest m;
        std::string err;
        ASSERT_TRUE(manifest_parse(read_text((fs::path(FW_FIXTURES_DIR) / "manifests" / spec.file).string()), m, &err))
            << spec.file << ": " << err;
        std::vector<synthetic::Entry> entries = spec.entries;
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.path < b.path; });
        ASSERT_EQ(m.files.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(m.files[i].path, entries[i].path);
            EXPECT_EQ(m.files[i].size, entries[i].size);
        }
        EXPECT_EQ(m.version, spec.version);
    }
}

}  // namespace
