// The synthetic manifests compiled into the test launcher must be exactly what the synthetic-copy
// generator makes, or every copy it writes would fail the check.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fixtures/synthetic_copy.h"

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

}  // namespace
