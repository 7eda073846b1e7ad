// What the computer offers a Prepare: free disk space, available memory, processor count.
#pragma once

#include <cstdint>
#include <string>

// Bytes free to the caller on the drive holding `path` (which must exist). False when the
// drive cannot be asked.
bool disk_free_bytes(const std::string& path, std::uint64_t* out);
// Physical memory available to new work without swapping. False when it cannot be read.
bool available_memory_bytes(std::uint64_t* out);
// Logical processors online; at least 1.
int logical_processors();
