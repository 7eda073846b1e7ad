/*
 * Turns the outcome of a copy check into words and then into JSON. verify_words picks a headline,
 * an explanation and a hint by the result's kind, first from a table of fixed sentences and
 * otherwise from a switch that fills in names, versions and counts, and stores them in the same
 * VerifyResult. verify_json copies those texts out beside the numbers without making them itself,
 * so verify_words has to run first for them to appear.
 */
#include <charconv>
#include <string>

#include "launcher/src/json.h"
#include "launcher/src/manifest.h"
#include "launcher/src/verify.h"

namespace {

// The two forms may carry a verb as well as the noun: 1 gives "1 file is", while 0 and 3 give "0
// files are" and "3 files are".
std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* kind_name(VerifyResult::Kind k) {
    // Indexed by the enum's numeric value, so the order here has to follow VerifyResult::Kind; a
    // kind inserted in the middle there would shift the words after it.
    static constexpr const char* kWords[] = {
        "ok",           "not_found",     "packed",     "not_extracted", "other_game",
        "unknown_game", "wrong_version", "missing_files", "damaged_files", "read_error",
        "cancelled",    "no_file_list"};
    // A value outside the table, such as a kind added without a word here, gives "?" instead of
    // reading past the array.
    return k >= 0 && k < static_cast<int>(std::size(kWords)) ? kWords[k] : "?";
}

// The sentences of the kinds whose texts never change.
struct FixedWords {
    VerifyResult::Kind kind;
    const char* headline;
    const char* explain;
    const char* hint;
};

// A kind listed here never reaches the switch in verify_words, so a text that needs a name, a
// version or a count belongs in the switch.
constexpr FixedWords kFixedWords[] = {
    {VerifyResult::NotFound, "That folder can't be found.",
     "It may be on a drive or SD card that isn't connected right now.",
     "Connect the drive, or choose the folder again."},
    {VerifyResult::Packed, "This folder holds a packed game file, not the extracted game.",
     "Fernwick works with the extracted folders exefs and romfs. It never unpacks or decrypts game files.",
     "Extract your own copy of the game so that one folder holds exefs and romfs, then choose that folder."},
    {VerifyResult::NotExtracted, "This folder doesn't contain an extracted game.",
     "An extracted copy is one folder with two folders inside it: exefs and romfs.",
     "Choose the folder that holds both exefs and romfs."},
    {VerifyResult::ReadError, "Some files could not be read.",
     "The disk or SD card returned an error, or the files are not readable by your user.",
     "Check the drive and try again."},
};

// Without a manifest the text the caller passed for the game stands in for the name.
std::string name_of(const Manifest* m, const std::string& game) {
    return m ? m->name : game;
}

}  // namespace

