// The release check: update.ini, SHA256SUMS lines, the reports, and the real launcher's
// --check-update and --update against a stand-in release service on 127.0.0.1.
#include "launcher/src/update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/fake_game_home.h"
#include "launcher/launcher_run.h"
#include "launcher/release_server.h"
#include "launcher/src/http.h"
#include "launcher/src/version.h"

namespace {

// Sixty-four hex digits, the length of a SHA-256. The capital form below is the same value, so a
// result equal to kHex also proves that the digits were lowered.
const std::string kHex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kHexUpper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
const std::string kZip = "Fernwick-1.0.13-Windows-x86_64.zip";

std::string ini_of(const TempDir& home) { return slurp(home / "update.ini"); }

// A release record; `assets` is the inside of its "assets" array.
std::string release(const std::string& tag, const std::string& assets) {
    // In a raw string the \n of the body stays a backslash and a letter, which is a JSON escape.
    // The notes in found() are spelled the same way, so the text has to survive being parsed and
    // written again.
    return R"({"tag_name": ")" + tag + R"(", "name": "Fernwick 1.0.13", "body": "Fixes.\nMore fixes.", "assets": [)" +
           assets + "]}";
}
// One file of a release, downloadable from the stand-in server at /dl-NAME.
std::string asset(const std::string& name, const std::string& digest = std::string(), long long size = 123456) {
    // {base} stands for the server's own address, whose port is not known here. The reports
    // compare the download address with srv.url(), so the placeholder must have been filled in by
    // the time the launcher reads the record.
    std::string a = R"({"name": ")" + name + R"(", "browser_download_url": "{base}/dl-)" + name + R"(", "size": )" +
                    std::to_string(size);
    // With no digest the member is left out altogether instead of being sent empty. The caller
    // supplies the algorithm prefix, which lets a case send sha512 or a digest of the wrong
    // length.
    if (!digest.empty()) a += R"(, "digest": ")" + digest + "\"";
    return a + "}";
}

// The check report of a found package, as the launcher prints it.
std::string found(const ReleaseServer& srv, bool available, const std::string& sha, const std::string& from,
                  const std::string& latest = "1.0.13") {
    // The current version and the size are fixed: this matches a launcher at 1.0.12 and assets
    // made with the default size of 123456. Changing either of those means changing this text too.
    return R"({"ok": true, "current": "1.0.12", "latest": ")" + latest + R"(", "available": )" +
           (available ? "true" : "false") +
           R"(, "title": "Fernwick 1.0.13", "notes": "Fixes.\nMore fixes.", "asset": {"name": ")" + kZip +
           R"(", "url": ")" + srv.url("dl-" + kZip) + R"(", "size": 123456, "sha256": ")" + sha +
           R"(", "sha256_from": ")" + from + R"("}})";
}

// The endpoint goes into the launched process's environment, not this one's, so runs do not affect
// each other or the tests that call setenv. The variable outranks update.ini.
RunResult check_update(fake_game::Home& home, const std::string& api, const char* action = "--check-update") {
    return home.launcher({action}, {{"FW_UPDATE_API", api}});
}

}  // namespace

