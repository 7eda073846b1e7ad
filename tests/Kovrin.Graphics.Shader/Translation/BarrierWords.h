#pragma once

// Guest barrier instruction words for the translator's and shadecast's tests.

#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"

#include <cstdint>

namespace Kovrin::Graphics::Shader::Testing {

// BAR with `mode` (0 Sync, 1 Arv, 2 Red, 3 Scan, 4 SyncAll), no register operand.
inline uint64_t Bar(int mode) { return Word(InstEmitterId::Bar, At(8, RZ) | At(32, mode)); }
// MEMBAR at `level` (0 the thread's group, 1 the device, 2 the system).
inline uint64_t Membar(int level) { return Word(InstEmitterId::Membar, At(8, level)); }
inline uint64_t Depbar() { return Word(InstEmitterId::Depbar); }

}  // namespace Kovrin::Graphics::Shader::Testing
