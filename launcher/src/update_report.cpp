// The release check's JSON reports.
#include <cinttypes>
#include <cstdio>

#include "launcher/src/json.h"
#include "launcher/src/update.h"

namespace {

// Members joined as "key": value with ", " between them, inside braces.
class Members {
public:
    // Puts value in unquoted, so it must already be valid JSON: a number, true, an array or a
    // finished object. Strings go through str, which quotes them.
    Members& raw(const char* key, const std::string& value) {
        // A length of 1 means only the opening brace is there, so the first member gets no comma:
        // "size" with 5 gives {"size": 5, and the next one starts with ", ".
        text_ += (text_.size() > 1 ? ", " : "") + json_quote(key) + ": " + value;
        return *this;
    }
    Members& str(const char* key, const std::string& value) { return raw(key, json_quote(value)); }
    Members& flag(const char* key, bool value) { return raw(key, value ? "true" : "false"); }
    std::string done() { return text_ + "}"; }

private:
    std::string text_ = "{";
};

// An empty list gives [], and a, b gives ["a", "b"].
std::string array_of(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + json_quote(items[k]);
    return out + "]";
}

}  // namespace

// "ok" tells only that the query worked; an up-to-date launcher reports ok true with available
// false. After a failure the members read before it are still reported, so an asset without a
// checksum appears with an empty sha256.
std::string update_check_json(const UpdateInfo& i) {
    Members m;
    m.flag("ok", i.err.empty());
    if (!i.err.empty()) m.str("error", i.err);
    m.str("current", i.current).str("latest", i.version).flag("available", i.available);
    if (!i.title.empty()) m.str("title", i.title);
    if (!i.notes.empty()) m.str("notes", i.notes);
    if (!i.asset_name.empty()) {
        // A signed 64-bit number takes at most 20 characters, so 32 bytes hold it with its
        // terminator.
        char size[32];
        std::snprintf(size, sizeof size, "%" PRId64, i.asset_size);
        m.raw("asset", Members()
                           .str("name", i.asset_name)
                           .str("url", i.asset_url)
                           .raw("size", size)
                           .str("sha256", i.sha256)
                           .str("sha256_from", i.sha256_from)
                           .done());
    }
    return m.done();
}

// Call it once the job is done, because the job's own thread writes these members.
std::string update_result_json(const UpdateJob& j) {
    Members m;
    m.flag("ok", j.ok);
    if (!j.err.empty()) m.str("error", j.err);
    if (j.cancelled) m.flag("cancelled", true);
    return m.str("from", j.from_version)
        .str("to", j.to_version)
        .str("installed", j.installed_dir)
        .str("backup", j.backup_dir)
        .raw("saved", array_of(j.saved))
        .raw("need_prepare", array_of(j.need_prepare))
        .done();
}