TEST(UpdateIni, ReadsTrimmedKeysAndRewritesInPlace) {
    TempDir home;
    // Missing file: nothing.
    EXPECT_EQ(update_ini_value(home.path(), "declined"), "");

    // One line lacks the equals sign, one has spaces and a CR, one differs by capitals, and the
    // key occurs twice. Each of these must be told apart when reading and again when rewriting.
    write_file(home / "update.ini",
               "# Fernwick launcher: update settings, written by the launcher.\r\n"
               "declined 1.0.9\n"
               "  declined=1.0.13  \r\n"
               "Declined = 9.9.9\n"
               "# a comment\n"
               "\n"
               "declined = 1.0.14\n");
    // The line "declined 1.0.9" has no equals sign, so it is not a setting and the search goes on
    // past it.
    EXPECT_EQ(update_ini_value(home.path(), "declined"), "1.0.13");  // the first; CR LF accepted
    EXPECT_EQ(update_ini_value(home.path(), "Declined"), "9.9.9");    // case-sensitive keys
    // An absent key reads as an empty string, just as a missing file does, so a caller cannot tell
    // the two apart.
    EXPECT_EQ(update_ini_value(home.path(), "api_url"), "");

    // Both declined lines take the new value in place; the comment stays, the empty line goes,
    // and the header is written once at the top.
    ASSERT_TRUE(update_ini_set(home.path(), "declined", "2.0.0"));
    // The line without an equals sign and the capitalised key are carried over untouched.
    // Rewritten lines get the plain "key = value" form, whatever their spacing was, and the header
    // loses its CR.
    EXPECT_EQ(ini_of(home),
              "# Fernwick launcher: update settings, written by the launcher.\n"
              "declined 1.0.9\n"
              "declined = 2.0.0\n"
              "Declined = 9.9.9\n"
              "# a comment\n"
              "declined = 2.0.0\n");
    // A finished write must not leave its temporary name behind in the data folder.
    EXPECT_FALSE(std::filesystem::exists(home / "update.ini.tmp"));
}

TEST(UpdateIni, AppendsANewKeyAfterTheOthersAndKeepsOneHeader) {
    TempDir home;
    const std::string h = "# Fernwick launcher: update settings, written by the launcher.\n";
    // The file already starts with the header, so a second copy would show up in the exact
    // comparisons below.
    write_file(home / "update.ini", h + "api_url = http://127.0.0.1:9/x\n");
    ASSERT_TRUE(update_ini_set(home.path(), "declined", "1.0.13"));
    EXPECT_EQ(ini_of(home), h + "api_url = http://127.0.0.1:9/x\ndeclined = 1.0.13\n");
    // The key exists by now, so this call must replace its line; appending again would leave two
    // declined lines, and reading takes the first, which is the old value.
    ASSERT_TRUE(update_ini_set(home.path(), "declined", "1.0.14"));
    EXPECT_EQ(ini_of(home), h + "api_url = http://127.0.0.1:9/x\ndeclined = 1.0.14\n");

    // A data folder that does not exist yet is made.
    const std::string fresh = home / "new/deeper";
    // Both new and deeper are missing, so the parents have to be created as well as the last
    // folder.
    ASSERT_TRUE(update_ini_set(fresh, "declined", "1.0.13"));
    EXPECT_EQ(update_ini_value(fresh, "declined"), "1.0.13");
}

TEST(UpdateIni, RefusesWhatWouldAddOrLoseSettings) {
    TempDir home;
    // A version with a line break would smuggle in a setting of its own.
    EXPECT_FALSE(update_ini_set(home.path(), "declined", "1.0.13\napi_url = http://example.invalid/"));
    // Reading trims a CR at the end of a line, so this value could not be read back as it was
    // given.
    EXPECT_FALSE(update_ini_set(home.path(), "declined", "1.0.13\r"));
    // Refusal comes before anything is written: a rejected value does not even create the file.
    EXPECT_FALSE(std::filesystem::exists(home / "update.ini"));

    // A file too large to be a settings file is neither read nor replaced.
    const std::string big = "declined = 1.0.13\n" + std::string(2u << 20, '#');
    write_file(home / "update.ini", big);
    EXPECT_EQ(update_ini_value(home.path(), "declined"), "");
    EXPECT_FALSE(update_ini_set(home.path(), "declined", "1.0.14"));
    EXPECT_EQ(ini_of(home).size(), big.size());

    // A FIFO is never waited on; a folder in its place cannot be replaced.
    TempDir other;
    // Opening a FIFO for reading normally blocks until a writer appears. If the file type were not
    // considered first, this test would hang instead of failing.
    ASSERT_EQ(mkfifo((other / "update.ini").c_str(), 0600), 0);
    EXPECT_EQ(update_ini_value(other.path(), "declined"), "");
    EXPECT_FALSE(update_ini_set(other.path(), "declined", "1.0.14"));
    TempDir third;
    make_dir(third / "update.ini");
    EXPECT_EQ(update_ini_value(third.path(), "declined"), "");
    EXPECT_FALSE(update_ini_set(third.path(), "declined", "1.0.14"));
}

