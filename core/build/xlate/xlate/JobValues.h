#pragma once

// Reading the values of translation jobs and serve requests. A member holding JSON null counts as
// absent. A value of another JSON type than the one asked for raises JsonException; a number that
// is not a 32-bit integer raises FormatException.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TvshXlate {

// Keeps the members of objects in the order of the text.
using Json = nlohmann::ordered_json;

// One JSON value from `text`; text that is not exactly one JSON value raises JsonException.
Json ParseJson(std::string_view text);

// The member `name` of `object`, or null when `object` is no object, the member is absent, or it
// holds JSON null.
const Json* FindMember(const Json& object, std::string_view name);

// Typed reads of a member: nothing when absent or null.
std::optional<std::string> ReadString(const Json& object, std::string_view name);
std::optional<bool> ReadBool(const Json& object, std::string_view name);
std::optional<std::int32_t> ReadInt32(const Json& object, std::string_view name);

// `value` as a 32-bit integer; `what` names it in the failure's message.
std::int32_t AsInt32(const Json& value, std::string_view what);
// `value` as a string; `what` names it in the failure's message.
const std::string& AsString(const Json& value, std::string_view what);

}  // namespace TvshXlate