void verify_words(VerifyResult& r, const std::string& game) {
    // A manifest already matched wins over the lookup by game, so the sentences name that version.
    // The pointer can still be null, in which case the version reads "?".
    const Manifest* m = r.matched ? r.matched : manifest_get(game);
    const std::string name = name_of(m, game);
    const std::string version = m ? m->version : "?";
    // Versions "1.0" and "1.1" become "1.0 or 1.1"; the separator is left out while the text is
    // still empty.
    std::string versions;
    for (const Manifest* v : manifest_versions(game))
        versions += (versions.empty() ? "" : " or ") + v->version;
    const bool several = manifest_versions(game).size() >= 2;
    const std::string other = r.other_game.empty() ? "" : name_of(manifest_get(r.other_game), r.other_game);
    const std::string again = "Extract the game again, or copy the whole folder again if you moved it.";

    // A match sets all three texts and returns, so the table takes precedence over the switch.
    for (const FixedWords& w : kFixedWords) {
        if (w.kind == r.kind) {
            r.headline = w.headline;
            r.explain = w.explain;
            r.hint = w.hint;
            return;
        }
    }
    // Texts are assigned but not cleared: Ok leaves r.hint as it was, and Cancelled leaves
    // r.explain.
    switch (r.kind) {
        case VerifyResult::Ok:
            r.headline = "Your copy of " + name + " is complete and correct.";
            // The count is the length of the manifest's file list, not a tally kept during the
            // check; without a manifest it reads "0 files".
            r.explain = "Version " + version + ", every file checked (" +
                        plural(m ? static_cast<int>(m->files.size()) : 0, "file", "files") + ").";
            break;
        case VerifyResult::OtherGame:
            r.headline = "This is " + other + ", not " + name + ".";
            r.explain = "The copy is fine to use, it just belongs to the other game.";
            r.hint = "Add it to " + other + " instead.";
            break;
        case VerifyResult::UnknownGame:
            // Two causes share this kind: no title id could be read, or one was read that belongs
            // to no supported game.
            if (r.title_id.empty()) {
                r.headline = "This copy has no readable program header (exefs/main.npdm).";
                r.explain = "The file exefs/main.npdm is missing or damaged, so the game can't be identified.";
                r.hint = "Extract the game again.";
            } else {
                r.headline = "This is not a game Fernwick supports.";
                r.explain = "Its title id is " + r.title_id +
                            ". Fernwick supports Thornvale Remaster HD and Thornvale: Glacial Frostfall.";
                r.hint = "Choose the folder of one of the supported games.";
            }
            break;
        case VerifyResult::WrongVersion:
            r.headline = "This is a different version of " + name + ".";
            // With two or more known versions an update may be right, so the texts list them all;
            // with one, the advice is the base game alone.
            if (several) {
                r.explain = "Its program files don't match version " + versions +
                            ", the versions Fernwick is made for. Usually that means another update was applied when the game was extracted.";
                r.hint = "Extract the game as version " + versions +
                         " (the base game, or the base game with that update) and choose that folder.";
            } else {
                r.explain = "Its program files don't match version " + version +
                            ", the one Fernwick is made for. Usually that means an update was applied when the game was extracted.";
                r.hint = "Extract the base game alone (version " + version + ", no update) and choose that folder.";
            }
            break;
        case VerifyResult::MissingFiles:
            r.headline = plural(r.missing, "file is", "files are") + " missing from your copy.";
            r.explain = "Without them the game can't start, or would stop later.";
            r.hint = again;
            break;
        case VerifyResult::DamagedFiles:
            r.headline = plural(r.damaged, "file in your copy is", "files in your copy are") + " damaged.";
            r.explain = "They differ from the original game files: a copy that stopped halfway, or a failing disk or SD card.";
            r.hint = again;
            break;
        case VerifyResult::Cancelled:
            r.headline = "The check was stopped.";
            r.hint = "Check the copy again when you are ready.";
            break;
        case VerifyResult::NoFileList:
            r.headline = "Fernwick can't vouch for this copy of " + name + ".";
            r.explain = "This Fernwick has no file list for version " + version +
                        ", so it can't check that every file of the game is there and correct.";
            r.hint = "Use a Fernwick release that comes with the game's file lists, then check the copy again.";
            break;
        default:  // the fixed texts above
            break;
    }
}

std::string verify_json(const std::string& game, const VerifyResult& r) {
    // to_chars writes "." whatever the locale, as JSON needs, but adds no terminator, so the last
    // byte of the buffer is held back for it. 1.5 seconds becomes "1.500000".
    char seconds[64];
    auto [end, ec] = std::to_chars(seconds, seconds + sizeof seconds - 1, r.seconds, std::chars_format::fixed, 6);
    *(ec == std::errc() ? end : seconds) = 0;

    std::string t = "{\"game\": " + json_quote(game);
    // True for Ok alone: a cancelled check or a missing file list also gives false, and "result"
    // tells them apart.
    t += std::string(", \"ok\": ") + (r.kind == VerifyResult::Ok ? "true" : "false");
    t += ", \"result\": " + json_quote(kind_name(r.kind));
    // Texts pass through json_quote, numbers go in bare, and each further field brings its own
    // leading comma.
    t += ", \"root\": " + json_quote(r.root);
    t += ", \"title_id\": " + json_quote(r.title_id);
    t += ", \"other_game\": " + json_quote(r.other_game);
    t += ", \"missing\": " + std::to_string(r.missing);
    t += ", \"damaged\": " + std::to_string(r.damaged);
    t += ", \"extra\": " + std::to_string(r.extra);
    t += ", \"bytes_hashed\": " + std::to_string(r.bytes);
    t += std::string(", \"seconds\": ") + seconds;
    t += ",\n \"headline\": " + json_quote(r.headline);
    t += ",\n \"explain\": " + json_quote(r.explain);
    t += ",\n \"hint\": " + json_quote(r.hint);
    t += ",\n \"note\": " + json_quote(r.note);
    t += ",\n \"details\": [";
    // The comma goes before each entry except the first, so an empty list comes out as [].
    for (std::size_t i = 0; i < r.details.size(); ++i)
        t += (i ? ", " : "") + json_quote(r.details[i]);
    return t + "]}";
}