TEST(UpdateIni, EndpointComesFromTheVariableThenTheFileThenTheProject) {
    TempDir home;
    // The variable belongs to the whole process and would win over the file, so it is cleared
    // before the file is tested and again at the end for the tests that follow.
    unsetenv("FW_UPDATE_API");
    EXPECT_EQ(update_api_url(home.path()), kReleaseApi);
    // Fixes the length of the built-in address, so that a slip which drops or adds a character is
    // noticed.
    EXPECT_EQ(std::string(kReleaseApi).size(), 64u);
    write_file(home / "update.ini", "api_url =\n");
    EXPECT_EQ(update_api_url(home.path()), kReleaseApi);  // an empty value is ignored
    write_file(home / "update.ini", "api_url = http://127.0.0.1:9/ini\n");
    EXPECT_EQ(update_api_url(home.path()), "http://127.0.0.1:9/ini");
    setenv("FW_UPDATE_API", "", 1);
    EXPECT_EQ(update_api_url(home.path()), "http://127.0.0.1:9/ini");  // set but empty: ignored
    setenv("FW_UPDATE_API", "http://127.0.0.1:9/env", 1);
    EXPECT_EQ(update_api_url(home.path()), "http://127.0.0.1:9/env");
    unsetenv("FW_UPDATE_API");

    std::string err;
    // On success the result is the joined path. On failure it is empty and the reason is in err,
    // so callers have to test the result before using it as a folder.
    EXPECT_EQ(update_ensure_dir(home.path(), "a/b", &err), home / "a/b");
    EXPECT_TRUE(std::filesystem::is_directory(home / "a/b"));
    // A regular file already holds the name, so no folder can be made there; the error gives the
    // full path, not the relative name that was passed in.
    write_file(home / "file", "x");
    EXPECT_EQ(update_ensure_dir(home.path(), "file", &err), "");
    EXPECT_EQ(err, "cannot create " + home / "file");
}

