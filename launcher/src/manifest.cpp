/*
 * Turns manifest texts into Manifest records and answers lookups by game and by id. One line-based
 * parser serves both the compiled-in texts and those given to manifest_parse, which must list
 * files. The first lookup parses the compiled-in table into a registry that later lookups share
 * and none changes. Lookups hand out pointers into that registry, which stay valid until the
 * process ends.
 */
#include "launcher/src/manifest.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "launcher/src/files.h"
#include "launcher/src/json.h"
#include "launcher/src/manifest_texts.h"
#include "launcher/src/sha256.h"

namespace {

// One value of a `key = value` line: quoted values give text (number 0), others a number (text
// empty), read like strtoull in base 10.
struct Value {
    std::string text;
    std::uint64_t number = 0;
};

bool read_value(std::string_view raw, Value& v) {
    // Only a bad quoted string is an error. An unquoted value always passes: `12x` gives 12 and a
    // plain word gives 0.
    if (!raw.empty() && raw[0] == '"') {
        Json j;
        if (!json_parse(raw, j) || j.type != Json::String)
            return false;
        v.text = std::move(j.str);
        return true;
    }
    std::string digits(raw);
    v.number = std::strtoull(digits.c_str(), nullptr, 10);
    return true;
}

// Always false, so that the parser can report and leave in one statement; `err` may be null.
bool fail(std::string* err, std::string text) {
    if (err)
        *err = std::move(text);
    return false;
}

// The parser behind manifest_parse. `need_files` false accepts a text without entries, which is
// how the shipped manifests come (their file lists are not measured yet); a check against such a
// manifest can never succeed (the copy check refuses it).
bool parse(std::string_view text, Manifest& m, std::string* err, bool need_files) {
    // On failure `m` keeps what was read so far, with an empty id; use it only after true.
    m = Manifest{};
    std::string id_text;
    ManifestFile* entry = nullptr;
    int line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        // `end` lies past the line feed. In "a = 1\nb = 2" the first line spans 0 to 6, and the
        // last, without a line feed, spans 6 to 11.
        std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view raw = text.substr(pos, end - pos);
        pos = end;
        const std::string line = trim(raw.substr(0, lf == std::string_view::npos ? raw.size() : raw.size() - 1));
        // The id covers the raw bytes, comments and line ends included, but no alt_sha256 lines:
        // accepting another digest for a file leaves the manifest's id unchanged.
        if (!line.starts_with("alt_sha256"))
            id_text += raw;
        ++line_no;
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "[[file]]") {
            // Growing the vector may move earlier entries, so `entry` always points to the newest
            // one. From here on keys belong to files; header keys are no longer recognised.
            entry = &m.files.emplace_back();
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail(err, "line " + std::to_string(line_no) + ": expected key = value");
        const std::string key = trim(std::string_view(line).substr(0, eq));
        Value v;
        if (!read_value(trim(std::string_view(line).substr(eq + 1)), v))
            return fail(err, "line " + std::to_string(line_no) + ": bad string");
        if (!entry) {
            if (key == "game") m.game = std::move(v.text);
            else if (key == "name") m.name = std::move(v.text);
            else if (key == "title_id") m.title_id = std::move(v.text);
            else if (key == "version") m.version = std::move(v.text);
            else if (key == "version_key") m.version_key = std::move(v.text);
            else if (key == "bytes") m.bytes = v.number;
        } else {
            if (key == "path") entry->path = std::move(v.text);
            else if (key == "size") entry->size = v.number;
            else if (key == "sha256") entry->sha256 = std::move(v.text);
            else if (key == "alt_sha256") {
                // Only the length is checked, not the digits. An unquoted value has empty text and
                // is refused here.
                if (v.text.size() != 64)
                    return fail(err, "line " + std::to_string(line_no) + ": alt_sha256 is not a SHA-256");
                entry->alt_sha256.push_back(std::move(v.text));
            }
        }
    }
    // Checked after the loop because an entry's keys may come in any order.
    for (const ManifestFile& f : m.files)
        if (f.path.empty() || f.sha256.size() != 64)
            return fail(err, "a [[file]] without path or sha256");
    if (m.game.empty() || m.title_id.size() != 16 || (need_files && m.files.empty()))
        return fail(err, "missing game, title_id or files");
    Sha256* s = sha256_new();
    if (!s)
        return fail(err, "out of memory");
    sha256_update(s, id_text.data(), id_text.size());
    unsigned char digest[32];
    sha256_final(s, digest);
    // 64 hex digits and the terminating zero that the assignment to `m.id` relies on.
    char hex[65];
    sha256_hex(digest, 32, hex);
    m.id = hex;
    return true;
}

struct Registry {
    std::vector<Manifest> all;
    // Points into `all`, in table order; std::less<> lets a string_view be looked up without
    // building a string.
    std::map<std::string, std::vector<const Manifest*>, std::less<>> by_game;
};

const Registry& registry() {
    // Built once, even when threads race for the first call, and never freed.
    static const Registry* reg = [] {
        auto* r = new Registry;
        // Pointers into `all` are handed out: its storage must never move once filled.
        r->all.reserve(kManifestTextCount > 8 ? kManifestTextCount : 8);
        for (std::size_t i = 0; i < kManifestTextCount; ++i) {
            const ManifestText& t = kManifestTexts[i];
            Manifest m;
            std::string err;
            // A text that fails is reported and left out; the others still load.
            if (parse(std::string_view(reinterpret_cast<const char*>(t.data), t.size), m, &err, false))
                r->all.push_back(std::move(m));
            else
                std::fprintf(stderr, "launcher: an embedded manifest does not parse: %s\n", err.c_str());
        }
        for (const Manifest& m : r->all)
            r->by_game[m.game].push_back(&m);
        return r;
    }();
    return *reg;
}

}  // namespace

// Compares text exactly, so letter case counts.
bool ManifestFile::matches(std::string_view digest) const {
    if (digest == sha256)
        return true;
    for (const std::string& alt : alt_sha256)
        if (digest == alt)
            return true;
    return false;
}

// A fixed list, not drawn from the registry: a game named here may still have no manifest.
const std::vector<std::string>& manifest_games() {
    static const std::vector<std::string> games{"tvrm", "tvff"};
    return games;
}

bool manifest_parse(std::string_view text, Manifest& m, std::string* err) {
    return parse(text, m, err, true);
}

// An unknown game gives a shared empty list, so the reference is always valid.
const std::vector<const Manifest*>& manifest_versions(std::string_view game) {
    static const std::vector<const Manifest*> none;
    const Registry& r = registry();
    auto it = r.by_game.find(game);
    return it == r.by_game.end() ? none : it->second;
}

// The game's first manifest in table order, null when it has none.
const Manifest* manifest_get(std::string_view game) {
    const auto& v = manifest_versions(game);
    return v.empty() ? nullptr : v.front();
}

const Manifest* manifest_by_id(std::string_view game, std::string_view id) {
    for (const Manifest* m : manifest_versions(game))
        if (m->id == id)
            return m;
    return nullptr;
}
