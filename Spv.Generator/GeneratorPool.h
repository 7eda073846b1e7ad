#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Spv::Generator {

// An arena of pre-built objects handed out in order and reused after Reset. Objects are made
// `chunkSize` at a time by T's default construction and never freed while the pool lives, so
// a pointer handed out stays valid until the pool is destroyed; after a Reset the same objects
// are handed out again, in the same order, as their last user left them (every user
// re-initialises all of an object's fields).
template <class T>
class GeneratorPool {
public:
    // `listCapacity`: the chunk list starts with room for twice this many chunks.
    GeneratorPool(int32_t listCapacity, int32_t chunkSize) : _chunkSizeLimit(chunkSize) {
        _chunks.reserve(2 * static_cast<size_t>(listCapacity));
        AddChunkIfNeeded();
    }

    GeneratorPool(const GeneratorPool&) = delete;
    GeneratorPool& operator=(const GeneratorPool&) = delete;

    T* Allocate() {
        if (++_poolIndex >= _chunkSizeLimit) {
            AddChunkIfNeeded();
            _poolIndex = 0;
        }
        return &_chunks[static_cast<size_t>(_chunkIndex)][static_cast<size_t>(_poolIndex)];
    }

    // Starts handing out from the first object of the first chunk again.
    void Reset() {
        _chunkIndex = 0;
        _poolIndex = -1;
    }

    // Number of chunks made so far; never shrinks.
    size_t ChunkCount() const { return _chunks.size(); }

private:
    void AddChunkIfNeeded() {
        ++_chunkIndex;
        if (static_cast<size_t>(_chunkIndex) >= _chunks.size()) {
            _chunks.push_back(std::make_unique<T[]>(static_cast<size_t>(_chunkSizeLimit)));
        }
    }

    std::vector<std::unique_ptr<T[]>> _chunks;
    int32_t _chunkIndex = -1;
    int32_t _poolIndex = -1;
    int32_t _chunkSizeLimit;
};

}  // namespace Spv::Generator
