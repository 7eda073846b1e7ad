// Copying folder trees and checking the copies: the library move, the Desktop copy of the saves
// and the adoption of old saves never delete or trust a source until its copy has been made and
// checked here.
//
// None of these throws. `err` receives one reason on failure: the failing destination path
// followed by ": missing", ": contents differ", ": size differs" or ": " and the system's text; a
// walk that fails names the source root the same way.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Bytes that a copy of `p` writes: 0 for a link, the size of a regular file, else the sum of the
// regular files below `p` (links to folders not followed). A walk that fails gives what it had
// counted; the figure only drives progress and the free-space check.
std::int64_t tree_bytes(const std::string& p);

// Copies a file, a link (as a link) or a whole folder from `src` to `dst`. Files are never
// written over (an existing destination file fails the copy); sockets, pipes and devices are
// skipped. `counter` grows by each file's size once that file is complete, so another thread may
// read it for progress. Folders get their source's permission bits once their contents are in.
bool copy_tree(const std::string& src, const std::string& dst, std::atomic<std::int64_t>& counter, std::string* err);

// Checks a copy made by copy_tree: every link of the source is a link in the copy, every regular
// file has a regular file of the same size, and the precious ones are equal byte for byte.
// Folders themselves and extra files in the copy are not checked.
bool same_tree(const std::string& src, const std::string& dst, std::string* err);

// The two files hold the same bytes. A file that cannot be opened or read makes it false.
bool same_bytes(const std::string& a, const std::string& b);

// Whether the file at `rel` (a path relative to the parent of the copied root, "/"-separated)
// gets the byte comparison: everything below a profile folder (the saves), *.json, *.ini and
// library-location. Everything else (builds, lifted sources, logs, caches) is compared by size.
bool precious(const std::string& rel);
