// The launcher's own environment.
//
// Rule: variables are changed only on the main thread, before any worker thread or child process
// exists (start-up), so that no thread ever reads the environment while it changes. Children get
// their variables by inheritance.
#pragma once

#include <string>

// Whether `name` is set at all (an empty value counts as set).
bool env_has(const char* name);
// The value of `name`; empty when unset.
std::string env_get(const char* name);
// Whether `name` is set and not empty.
bool env_nonempty(const char* name);
// Sets `name` to `value` in the launcher's environment. Refuses (false, nothing changed) when
// called on any thread but the main thread.
bool env_set(const char* name, const std::string& value);
