// Copy-check sentences and the report text, on results made by hand (shipped manifests).
#include <gtest/gtest.h>

#include "launcher/src/manifest.h"
#include "launcher/src/verify.h"

namespace {

// The kind and whatever fill sets must be in place before verify_words runs, because it builds the
// headline, explain and hint from them. fill is a plain function pointer, so a lambda passed here
// cannot capture anything.
VerifyResult worded(VerifyResult::Kind kind, const std::string& game, void (*fill)(VerifyResult&) = nullptr) {
    VerifyResult r;
    r.kind = kind;
    if (fill)
        fill(r);
    verify_words(r, game);
    return r;
}

TEST(VerifyWords, NamesVersionsAndCounts) {
    VerifyResult wrong = worded(VerifyResult::WrongVersion, "tvff");
    EXPECT_EQ(wrong.headline, "This is a different version of Thornvale: Glacial Frostfall.");
    // No version is matched here, so the sentence lists each version known for tvff, joined with
    // "or".
    EXPECT_NE(wrong.explain.find("don't match version 1.0.0 or 1.0.2, the versions"), std::string::npos);
    EXPECT_NE(wrong.hint.find("as version 1.0.0 or 1.0.2 (the base game"), std::string::npos);

    // other_game holds an id, and the sentences show the full name for it: "tvff" becomes
    // "Thornvale: Glacial Frostfall".
    VerifyResult other = worded(VerifyResult::OtherGame, "tvrm", [](VerifyResult& r) { r.other_game = "tvff"; });
    EXPECT_EQ(other.headline, "This is Thornvale: Glacial Frostfall, not Thornvale Remaster HD.");
    EXPECT_EQ(other.hint, "Add it to Thornvale: Glacial Frostfall instead.");

    // A game without any manifest: its id stands for the name, "?" for the version.
    VerifyResult nameless = worded(VerifyResult::Ok, "zzzz");
    EXPECT_EQ(nameless.headline, "Your copy of zzzz is complete and correct.");
    EXPECT_EQ(nameless.explain, "Version ?, every file checked (0 files).");
    // With no list to join, the wording turns singular: "the one" here, against "the versions" for
    // tvff above.
    VerifyResult one_version = worded(VerifyResult::WrongVersion, "zzzz");
    EXPECT_EQ(one_version.explain, "Its program files don't match version ?, the one Fernwick is made for. Usually that means an update was applied when the game was extracted.");
    EXPECT_EQ(one_version.hint, "Extract the base game alone (version ?, no update) and choose that folder.");

    // The matched version names the copy's version.
    VerifyResult matched = worded(VerifyResult::NoFileList, "tvrm",
                                  [](VerifyResult& r) { r.matched = manifest_versions("tvrm")[1]; });
    // Index 1 needs at least two tvrm versions, the second being 1.1.0; reordering the manifests
    // changes this sentence.
    EXPECT_EQ(matched.explain, "This Fernwick has no file list for version 1.1.0, so it can't check that every file of the game is there and correct.");

    struct Count {
        VerifyResult::Kind kind;
        int n;
        const char* headline;
    };
    // Only 1 takes the singular; 0 reads as plural, "0 files are missing".
    for (const Count& c : {Count{VerifyResult::MissingFiles, 1, "1 file is missing from your copy."},
                           Count{VerifyResult::MissingFiles, 0, "0 files are missing from your copy."},
                           Count{VerifyResult::MissingFiles, 3, "3 files are missing from your copy."},
                           Count{VerifyResult::DamagedFiles, 1, "1 file in your copy is damaged."},
                           Count{VerifyResult::DamagedFiles, 12, "12 files in your copy are damaged."}}) {
        // Filled by hand instead of through worded(), since the count comes from c and would need
        // a capturing lambda.
        VerifyResult r;
        r.kind = c.kind;
        // Both counters get n, so a row need not say which one its kind reads.
        r.missing = r.damaged = c.n;
        verify_words(r, "tvrm");
        EXPECT_EQ(r.headline, c.headline);
    }
}

TEST(VerifyJson, ExactTextEscapesAndOkOnlyForOk) {
    // verify_json writes the fields as they stand and makes no sentences itself: explain and hint,
    // left unset, come out as "".
    VerifyResult r;
    r.kind = VerifyResult::DamagedFiles;
    // Quotes and backslashes gain a backslash in the JSON, while forward slashes stay as they are.
    r.root = "C:/Games/\"Thornvale\"\\copy";
    r.title_id = "0100E7A2F3C41000";
    r.damaged = 2;
    r.extra = 3;
    // Larger than 32 bits can hold (4294967295), so a narrowed count would show up in the text.
    r.bytes = 123456789012ull;
    r.seconds = 12.5;
    r.headline = "2 files in your copy are damaged.";
    r.note = "The game folders were found inside spiel/caf\xC3\xA9.";
    // UTF-8 bytes pass through unescaped. In the literal, the dot ends the \xA5 escape; a hex
    // digit right after it would be read as part of the escape.
    r.details = {"romfs/a \"b\".bin", "romfs/\xE6\x97\xA5.bin"};
    EXPECT_EQ(verify_json("tvrm", r),
              "{\"game\": \"tvrm\", \"ok\": false, \"result\": \"damaged_files\", \"root\": "
              "\"C:/Games/\\\"Thornvale\\\"\\\\copy\", \"title_id\": \"0100E7A2F3C41000\", \"other_game\": \"\", "
              "\"missing\": 0, \"damaged\": 2, \"extra\": 3, \"bytes_hashed\": 123456789012, \"seconds\": 12.500000,\n"
              " \"headline\": \"2 files in your copy are damaged.\",\n"
              " \"explain\": \"\",\n"
              " \"hint\": \"\",\n"
              " \"note\": \"The game folders were found inside spiel/caf\xC3\xA9.\",\n"
              " \"details\": [\"romfs/a \\\"b\\\".bin\", \"romfs/\xE6\x97\xA5.bin\"]}");

    // The order must follow VerifyResult::Kind, since the loop turns each index into a kind; a
    // kind inserted in the middle needs its word at the same place.
    const char* words[] = {"ok", "not_found", "packed", "not_extracted", "other_game", "unknown_game",
                           "wrong_version", "missing_files", "damaged_files", "read_error", "cancelled",
                           "no_file_list"};
    for (int k = 0; k < static_cast<int>(std::size(words)); ++k) {
        VerifyResult v;
        v.kind = static_cast<VerifyResult::Kind>(k);
        std::string json = verify_json("tvff", v);
        // Only index 0, Ok, gives true; even no_file_list and cancelled report false.
        EXPECT_NE(json.find(std::string("\"ok\": ") + (k == 0 ? "true" : "false") + ", \"result\": \"" +
                            words[k] + "\""),
                  std::string::npos)
            << json;
        // An empty list still prints as [], and no newline follows the closing brace.
        EXPECT_TRUE(json.ends_with(",\n \"details\": []}")) << json;
        EXPECT_NE(json.find("\"seconds\": 0.000000,"), std::string::npos);
    }
}

}  // namespace