TEST(UpdateSums, FindsThePackagesLine) {
    const std::string n = kZip;
    const struct {
        const char* what;
        // Lines have the form written by sha256sum: the digest, white space, an optional star for
        // binary mode, then the name, which may start with "./".
        std::string sums;
        // Empty when no line is usable. A digest one character short or long is rejected, not
        // padded or cut. With CR LF the name no longer equals the package's, so that line does not
        // match, unlike in update.ini, where the CR is trimmed.
        std::string want;
    } cases[] = {
        {"two spaces", kHex + "  " + n + "\n", kHex},
        {"binary mark", kHex + " *" + n + "\n", kHex},
        {"dot slash", kHex + "  ./" + n + "\n", kHex},
        {"both, after a tab", kHex + "\t*./" + n + "\n", kHex},
        {"capitals are lowered", kHexUpper + "  " + n, kHex},
        {"first match wins", kHex + "  " + n + "\n" + std::string(64, 'f') + "  " + n + "\n", kHex},
        {"other files first", std::string(64, 'f') + "  other.zip\n" + kHex + "  " + n + "\n", kHex},
        {"63 characters", kHex.substr(1) + "  " + n + "\n", ""},
        {"65 characters", kHex + "0  " + n + "\n", ""},
        {"CR LF lines", kHex + "  " + n + "\r\n", ""},
        {"no name", kHex + "   \n", ""},
        {"another name", kHex + "  " + n + ".sha256\n", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sha_from_sums(c.sums, n), c.want) << c.what;
    // The last two bytes are a capital A with diaeresis in UTF-8. They must come back unchanged:
    // only ASCII letters are lowered, so multi-byte text is not damaged.
    EXPECT_EQ(lowercase("AbC-Z\xC3\x84"), "abc-z\xC3\x84");
}

TEST(UpdateReports, ExactTextOfEdgeCases) {
    // With err set the report says ok false and puts the error ahead of the versions. Title, notes
    // and asset are empty here and are left out instead of being printed as empty members.
    UpdateInfo i;
    i.current = "1.0.12";
    i.err = "the update server could not be reached";
    EXPECT_EQ(update_check_json(i),
              R"({"ok": false, "error": "the update server could not be reached", "current": "1.0.12", "latest": "", "available": false})");
    // No err means ok true. The report prints the stored flag and does not compare versions
    // itself: 1.0.13 is newer than 1.0.12, yet available stays false because nothing set it.
    UpdateInfo a;
    a.current = "1.0.12";
    a.version = "1.0.13";
    // The quote in the name has to come out escaped or the report would not be valid JSON. The
    // negative size is printed as it stands.
    a.asset_name = "x\"y";
    a.asset_size = -5;
    EXPECT_EQ(update_check_json(a),
              R"({"ok": true, "current": "1.0.12", "latest": "1.0.13", "available": false, "asset": {"name": "x\"y", "url": "", "size": -5, "sha256": "", "sha256_from": ""}})");

    // The job works in the background, so its result fields are read after done() turns true.
    UpdateJob j(a, "/nowhere", {{"tvrm", "/b/tvrm"}});
    while (!j.done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(j.ok);
    EXPECT_FALSE(j.cancelled);  // nobody asked it to stop
    const std::string tail = R"("from": "", "to": "", "installed": "", "backup": "", "saved": [], "need_prepare": []})";
    EXPECT_EQ(update_result_json(j), std::string(R"({"ok": false, "error": ")") + kUpdateByHand + "\", " + tail);
    // The fields are set by hand to reach the report's other shape: the cancelled member appears
    // just when it is true, between the error and the versions. The job has already finished, so
    // nothing else writes to them.
    j.cancelled = true;
    j.saved = {"a", "b"};
    EXPECT_EQ(update_result_json(j), std::string(R"({"ok": false, "error": ")") + kUpdateByHand +
                                         R"(", "cancelled": true, "from": "", "to": "", "installed": "", "backup": "", "saved": ["a", "b"], "need_prepare": []})");
}

