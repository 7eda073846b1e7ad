#pragma once

#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace Kovrin::Common {

// One text resource compiled into the program: its stored name (library name, ".", the path
// below the library's folder with every "/" turned into ".") and its bytes.
struct EmbeddedResource {
    std::string_view StoredName;
    std::string_view Bytes;
};

// A library's resources, registered once at static initialisation (see fw_embed_resources).
struct ResourceLibrary {
    std::string_view Name;
    std::span<const EmbeddedResource> Resources;
};

// Registers a library for the lifetime of the program. Libraries keep the order in which they
// registered; a second registration under a name already known is ignored.
class ResourceLibraryRegistration {
public:
    ResourceLibraryRegistration(std::string_view name, std::span<const EmbeddedResource> resources);
};

// Text resources compiled into the program, named by paths of the form library name, "/",
// relative path ("Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl").
// Safe to call from any thread once static initialisation is over: the table never changes.
class EmbeddedResources {
public:
    // The library that holds this class, which serves paths that name no other library.
    static const ResourceLibrary& DefaultLibrary();

    // The resource's whole text, or nothing when there is no such resource. A UTF-8 byte-order
    // mark at the start is dropped.
    static std::optional<std::string> ReadAllText(std::string_view path);
    static std::optional<std::string> ReadAllText(const ResourceLibrary& library, std::string_view fileName);

    // A stream over the resource's bytes, or nothing.
    static std::optional<std::istringstream> GetStream(const ResourceLibrary& library, std::string_view fileName);

    // The library and file name a path stands for: the library whose name is the part before the
    // first "/" with the rest as file name, else the default library with the whole path. Empty
    // parts (leading or doubled "/") are dropped first.
    static std::pair<const ResourceLibrary*, std::string> ResolveManifestPath(std::string_view path);
};

}  // namespace Kovrin::Common
