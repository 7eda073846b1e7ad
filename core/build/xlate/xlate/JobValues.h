#pragma once

// Reading the values of translation jobs and serve requests. A member holding JSON null counts as
// absent. A value of another JSON type than the one asked for raises JsonException; a number that
// is not a 32-bit integer raises FormatException.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace TvshXlate {

// Keeps the members of objects in the order of the text.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects that ParseJson accepts.
inline constexpr int kMaxJsonDepth = 64;

// One JSON value from `text`; text that is not exactly one JSON value, or that nests arrays and
// objects deeper than kMaxJsonDepth, raises JsonException. A name that an object repeats keeps its
// first place and its last value. Reading takes time linear in the length of the text. The message
// of a syntax error quotes at most the last 40 bytes of the token it could not read.
Json ParseJson(std::string_view text);

// The member `name` of `object`, or null when `object` is no object, the member is absent, or it
// holds JSON null. Looks through the members one by one: for a few look-ups in an object of any
// size, or many in a small one; MemberIndex serves many look-ups in a large object.
const Json* FindMember(const Json& object, std::string_view name);

// The members of one JSON object by name, as FindMember finds them, found in constant time. The
// object must outlive the index and stay unchanged; a value that is no object has no members.
class MemberIndex {
public:
    MemberIndex() = default;
    explicit MemberIndex(const Json& object);

    const Json* Find(std::string_view name) const;

private:
    std::unordered_map<std::string_view, const Json*> Members;
};

// Typed reads of a member: nothing when absent or null.
std::optional<std::string> ReadString(const Json& object, std::string_view name);
std::optional<bool> ReadBool(const Json& object, std::string_view name);
std::optional<std::int32_t> ReadInt32(const Json& object, std::string_view name);

// The same reads of a member already found (null when absent); `name` names it in the failure's
// message.
std::optional<std::string> ReadString(const Json* member, std::string_view name);
std::optional<bool> ReadBool(const Json* member, std::string_view name);
std::optional<std::int32_t> ReadInt32(const Json* member, std::string_view name);

// `value` as a 32-bit integer; `what` names it in the failure's message.
std::int32_t AsInt32(const Json& value, std::string_view what);
// `value` as a string; `what` names it in the failure's message.
const std::string& AsString(const Json& value, std::string_view what);

}  // namespace TvshXlate
