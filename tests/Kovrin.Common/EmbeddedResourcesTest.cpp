// Text resources compiled into the program, found by paths of library name and relative path.

#include <gtest/gtest.h>

#include <string>

#include "Kovrin.Common/EmbeddedResources.h"

namespace Kovrin::Common {
namespace {

const EmbeddedResource kTestResources[] = {
    {"Test.Library.Folder.a.txt", "alpha"},
    {"Test.Library.b.glsl", "\xEF\xBB\xBFwith mark"},
};
const ResourceLibraryRegistration kTestLibrary("Test.Library", kTestResources);

const EmbeddedResource kDefaultResources[] = {{"Kovrin.Common.Other.x.txt", "shadowed"}};
// A second library under the default library's name is ignored.
const ResourceLibraryRegistration kDuplicate("Kovrin.Common", kDefaultResources);

TEST(EmbeddedResourcesTest, PathsNameALibraryAndAFile) {
    EXPECT_EQ(EmbeddedResources::ReadAllText("Test.Library/Folder/a.txt"), "alpha");
    EXPECT_EQ(EmbeddedResources::ReadAllText("/Test.Library//Folder/a.txt"), "alpha");
    EXPECT_EQ(EmbeddedResources::ReadAllText("Test.Library/b.glsl"), "with mark");
    EXPECT_FALSE(EmbeddedResources::ReadAllText("Test.Library/Folder/missing.txt"));
    EXPECT_FALSE(EmbeddedResources::ReadAllText("test.library/Folder/a.txt"));  // names are case-sensitive

    auto stream = EmbeddedResources::GetStream(*EmbeddedResources::ResolveManifestPath("Test.Library/x").first,
                                               "Folder/a.txt");
    ASSERT_TRUE(stream.has_value());
    std::string word;
    *stream >> word;
    EXPECT_EQ(word, "alpha");
}

// A path without a library name, or with a name no library has, stays whole in the default
// library (which holds nothing).
TEST(EmbeddedResourcesTest, OtherPathsFallBackToTheDefaultLibrary) {
    for (const char* path : {"a.txt", "Unknown.Library/Folder/a.txt", "Other/x.txt", "Test.Library/"}) {
        auto [library, file] = EmbeddedResources::ResolveManifestPath(path);
        EXPECT_EQ(library, &EmbeddedResources::DefaultLibrary()) << path;
        EXPECT_EQ(library->Name, "Kovrin.Common");
        EXPECT_EQ(file, path);
        EXPECT_FALSE(EmbeddedResources::ReadAllText(path)) << path;
    }
    auto [library, file] = EmbeddedResources::ResolveManifestPath("Test.Library/Folder/a.txt");
    EXPECT_EQ(library->Name, "Test.Library");
    EXPECT_EQ(file, "Folder/a.txt");
}

}  // namespace
}  // namespace Kovrin::Common
