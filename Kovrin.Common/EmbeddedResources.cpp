/*
 * Keeps a program-wide table of resource libraries and looks texts up in it by path. Static
 * registration objects fill the table; a read then splits the path into library and file name,
 * builds the stored name and scans that library's resources for an exact match. An absent resource
 * gives an empty optional rather than an exception.
 */
#include "Kovrin.Common/EmbeddedResources.h"

#include <algorithm>
#include <deque>

namespace Kovrin::Common {

namespace {

// Registered libraries in registration order, this library (which holds no resources of its
// own) first whatever the order of static initialisation; a deque keeps their addresses fixed.
std::deque<ResourceLibrary>& Libraries() {
    // Built on first call, so a registration that runs during static initialisation finds the
    // table ready, with the default library already at the front.
    static std::deque<ResourceLibrary> libraries{ResourceLibrary{"Kovrin.Common", {}}};
    return libraries;
}

const ResourceLibrary* FindLibrary(std::string_view name) {
    for (const ResourceLibrary& library : Libraries()) {
        if (library.Name == name) {
            return &library;
        }
    }
    return nullptr;
}

const EmbeddedResource* FindResource(const ResourceLibrary& library, std::string_view fileName) {
    std::string stored(library.Name);
    stored += '.';
    stored += fileName;
    // Replacement starts after the library name and its dot, leaving the name itself as
    // registered. File "A/B.glsl" in Kovrin.Common becomes "Kovrin.Common.A.B.glsl", so "A.B.glsl"
    // finds the same resource.
    std::replace(stored.begin() + static_cast<std::ptrdiff_t>(library.Name.size()) + 1, stored.end(), '/', '.');
    for (const EmbeddedResource& resource : library.Resources) {
        if (resource.StoredName == stored) {
            return &resource;
        }
    }
    return nullptr;
}

}  // namespace

ResourceLibraryRegistration::ResourceLibraryRegistration(std::string_view name,
                                                         std::span<const EmbeddedResource> resources) {
    if (FindLibrary(name) == nullptr) {
        // Only views are stored, so the name and the resource array must outlive every lookup.
        Libraries().push_back(ResourceLibrary{name, resources});
    }
}

const ResourceLibrary& EmbeddedResources::DefaultLibrary() { return Libraries().front(); }

std::pair<const ResourceLibrary*, std::string> EmbeddedResources::ResolveManifestPath(std::string_view path) {
    const ResourceLibrary& fallback = DefaultLibrary();
    size_t start = path.find_first_not_of('/');
    if (start == std::string_view::npos) {
        return {&fallback, std::string(path)};
    }
    const size_t slash = path.find('/', start);
    if (slash != std::string_view::npos) {
        const size_t rest = path.find_first_not_of('/', slash);
        if (rest != std::string_view::npos) {
            // For "/Lib//a/b", start is 1, slash 4 and rest 6, which gives library "Lib" and file
            // "a/b". An unknown library name falls through to the default library with the path
            // unchanged.
            if (const ResourceLibrary* library = FindLibrary(path.substr(start, slash - start))) {
                return {library, std::string(path.substr(rest))};
            }
        }
    }
    return {&fallback, std::string(path)};
}

std::optional<std::istringstream> EmbeddedResources::GetStream(const ResourceLibrary& library,
                                                               std::string_view fileName) {
    const EmbeddedResource* resource = FindResource(library, fileName);
    if (resource == nullptr) {
        return std::nullopt;
    }
    return std::istringstream(std::string(resource->Bytes), std::ios::in | std::ios::binary);
}

std::optional<std::string> EmbeddedResources::ReadAllText(const ResourceLibrary& library, std::string_view fileName) {
    auto stream = GetStream(library, fileName);
    if (!stream) {
        return std::nullopt;
    }
    std::string text = std::move(*stream).str();
    // Only the text readers drop the mark; GetStream delivers the bytes as stored.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    return text;
}

std::optional<std::string> EmbeddedResources::ReadAllText(std::string_view path) {
    auto [library, fileName] = ResolveManifestPath(path);
    return ReadAllText(*library, fileName);
}

}  // namespace Kovrin::Common
