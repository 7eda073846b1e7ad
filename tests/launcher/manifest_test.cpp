/*
 * Checks how manifest text becomes a Manifest with header values, file entries and an id, and how
 * the built-in manifests are looked up. The parser tests take the text from sample(), change a
 * part of it by plain text replacement and pass it to parse_ok or parse_error. Nothing is read
 * from disk. The registry test compares pointers, so the lookups have to hand out the same
 * objects.
 */
#include "launcher/src/manifest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// As long as a SHA-256 in hex, and different from each other so that mixed-up entries show.
const std::string kDigestA(64, 'a');
const std::string kDigestB(64, 'b');

// A small manifest; `eol` is the line end used throughout.
std::string sample(const std::string& eol, const std::string& extra_entry_line = "") {
    std::string t;
    const std::vector<std::string> lines{std::string("# comment"), std::string("format = 1"), std::string("game = \"tvrm\""),
          std::string("name = \"Thornvale Remaster HD\""), std::string("title_id = \"0100E7A2F3C41000\""),
          std::string("version = \"1.0.0\""), std::string("version_key = \"v0\""),
          std::string("files = 999"), std::string("bytes = 15"), std::string(""), std::string("[[file]]"),
          "path = \"exefs/main\"", std::string("size = 10"), "sha256 = \"" + kDigestA + "\"",
          extra_entry_line, std::string(""), std::string("[[file]]"),
          std::string("path = \"romfs/a b.bin\""), std::string("size = 5"), "sha256 = \"" + kDigestB + "\""};
    // An empty extra line is left out altogether, so that a sample without one has no additional
    // blank line, which would change its id.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != 14 || !extra_entry_line.empty())  // line 15: the optional extra entry line
            t += lines[i] + eol;
    return t;
}

Manifest parse_ok(const std::string& text) {
    Manifest m;
    std::string err;
    EXPECT_TRUE(manifest_parse(text, m, &err)) << err;
    return m;
}

// The starting text "(none)" makes a parse that fails without giving a message stand out in the
// comparison.
std::string parse_error(const std::string& text) {
    Manifest m;
    std::string err = "(none)";
    EXPECT_FALSE(manifest_parse(text, m, &err));
    return err;
}

