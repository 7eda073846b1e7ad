/*
 * Checks the one-line text ErrorText makes from a caught exception: a kind, a colon and the first
 * line of the message. The project's own exception types appear under their names, while standard
 * library errors and thrown non-exceptions are mapped to fixed kinds.
 */
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Spv.Generator/InvalidOperationException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>

namespace Kovrin::Graphics::Shader {
namespace {

// Really throws E, because std::current_exception returns something only while a handler is
// active. The text is built before that handler ends.
template <class E, class... Args>
std::string TextOf(Args&&... args) {
    try {
        throw E(std::forward<Args>(args)...);
    } catch (...) {
        return ErrorText(std::current_exception());
    }
}

TEST(Exceptions, ErrorTextIsTheKindAndTheFirstLine) {
    EXPECT_EQ(TextOf<InvalidOperationException>("Found an else without a matching if."),
              "InvalidOperationException: Found an else without a matching if.");
    // The cut is made at the line feed, so the carriage return before it stays in the text.
    EXPECT_EQ(TextOf<ArgumentException>("first\r\nsecond"), "ArgumentException: first\r");
    EXPECT_EQ(TextOf<NotImplementedException>("\nhidden"), "NotImplementedException: ");
    EXPECT_EQ(TextOf<ArgumentOutOfRangeException>("x"), "ArgumentOutOfRangeException: x");
    EXPECT_EQ(TextOf<IOException>("x"), "IOException: x");
    EXPECT_EQ(TextOf<JsonException>("x"), "JsonException: x");
    EXPECT_EQ(TextOf<FormatException>("x"), "FormatException: x");
    EXPECT_EQ(TextOf<IndexOutOfRangeException>("x"), "IndexOutOfRangeException: x");
}

TEST(Exceptions, ForeignFailuresGetFixedKinds) {
    EXPECT_EQ(TextOf<std::bad_alloc>(), "OutOfMemoryException: std::bad_alloc");
    EXPECT_EQ(TextOf<std::out_of_range>("vector::at\nmore"), "IndexOutOfRangeException: vector::at");
    EXPECT_EQ(TextOf<std::runtime_error>("boom"), "Exception: boom");
    // A separate type from another namespace, reported under the same kind as the shader's own
    // InvalidOperationException.
    EXPECT_EQ(TextOf<Spv::Generator::InvalidOperationException>("too many words\nmore"),
              "InvalidOperationException: too many words");
    // Only the prefix is compared, since the standard library words the rest of the message.
    EXPECT_TRUE(TextOf<std::filesystem::filesystem_error>("cannot", std::make_error_code(std::errc::permission_denied))
                    .starts_with("IOException: "));
    try {
        // An int carries no message, so a fixed text stands in.
        throw 42;
    } catch (...) {
        EXPECT_EQ(ErrorText(std::current_exception()), "Exception: Unknown failure.");
    }
}

TEST(Exceptions, RememberWhereTheyWereRaised) {
    try {
        throw ArgumentException("x");
    } catch (const ShaderException& e) {
        EXPECT_FALSE(e.trace().Empty());
        EXPECT_NE(e.trace().ToString().find("#0 "), std::string::npos);
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader
