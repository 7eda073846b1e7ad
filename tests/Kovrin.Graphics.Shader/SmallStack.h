#pragma once

// Runs work on a thread with a small stack, for tests that show that nothing recurses as deeply
// as the program is long.

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace Kovrin::Graphics::Shader::Testing {

// Runs `body` on a new thread of `stackBytes` of stack and waits for it; false when the thread
// could not be started.
inline bool RunOnSmallStack(size_t stackBytes, const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    bool started = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)) == 0;
    if (started) {
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attr);
    return started;
}

}  // namespace Kovrin::Graphics::Shader::Testing