TEST(ManifestParse, ReadsHeaderAndEntries) {
    Manifest m = parse_ok(sample("\r\n"));
    EXPECT_EQ(m.game, "tvrm");
    EXPECT_EQ(m.name, "Thornvale Remaster HD");
    EXPECT_EQ(m.title_id, "0100E7A2F3C41000");
    EXPECT_EQ(m.version, "1.0.0");
    EXPECT_EQ(m.version_key, "v0");
    EXPECT_EQ(m.bytes, 15u);
    // Fatal on purpose, because the next lines index both entries.
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0].path, "exefs/main");
    EXPECT_EQ(m.files[0].size, 10u);
    EXPECT_EQ(m.files[0].sha256, kDigestA);
    EXPECT_EQ(m.files[1].path, "romfs/a b.bin");
    EXPECT_EQ(m.id.size(), 64u);
    EXPECT_EQ(m.id.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The id is made from the text as it stands, so CRLF and LF versions of one manifest are two
// different manifests to the library.
TEST(ManifestParse, LineEndsGiveSameEntriesButDifferentIds) {
    Manifest crlf = parse_ok(sample("\r\n"));
    Manifest lf = parse_ok(sample("\n"));
    ASSERT_EQ(crlf.files.size(), lf.files.size());
    for (std::size_t i = 0; i < lf.files.size(); ++i) {
        EXPECT_EQ(crlf.files[i].path, lf.files[i].path);
        EXPECT_EQ(crlf.files[i].sha256, lf.files[i].sha256);
    }
    EXPECT_NE(crlf.id, lf.id);
    // No final line end, and surrounding blanks and tabs, read the same.
    std::string bare = sample("\n");
    bare.pop_back();
    EXPECT_EQ(parse_ok(bare).files.size(), 2u);
}

// The library records this id with every checked copy, and a copy with an unknown id has to be
// checked again. Leaving the alt_sha256 lines out lets a further accepted digest be added without
// sending players back to that check.
TEST(ManifestParse, IdentityLeavesOutAltSha256Lines) {
    Manifest plain = parse_ok(sample("\r\n"));
    Manifest with_alt = parse_ok(sample("\r\n", "alt_sha256 = \"" + kDigestB + "\""));
    // The second line is indented and has no blanks around "=", so it must be recognized as a key
    // and not by its exact spelling.
    Manifest with_two = parse_ok(sample("\r\n", "alt_sha256 = \"" + kDigestB + "\"\r\n  alt_sha256=\"" +
                                                    kDigestA + "\""));
    EXPECT_EQ(with_alt.id, plain.id);
    EXPECT_EQ(with_two.id, plain.id);
    EXPECT_EQ(with_two.files[0].alt_sha256, (std::vector<std::string>{kDigestB, kDigestA}));

    std::string recommented = sample("\r\n");
    // Any other change counts, even one letter in a comment.
    recommented.replace(recommented.find("# comment"), 9, "# Comment");
    EXPECT_NE(parse_ok(recommented).id, plain.id);
}

TEST(ManifestParse, ValuesAndKeys) {
    // Escapes in quoted values; a quoted number is 0; an unquoted text is empty; repeated keys keep
    // the last value; header keys after the first entry and entry keys in the header are ignored.
    std::string t = sample("\n");
    t.replace(t.find("name = \"Thornvale Remaster HD\""), 30, "name = \"A \\\"B\\\" \\u00e9\\ud83d\\ude00 \\\\\"");
    t.replace(t.find("size = 5"), 8, "size = \"5\"");
    t.replace(t.find("version = \"1.0.0\""), 17, "version = 1.0.0\nsize = 3");
    t.replace(t.find("version_key = \"v0\""), 18, "version_key = \"v0\"\nversion_key = \"v1\"");
    // These lines follow the last entry, so "game" is no longer a header key there and m.game
    // stays "tvrm". Unknown keys and lines of blanks are passed over.
    t += "game = \"tvff\"\nfuture_key = 7\n   \t\n";
    Manifest m = parse_ok(t);
    EXPECT_EQ(m.name, "A \"B\" \xC3\xA9\xF0\x9F\x98\x80 \\");
    EXPECT_EQ(m.files[1].size, 0u);
    EXPECT_EQ(m.version, "");
    EXPECT_EQ(m.version_key, "v1");
    EXPECT_EQ(m.game, "tvrm");

    // Numbers read like strtoull: digits up to the first non-digit.
    std::string n = sample("\n");
    // "12abc" gives 12, and "x", which has no leading digit, gives 0; neither is an error.
    n.replace(n.find("bytes = 15"), 10, "bytes = 12abc");
    EXPECT_EQ(parse_ok(n).bytes, 12u);
    n.replace(n.find("bytes = 12abc"), 13, "bytes = x");
    EXPECT_EQ(parse_ok(n).bytes, 0u);
}

// Messages with a line number come from a line that can't be read. Those without one concern a
// whole entry or the whole text, where no single line is to blame.
TEST(ManifestParse, Errors) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Replaces the first match only. If the text to replace is not in the sample, replace throws,
    // so a case can't pass by testing an unchanged manifest.
    auto with = [](const std::string& from, const std::string& to) {
        std::string t = sample("\r\n");
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    std::vector<Case> cases{
        {"no =", with("files = 999", "files 999"), "line 8: expected key = value"},
        {"bad unicode escape", with("\"1.0.0\"", "\"1.0\\u12G4\""), "line 6: bad string"},
        {"text after the string", with("\"1.0.0\"", "\"1.0.0\" x"), "line 6: bad string"},
        {"unterminated", with("\"1.0.0\"", "\"1.0.0"), "line 6: bad string"},
        {"short alt", sample("\r\n", "alt_sha256 = \"abc\""), "line 15: alt_sha256 is not a SHA-256"},
        {"unquoted path", with("path = \"exefs/main\"", "path = exefs/main"), "a [[file]] without path or sha256"},
        {"short sha256", with("\"" + kDigestB + "\"", "\"" + kDigestB.substr(1) + "\""),
         "a [[file]] without path or sha256"},
        {"15-digit title id", with("0100E7A2F3C41000", "0100E7A2F3C4100"), "missing game, title_id or files"},
        {"no game", with("game = \"tvrm\"", "game = \"\""), "missing game, title_id or files"},
        {"no entries", "game = \"tvrm\"\ntitle_id = \"0100E7A2F3C41000\"\n", "missing game, title_id or files"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_error(c.text), c.error) << c.what;

    // An alt_sha256 in the header is ignored; no error pointer is fine.
    EXPECT_EQ(parse_ok("alt_sha256 = \"abc\"\n" + sample("\n")).files.size(), 2u);
    Manifest m;
    EXPECT_FALSE(manifest_parse("junk", m));
}

TEST(ManifestFile, MatchesIsExactAndCaseSensitive) {
    ManifestFile f;
    f.sha256 = kDigestA;
    // Differs from a run of equal letters in its last character only, so the whole digest has to
    // be compared.
    f.alt_sha256 = {std::string(63, 'c') + "d"};
    EXPECT_TRUE(f.matches(kDigestA));
    EXPECT_TRUE(f.matches(std::string(63, 'c') + "d"));
    EXPECT_FALSE(f.matches(std::string(64, 'A')));
    EXPECT_FALSE(f.matches(kDigestB));
    EXPECT_FALSE(f.matches(""));
}

// The shipped manifests: four texts with their header blocks and no file lists yet.
TEST(ManifestRegistry, ShippedManifests) {
    EXPECT_EQ(manifest_games(), (std::vector<std::string>{"tvrm", "tvff"}));
    struct Expect {
        const char* game;
        std::vector<const char*> versions;
        const char* title_id;
        const char* name;
    };
    // The versions are listed oldest first; that order decides which one manifest_get returns.
    for (const Expect& e : {Expect{"tvrm", {"1.0.0", "1.1.0"}, "0100E7A2F3C41000", "Thornvale Remaster HD"},
                            Expect{"tvff", {"1.0.0", "1.0.2"}, "0100B8D45A6E2000", "Thornvale: Glacial Frostfall"}}) {
        const auto& v = manifest_versions(e.game);
        ASSERT_EQ(v.size(), e.versions.size()) << e.game;
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i]->version, e.versions[i]);
            EXPECT_EQ(v[i]->title_id, e.title_id);
            EXPECT_EQ(v[i]->name, e.name);
            EXPECT_TRUE(v[i]->files.empty());
            // The id has to lead back to the very entry in the list, not to an equal one.
            EXPECT_EQ(manifest_by_id(e.game, v[i]->id), v[i]);
        }
        EXPECT_EQ(manifest_get(e.game), v.front());
    }
    EXPECT_EQ(manifest_get("tvrm")->version_key, "v0");
    EXPECT_EQ(manifest_versions("tvrm")[1]->version_key, "v65536");
    EXPECT_EQ(manifest_versions("tvff")[1]->version_key, "v131072");
    // Both sizes are above 4294967295, so the byte count needs more than 32 bits.
    EXPECT_EQ(manifest_get("tvrm")->bytes, 15384800427u);
    EXPECT_EQ(manifest_versions("tvff")[1]->bytes, 7118878423u);

    // Aliases are resolved by Library::find. The registry knows only the ids themselves and
    // answers an unknown one with an empty list or null.
    EXPECT_TRUE(manifest_versions("remaster").empty());
    EXPECT_EQ(manifest_get("remaster"), nullptr);
    // An id is valid only together with its own game.
    EXPECT_EQ(manifest_by_id("tvff", manifest_get("tvrm")->id), nullptr);
    EXPECT_EQ(manifest_by_id("tvrm", ""), nullptr);
}

}  // namespace