TEST(UpdateChecker, DeliversTheQueryAndWaitsForItWhenDropped) {
    ReleaseServer srv;
    srv.serve("latest", release("v1.0.13", asset(kZip, "sha256:" + kHex)));
    // UpdateChecker runs inside this process, so the variable must be set here, before the checker
    // is built, and be cleared afterwards. setenv copies the text, so the temporary string may go
    // away.
    setenv("FW_UPDATE_API", srv.url("latest").c_str(), 1);
    TempDir home;
    {
        UpdateChecker c(home.path());
        while (!c.done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // info() is read once done() is true, when the query has stored its answer.
        EXPECT_TRUE(c.info().available);
        EXPECT_EQ(c.info().version, "1.0.13");
        EXPECT_EQ(c.info().sha256, kHex);
        EXPECT_EQ(c.info().current, launcher_version());
    }
    // Dropped at once: the destructor waits for the query instead of abandoning it.
    { UpdateChecker c(home.path()); }
    unsetenv("FW_UPDATE_API");
    // One request for each of the two checkers. Had the dropped one been abandoned before it
    // connected, the count would be 1.
    EXPECT_EQ(lines_of(srv.requests()).size(), 2u);
}

TEST(UpdateCli, CheckReportsEveryKindOfRelease) {
    ReleaseServer srv;
    fake_game::Home home;
    // The file name says 1.0.13 in every row, even where the tag is 1.0.12 or 1.0.2. Those rows
    // still find the package, so the version is taken from the tag and the name is not checked
    // against it.
    const std::string pkg = asset(kZip, "sha256:" + kHex);
    const std::string sums_asset = asset("SHA256SUMS");
    // Ends inside an open JSON string; each failing row goes on with the sentence and the closing
    // quote.
    const std::string fail_head = R"({"ok": false, "error": ")";
    const struct {
        const char* what;
        // The row with 1.0.2 needs a comparison by number: compared as text, 1.0.2 would sort
        // after 1.0.12 and be offered as newer. The row without a usable asset has a Linux package
        // and a lower-case name, so the match on the name is case-sensitive.
        std::string body;
        int status;
        // Used when the record has no valid digest. One row adds a zero to the digest, making 65
        // digits, and the launcher then takes the value from this file and names SHA256SUMS as its
        // source.
        std::string sums;  // served at /dl-SHA256SUMS when not empty
        // A failure after the record was parsed still reports the version, title and notes, and
        // the asset if one was found. A failure before that leaves latest empty.
        std::string report;
        // The exit code tells whether the check worked, not whether there is an update: the same
        // and the older version both give 0.
        int code;
    } cases[] = {
        {"newer", release("v1.0.13", pkg), 200, "", found(srv, true, kHex, "release digest"), 0},
        {"capital V prefix and capital digest", release("V1.0.13", asset(kZip, "sha256:" + kHexUpper)), 200, "",
         found(srv, true, kHex, "release digest"), 0},
        {"same version", release("1.0.12", pkg), 200, "", found(srv, false, kHex, "release digest", "1.0.12"), 0},
        {"older version", release("v1.0.2", pkg), 200, "", found(srv, false, kHex, "release digest", "1.0.2"), 0},
        {"HTTP error", release("v1.0.13", pkg), 500, "",
         fail_head + R"(the update server could not be reached", "current": "1.0.12", "latest": "", "available": false})", 1},
        {"not found", release("v1.0.13", pkg), 404, "",
         fail_head + R"(the update server could not be reached", "current": "1.0.12", "latest": "", "available": false})", 1},
        {"bad JSON", "{\"tag_name\": \"v1.0.13\",", 200, "",
         fail_head + R"(the update server answered something unexpected", "current": "1.0.12", "latest": "", "available": false})", 1},
        {"empty body", "", 200, "",
         fail_head + R"(the update server answered something unexpected", "current": "1.0.12", "latest": "", "available": false})", 1},
        {"tag not a string", R"({"tag_name": 13})", 200, "",
         fail_head + R"(the update server answered something unexpected", "current": "1.0.12", "latest": "", "available": false})", 1},
        {"no asset", release("v1.0.13", asset("Fernwick-1.0.13-Linux-x86_64.zip") + ", " + asset("fernwick-1.0.13-windows-x86_64.zip")), 200, "",
         fail_head + R"(the release has no Fernwick package", "current": "1.0.12", "latest": "1.0.13", "available": false, "title": "Fernwick 1.0.13", "notes": "Fixes.\nMore fixes."})", 1},
        {"no digest", release("v1.0.13", asset(kZip)), 200, "",
         fail_head + R"(the release publishes no SHA-256 for the package", "current": "1.0.12", "latest": "1.0.13", "available": false, "title": "Fernwick 1.0.13", "notes": "Fixes.\nMore fixes.", "asset": {"name": ")" +
             kZip + R"(", "url": ")" + srv.url("dl-" + kZip) + R"(", "size": 123456, "sha256": "", "sha256_from": ""}})", 1},
        {"digest of another algorithm", release("v1.0.13", asset(kZip, "sha512:" + kHex)), 200, "",
         fail_head + R"(the release publishes no SHA-256 for the package", "current": "1.0.12", "latest": "1.0.13", "available": false, "title": "Fernwick 1.0.13", "notes": "Fixes.\nMore fixes.", "asset": {"name": ")" +
             kZip + R"(", "url": ")" + srv.url("dl-" + kZip) + R"(", "size": 123456, "sha256": "", "sha256_from": ""}})", 1},
        {"digest from SHA256SUMS", release("v1.0.13", asset(kZip, "sha256:" + kHex + "0") + ", " + sums_asset), 200,
         std::string(64, 'e') + "  other.zip\n" + kHex + "  " + kZip + "\n", found(srv, true, kHex, "SHA256SUMS"), 0},
        {"SHA256SUMS without the package", release("v1.0.13", asset(kZip) + ", " + sums_asset), 200,
         kHex + "  other.zip\n",
         fail_head + R"(the release publishes no SHA-256 for the package", "current": "1.0.12", "latest": "1.0.13", "available": false, "title": "Fernwick 1.0.13", "notes": "Fixes.\nMore fixes.", "asset": {"name": ")" +
             kZip + R"(", "url": ")" + srv.url("dl-" + kZip) + R"(", "size": 123456, "sha256": "", "sha256_from": ""}})", 1},
        // The checksum file named after the package comes first; the package is still the one taken.
        {"checksum file listed first", release("v1.0.13", asset(kZip + ".sha256", "sha256:" + std::string(64, 'f')) + ", " + pkg), 200, "",
         found(srv, true, kHex, "release digest"), 0},
        {"tag of one letter", release("v", pkg), 200, "",
         R"({"ok": true, "current": "1.0.12", "latest": "", "available": false, "title": "Fernwick 1.0.13", "notes": "Fixes.\nMore fixes.", "asset": {"name": ")" +
             kZip + R"(", "url": ")" + srv.url("dl-" + kZip) + R"(", "size": 123456, "sha256": ")" + kHex + R"(", "sha256_from": "release digest"}})", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row has its own path, latest0, latest1 and so on, so a row cannot be answered with
        // an earlier row's record.
        const std::string name = "latest" + std::to_string(n++);
        srv.serve(name, c.body, c.status);
        // This path is shared by all rows, so it is set again each time. An empty text is served
        // as 404, which keeps the sums of an earlier row from being found.
        srv.serve("dl-SHA256SUMS", c.sums, c.sums.empty() ? 404 : 200);
        const RunResult r = check_update(home, srv.url(name));
        EXPECT_EQ(r.out, c.report + "\n");
        EXPECT_EQ(r.code, c.code) << r.err;
        // Failures are told in the report on standard output, so a program reading it needs no
        // second stream; standard error stays empty even when the code is 1.
        EXPECT_EQ(r.err, "");
    }
    // The requests carried the launcher's user agent and no Accept header.
    for (const std::string& line : lines_of(srv.requests())) EXPECT_NE(line.find("\tfernwick-launcher\t-"), std::string::npos) << line;
}

