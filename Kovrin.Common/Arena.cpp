/*
 * Hands out memory by moving a cursor through chunks of at least 64 KiB, and runs the recorded
 * destructors when the arena goes. The current arena is a per-thread pointer that ArenaScope sets
 * and then restores, so nested scopes must close in reverse order of opening.
 */
#include "Kovrin.Common/Arena.h"

#include <cstdint>
#include <stdexcept>

namespace Kovrin::Common {

namespace {

constexpr size_t kChunkSize = 64 * 1024;
thread_local Arena* g_current = nullptr;

}  // namespace

Arena::~Arena() {
    for (size_t i = destructors_.size(); i-- > 0;) {
        destructors_[i].Run(destructors_[i].Object);
    }
}

void* Arena::Allocate(size_t size, size_t align) {
    auto at = reinterpret_cast<uintptr_t>(cursor_);
    // Rounds up to a multiple of align: 0x1009 with align 16 gives 0x1018, masked to 0x1010.
    uintptr_t aligned = (at + (align - 1)) & ~(static_cast<uintptr_t>(align) - 1);
    if (cursor_ == nullptr || aligned + size > reinterpret_cast<uintptr_t>(limit_)) {
        // The extra align bytes leave room for rounding up the start of the new chunk.
        size_t chunk = size + align > kChunkSize ? size + align : kChunkSize;
        chunks_.emplace_back(new std::byte[chunk]);
        reserved_ += chunk;
        cursor_ = chunks_.back().get();
        limit_ = cursor_ + chunk;
        at = reinterpret_cast<uintptr_t>(cursor_);
        aligned = (at + (align - 1)) & ~(static_cast<uintptr_t>(align) - 1);
    }
    cursor_ = reinterpret_cast<std::byte*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}

Arena& Arena::Current() {
    if (g_current == nullptr) {
        throw std::logic_error("No IR arena is open on this thread.");
    }
    return *g_current;
}

ArenaScope::ArenaScope(Arena& arena) : previous_(g_current) { g_current = &arena; }

ArenaScope::~ArenaScope() { g_current = previous_; }

}  // namespace Kovrin::Common
