#pragma once
// The manifest texts compiled into the launcher, in registry order. The table is generated at
// build time from a folder of manifest texts (launcher/CMakeLists.txt); a test build links another
// table in its place.

#include <cstddef>

struct ManifestText {
    const char* name;           // the source file's name, for messages
    const unsigned char* data;  // the text's bytes
    std::size_t size;
};

extern const ManifestText kManifestTexts[];
extern const std::size_t kManifestTextCount;
