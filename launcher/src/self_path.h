// The full path of the running launcher's own program file.
#pragma once

#include <string>

// Empty when the platform cannot tell or the path does not fit in 4096 bytes.
std::string self_exe_path();
