#include "core/build/xlate/xlate/JobValues.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <limits>

namespace TvshXlate {

using Kovrin::Graphics::Shader::FormatException;
using Kovrin::Graphics::Shader::JsonException;

namespace {

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

Json ParseJson(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string_view message = e.what();
        if (message.starts_with("[json.exception.")) {
            std::size_t end = message.find("] ");
            if (end != std::string_view::npos) message.remove_prefix(end + 2);
        }
        throw JsonException(std::string(message));
    }
}

const Json* FindMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const std::string& AsString(const Json& value, std::string_view what) {
    if (!value.is_string()) throw JsonException(std::string(what) + " is not a string.");
    return value.get_ref<const std::string&>();
}

std::int32_t AsInt32(const Json& value, std::string_view what) {
    if (!value.is_number()) throw JsonException(std::string(what) + " is not a number.");
    if (value.is_number_integer()) {
        constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
        if (value.is_number_unsigned()) {
            auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(high)) return static_cast<std::int32_t>(number);
        } else {
            auto number = value.get<std::int64_t>();
            if (number >= low && number <= high) return static_cast<std::int32_t>(number);
        }
    }
    throw FormatException(std::string(what) + " is not a 32-bit integer.");
}

std::optional<std::string> ReadString(const Json& object, std::string_view name) {
    const Json* member = FindMember(object, name);
    if (!member) return std::nullopt;
    return AsString(*member, Quoted(name));
}

std::optional<bool> ReadBool(const Json& object, std::string_view name) {
    const Json* member = FindMember(object, name);
    if (!member) return std::nullopt;
    if (!member->is_boolean()) throw JsonException(Quoted(name) + " is not a boolean.");
    return member->get<bool>();
}

std::optional<std::int32_t> ReadInt32(const Json& object, std::string_view name) {
    const Json* member = FindMember(object, name);
    if (!member) return std::nullopt;
    return AsInt32(*member, Quoted(name));
}

}  // namespace TvshXlate