TEST(UpdateCli, UnreachableRedirectedAndConfiguredEndpoints) {
    ReleaseServer srv;
    fake_game::Home home;
    const std::string unreachable =
        R"({"ok": false, "error": "the update server could not be reached", "current": "1.0.12", "latest": "", "available": false})"
        "\n";
    // Nothing listens on the port.
    RunResult r = check_update(home, "http://127.0.0.1:9/releases/latest");
    EXPECT_EQ(r.out, unreachable);
    EXPECT_EQ(r.code, 1);
    // Not an address at all, or one with a byte outside printable ASCII.
    EXPECT_EQ(check_update(home, "not a url").out, unreachable);
    // The two escaped bytes are an accented e in UTF-8. The address must be refused as it is, not
    // encoded and then requested.
    EXPECT_EQ(check_update(home, srv.url("lat\xC3\xA9st")).out, unreachable);
    // An http endpoint may redirect (here to http); the final answer counts.
    srv.serve("real", release("v1.0.13", asset(kZip, "sha256:" + kHex)));
    // The report must match a direct request to real, so the redirect leaves no trace in it.
    srv.redirect("moved", "{base}/real");
    r = check_update(home, srv.url("moved"));
    EXPECT_EQ(r.out, found(srv, true, kHex, "release digest") + "\n");
    // An https endpoint speaks TLS only: the plain server does not pass for it.
    r = check_update(home, "https://" + srv.base().substr(7) + "/real");
    EXPECT_EQ(r.out, unreachable);

    // update.ini names the endpoint when the variable does not.
    write_file(home.path() + "/update.ini", "api_url = " + srv.url("real") + "\n");
    // The variable has no value in this run and an empty one in the next. Both must fall through
    // to the file, the same order that update_api_url keeps.
    r = home.launcher({"--check-update"}, {{"FW_UPDATE_API", std::nullopt}});
    EXPECT_EQ(r.out, found(srv, true, kHex, "release digest") + "\n");
    r = home.launcher({"--check-update"}, {{"FW_UPDATE_API", ""}});
    EXPECT_EQ(r.out, found(srv, true, kHex, "release digest") + "\n");
}

