#pragma once
// Manifests: what a correct extracted copy of one version of a supported game holds (every file's
// path, size and SHA-256), their text format and parser, their identity hash, and the process-wide
// registry of the manifests compiled into the launcher.
//
// Text format: UTF-8 lines separated by LF (CR LF allowed), each trimmed of space, tab and CR.
// Blank lines and lines beginning "#" are ignored; "[[file]]" starts a new file entry; every other
// line is `key = value`, split at the first "=". A value beginning with a double quote is one JSON
// string literal; any other value is an unsigned decimal number. Header keys (before the first
// "[[file]]"): game, name, title_id, version, version_key (texts), bytes (number). Entry keys:
// path, sha256 (texts), size (number), alt_sha256 (text of 64 characters, may repeat). Other keys
// are ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One file of an extracted copy.
struct ManifestFile {
    std::string path;                     // relative to the copy's root, "/"-separated
    std::uint64_t size = 0;
    std::string sha256;                   // 64 lower-case hex digits
    std::vector<std::string> alt_sha256;  // further accepted digests, in text order

    // True when `digest` equals `sha256` or one of `alt_sha256` byte for byte (case-sensitive).
    bool matches(std::string_view digest) const;
};

// One version of one game.
struct Manifest {
    std::string game;         // game id ("tvrm", "tvff")
    std::string name;         // display name
    std::string title_id;     // 16 upper-case hex digits
    std::string version;      // "1.0.0"
    std::string version_key;  // "v0" for the base game, "v" + update number otherwise
    std::uint64_t bytes = 0;  // sum of the file sizes as the text states it
    std::vector<ManifestFile> files;  // in text order
    std::string id;  // identity: SHA-256 of the text without its alt_sha256 lines, lower-case hex
};

// The supported game ids in library and window order: "tvrm", then "tvff".
const std::vector<std::string>& manifest_games();

// Parses `text` into `m` (reset first). False with one sentence in `*err` (when given) on the first
// error; `m` then holds whatever was filled in and is to be discarded. A text without any
// "[[file]]" entry fails.
bool manifest_parse(std::string_view text, Manifest& m, std::string* err = nullptr);

// The compiled-in manifests of `game`, base version first; an empty list for any other string
// (aliases included). The pointers stay valid until the process ends. Thread-safe.
const std::vector<const Manifest*>& manifest_versions(std::string_view game);
// The base manifest of `game`, or null.
const Manifest* manifest_get(std::string_view game);
// The manifest of `game` whose id is `id`, or null; other games' manifests are never searched.
const Manifest* manifest_by_id(std::string_view game, std::string_view id);
