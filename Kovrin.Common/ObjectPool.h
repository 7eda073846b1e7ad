#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Kovrin::Common {

// A thread-safe holder of idle objects with a factory. Objects are handed out as unique
// pointers; whoever holds one owns it until it gives it back with Release (or drops it).
//
// Allocate prefers the object most recently given back by the calling thread, then the one most
// recently given back by any thread, and calls the factory when nothing is idle. Release keeps
// at most `sizeLimit` idle objects (a negative limit keeps every one) and drops the rest.
template <class T>
class ObjectPool {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    explicit ObjectPool(Factory factory, int32_t sizeLimit = -1)
        : _factory(std::move(factory)), _sizeLimit(sizeLimit) {}

    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    std::unique_ptr<T> Allocate() {
        {
            std::lock_guard lock(_mutex);
            if (!_idle.empty()) {
                size_t pick = _idle.size() - 1;
                const std::thread::id self = std::this_thread::get_id();
                for (size_t i = _idle.size(); i-- > 0;) {
                    if (_idle[i].owner == self) {
                        pick = i;
                        break;
                    }
                }
                std::unique_ptr<T> object = std::move(_idle[pick].object);
                _idle.erase(_idle.begin() + static_cast<std::ptrdiff_t>(pick));
                return object;
            }
        }
        return _factory();
    }

    void Release(std::unique_ptr<T> object) {
        if (!object) {
            return;
        }
        std::lock_guard lock(_mutex);
        if (_sizeLimit >= 0 && _idle.size() >= static_cast<size_t>(_sizeLimit)) {
            return;  // dropped: `object` is destroyed on return
        }
        _idle.push_back(Idle{std::this_thread::get_id(), std::move(object)});
    }

    // Number of idle objects right now.
    size_t IdleCount() const {
        std::lock_guard lock(_mutex);
        return _idle.size();
    }

private:
    struct Idle {
        std::thread::id owner;
        std::unique_ptr<T> object;
    };

    Factory _factory;
    int32_t _sizeLimit;
    mutable std::mutex _mutex;
    std::vector<Idle> _idle;
};

}  // namespace Kovrin::Common
