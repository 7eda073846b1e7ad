#pragma once

// Whether this test program is built with the address sanitizer: its checks make the program
// several times slower, its stack frames several times larger, and it reserves a huge shadow
// address space at start.

namespace Kovrin::Graphics::Shader::Testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

}  // namespace Kovrin::Graphics::Shader::Testing
