#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace Kovrin::Common {

// A bump allocator for objects that all live exactly as long as one unit of work (one
// translation). Nothing is freed before the arena goes; the arena then runs the destructors of
// the objects that need one, newest first, in a plain loop (no object destroys another, so long
// chains of linked objects cannot deepen the stack), and releases its memory at once.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Raw memory of `size` bytes aligned to `align` (a power of two, at most 4096).
    void* Allocate(size_t size, size_t align);

    template <typename T, typename... Args>
    T* New(Args&&... args) {
        void* p = Allocate(sizeof(T), alignof(T));
        T* object = new (p) T(std::forward<Args>(args)...);
        if constexpr (!std::is_trivially_destructible_v<T>) {
            destructors_.push_back({[](void* o) { static_cast<T*>(o)->~T(); }, object});
        }
        return object;
    }

    // An array of `count` value-initialised elements; only for trivially destructible types.
    template <typename T>
    std::span<T> NewArray(size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        if (count == 0) {
            return {};
        }
        T* p = static_cast<T*>(Allocate(sizeof(T) * count, alignof(T)));
        for (size_t i = 0; i < count; i++) {
            new (p + i) T();
        }
        return {p, count};
    }

    size_t BytesReserved() const { return reserved_; }

    // The arena of the work running on this thread (see ArenaScope); raises std::logic_error
    // when no scope is open.
    static Arena& Current();

private:
    struct Destructor {
        void (*Run)(void*);
        void* Object;
    };

    std::vector<std::unique_ptr<std::byte[]>> chunks_;
    std::byte* cursor_ = nullptr;
    std::byte* limit_ = nullptr;
    size_t reserved_ = 0;
    std::vector<Destructor> destructors_;
};

// Makes `arena` the current arena of this thread while the scope lives; scopes nest.
class ArenaScope {
public:
    explicit ArenaScope(Arena& arena);
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;
    ~ArenaScope();

private:
    Arena* previous_;
};

}  // namespace Kovrin::Common
