#include "core/build/xlate/xlate/JobValues.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

#include <limits>
#include <utility>
#include <vector>

namespace TvshXlate {

using Kovrin::Graphics::Shader::FormatException;
using Kovrin::Graphics::Shader::JsonException;

namespace {

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The longest excerpt of an unreadable token that a syntax error quotes.
constexpr std::size_t kExcerptLength = 40;

// The end of `token`, at most kExcerptLength bytes from the start of a UTF-8 character, after
// "..." when something was left out.
std::string Excerpt(std::string_view token) {
    if (token.size() <= kExcerptLength) return std::string(token);
    std::size_t start = token.size() - kExcerptLength;
    while (start < token.size() && (static_cast<unsigned char>(token[start]) & 0xC0) == 0x80) start++;
    return "..." + std::string(token.substr(start));
}

// The message of a parse failure: the library's message without its "[json.exception....] " tag,
// with the token it quotes shortened to its Excerpt.
std::string ParseFailureMessage(std::string_view message, const std::string& token) {
    if (message.starts_with("[json.exception.")) {
        std::size_t end = message.find("] ");
        if (end != std::string_view::npos) message.remove_prefix(end + 2);
    }
    std::string text(message);
    if (token.size() > kExcerptLength) {
        std::size_t at = text.find("'" + token + "'");
        if (at != std::string::npos) text.replace(at + 1, token.size(), Excerpt(token));
    }
    return text;
}

// Builds the value of a JSON text from the parser's events. Unlike the library's own builder it
// never copies a finished value: an object's members are gathered in a list of their own, with an
// index of their names that keeps look-ups of repeated names in constant time, and are moved into
// the object once it is complete. It also bounds the nesting depth.
class TreeBuilder final : public nlohmann::json_sax<Json> {
public:
    // Room for every level at once: a level is never moved while it is read.
    TreeBuilder() { Levels.reserve(kMaxJsonDepth); }

    Json Result() { return std::move(Root); }

    bool null() override { return Put(Json(nullptr)); }
    bool boolean(bool value) override { return Put(Json(value)); }
    bool number_integer(number_integer_t value) override { return Put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return Put(Json(value)); }
    bool string(string_t& value) override { return Put(Json(std::move(value))); }
    bool binary(binary_t&) override { throw JsonException("The JSON text holds binary data."); }

    bool start_object(std::size_t) override { return Open(true); }
    bool key(string_t& name) override {
        Levels.back().Name = std::move(name);
        return true;
    }
    bool end_object() override {
        Level level = Close();
        Json object(Json::value_t::object);
        auto& members = object.get_ref<Json::object_t&>();
        // Reserved in full, so that adding a member never moves (and so copies) the ones before it.
        members.reserve(level.Members.size());
        for (auto& [name, value] : level.Members) members.emplace_back(std::move(name), std::move(value));
        return Put(std::move(object));
    }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override { return Put(std::move(Close().Array)); }

    bool parse_error(std::size_t, const std::string& lastToken, const nlohmann::detail::exception& failure) override {
        throw JsonException(ParseFailureMessage(failure.what(), lastToken));
    }

private:
    // An array or object being read.
    struct Level {
        bool IsObject = false;
        Json Array;
        std::vector<std::pair<std::string, Json>> Members;
        std::unordered_map<std::string, std::size_t> Places;
        // The name of the member whose value comes next.
        std::string Name;
    };

    bool Open(bool isObject) {
        if (Levels.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
            throw JsonException("The JSON text nests arrays and objects deeper than " + std::to_string(kMaxJsonDepth) +
                                " levels.");
        }
        Level& level = Levels.emplace_back();
        level.IsObject = isObject;
        if (!isObject) level.Array = Json::array();
        return true;
    }

    Level Close() {
        Level level = std::move(Levels.back());
        Levels.pop_back();
        return level;
    }

    bool Put(Json value) {
        if (Levels.empty()) {
            Root = std::move(value);
            return true;
        }
        Level& level = Levels.back();
        if (!level.IsObject) {
            level.Array.get_ref<Json::array_t&>().push_back(std::move(value));
            return true;
        }
        auto [place, added] = level.Places.try_emplace(level.Name, level.Members.size());
        if (added) {
            level.Members.emplace_back(std::move(level.Name), std::move(value));
        } else {
            level.Members[place->second].second = std::move(value);
        }
        return true;
    }

    std::vector<Level> Levels;
    Json Root;
};

}  // namespace

Json ParseJson(std::string_view text) {
    TreeBuilder builder;
    // The builder raises every failure itself.
    Json::sax_parse(text.begin(), text.end(), &builder);
    return builder.Result();
}

const Json* FindMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

MemberIndex::MemberIndex(const Json& object) {
    if (!object.is_object()) return;
    const auto& members = object.get_ref<const Json::object_t&>();
    Members.reserve(members.size());
    for (const auto& [name, value] : members) Members.try_emplace(name, &value);
}

const Json* MemberIndex::Find(std::string_view name) const {
    auto it = Members.find(name);
    if (it == Members.end() || it->second->is_null()) return nullptr;
    return it->second;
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

std::optional<std::string> ReadString(const Json* member, std::string_view name) {
    if (!member) return std::nullopt;
    return AsString(*member, Quoted(name));
}

std::optional<bool> ReadBool(const Json* member, std::string_view name) {
    if (!member) return std::nullopt;
    if (!member->is_boolean()) throw JsonException(Quoted(name) + " is not a boolean.");
    return member->get<bool>();
}

std::optional<std::int32_t> ReadInt32(const Json* member, std::string_view name) {
    if (!member) return std::nullopt;
    return AsInt32(*member, Quoted(name));
}

std::optional<std::string> ReadString(const Json& object, std::string_view name) {
    return ReadString(FindMember(object, name), name);
}

std::optional<bool> ReadBool(const Json& object, std::string_view name) { return ReadBool(FindMember(object, name), name); }

std::optional<std::int32_t> ReadInt32(const Json& object, std::string_view name) {
    return ReadInt32(FindMember(object, name), name);
}

}  // namespace TvshXlate