TEST(UpdateCli, UpdateReportsAndNeverDownloads) {
    ReleaseServer srv;
    fake_game::Home home;
    srv.serve("newer", release("v1.0.13", asset(kZip, "sha256:" + kHex)));
    srv.serve("same", release("v1.0.12", asset(kZip, "sha256:" + kHex)));
    // The package is really on offer, so a download attempt would succeed and show up in the
    // request log checked at the end.
    srv.serve("dl-" + kZip, "PK-not-really");

    RunResult r = check_update(home, srv.url("newer"), "--update");
    // When there is something newer, --update prints the result report instead of the check
    // report. Its versions and paths are empty and the code is 1, because nothing was installed.
    EXPECT_EQ(r.out, std::string(R"({"ok": false, "error": ")") + kUpdateByHand +
                         R"(", "from": "", "to": "", "installed": "", "backup": "", "saved": [], "need_prepare": []})" "\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    // Nothing newer: the check's report, and success.
    r = check_update(home, srv.url("same"), "--update");
    EXPECT_EQ(r.out, found(srv, false, kHex, "release digest", "1.0.12") + "\n");
    EXPECT_EQ(r.code, 0);
    // A failed check: its report, and failure.
    r = check_update(home, "http://127.0.0.1:9/x", "--update");
    EXPECT_EQ(r.code, 1);
    // A search is enough here, as the full text of this report is compared in the endpoint test.
    EXPECT_NE(r.out.find("\"the update server could not be reached\""), std::string::npos);

    // Only the release records were fetched, never the package.
    const std::vector<std::string> asked = lines_of(srv.requests());
    // Three runs but two requests: the last run went to another port, where this server does not
    // listen.
    ASSERT_EQ(asked.size(), 2u);
    // rfind with position 0 tests whether the line starts with the text. The tab closes the path,
    // so a longer path with the same beginning would not pass.
    EXPECT_EQ(asked[0].rfind("/newer\t", 0), 0u);
    EXPECT_EQ(asked[1].rfind("/same\t", 0), 0u);
}

TEST(UpdateHttp, PlainHttpOnlyWhenAllowed) {
    ReleaseServer srv;
    srv.serve("x", "body");
    // Starts with some text to show that a body is appended to the string and does not replace it.
    // Callers that want the body alone must pass an empty string.
    std::string out = "kept ";
    // Without the third argument a plain http address is refused, even though the server is up and
    // has the file.
    EXPECT_FALSE(http_get_string(srv.url("x"), out).ok);
    EXPECT_EQ(out, "kept ");
    const HttpErr e = http_get_string(srv.url("x"), out, true);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(out, "kept body");
    // A failure leaves the text as it was and carries the one sentence.
    const HttpErr missing = http_get_string(srv.url("nothing"), out, true);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.err, "the update server could not be reached");
    EXPECT_EQ(out, "kept body");
    // Credentials in an address are not sent.
    EXPECT_TRUE(http_get_string("http://user:secret@" + srv.base().substr(7) + "/x", out, true).ok);
    // Four calls but three requests: the first was refused before it reached the server, while the
    // missing file still counts as asked for.
    EXPECT_EQ(lines_of(srv.requests()).size(), 3u);
}
