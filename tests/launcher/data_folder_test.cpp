// Where the launcher keeps its data, end to end: --home/--data-dir, FW_LAUNCHER_HOME,
// library-location, the package folder beside the launcher, the per-user fallbacks and their
// notes, and the tmp and cache folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/launcher_run.h"
#include "launcher/src/json.h"

namespace {

namespace fs = std::filesystem;

struct Status {
    RunResult run;
    Json doc;
    std::string home() const { return doc["home"].s(); }
    std::string base() const { return doc["base"].s(); }
};

class DataFolder : public ::testing::Test {
protected:
    TempDir tmp;
    std::string user = tmp / "user";  // HOME of the player
    std::string per_user = user + "/.local/share/fernwick";

    std::string cwd;  // the working folder of the runs; empty: the test's own

    Status status_of(const std::string& program, std::vector<std::string> args, const EnvChanges& env = {}) {
        args.push_back("--status");
        Status s;
        s.run = run_program(program, args, user, env, cwd);
        EXPECT_EQ(s.run.code, 0) << s.run.err;
        std::string err;
        EXPECT_TRUE(json_parse(s.run.out, s.doc, &err)) << err << "\n" << s.run.out;
        return s;
    }
    Status status(std::vector<std::string> args, const EnvChanges& env = {}) {
        return status_of(launcher_path(), std::move(args), env);
    }
    static bool holds_temp_folders(const std::string& dir) {
        return fs::is_directory(dir + "/tmp") && fs::is_directory(dir + "/cache");
    }
    // A copy of the launcher in its own folder, as an extracted package has it when `with_prep`.
    std::string package(const std::string& name, bool with_prep) {
        const std::string dir = tmp / name;
        make_dir(dir);
        if (with_prep)
            make_dir(dir + "/prep");
        fs::copy_file(launcher_path(), dir + "/fernwick-launcher");
        return dir + "/fernwick-launcher";
    }
};

TEST_F(DataFolder, HomeThenEnvironmentThenLocationFileThenDefault) {
    const std::string a = tmp / "a", b = tmp / "b", c = tmp / "c";
    make_dir(c);
    write_file(per_user + "/library-location", c + "   \r\n" + "/second/line\n");
    EXPECT_EQ(status({"--home", a}, {{"FW_LAUNCHER_HOME", b}}).home(), a);
    EXPECT_EQ(status({"--data-dir", a}, {{"FW_LAUNCHER_HOME", b}}).home(), a);
    EXPECT_EQ(status({}, {{"FW_LAUNCHER_HOME", b}}).home(), b);
    EXPECT_EQ(status({}, {{"FW_LAUNCHER_HOME", ""}}).home(), c);
    EXPECT_EQ(status({}).home(), c);
    EXPECT_EQ(status({}).base(), per_user);
}

TEST_F(DataFolder, ALocationFileNamingNoFolderIsIgnored) {
    for (std::string line : {tmp / "missing", " " + (tmp / "c"), std::string("\n") + (tmp / "c"), std::string()}) {
        make_dir(tmp / "c");
        write_file(per_user + "/library-location", line + "\n");
        EXPECT_EQ(status({}).home(), per_user) << "[" << line << "]";
    }
}

TEST_F(DataFolder, AGivenFolderHoldsTheTemporaryFiles) {
    const std::string a = tmp / "a", b = tmp / "b", c = tmp / "c";
    status({"--home", a});
    EXPECT_TRUE(holds_temp_folders(a));
    status({}, {{"FW_LAUNCHER_HOME", b}});
    EXPECT_TRUE(holds_temp_folders(b));
    // Neither a library-location nor the per-user default gets them outside a package.
    make_dir(c);
    write_file(per_user + "/library-location", c + "\n");
    status({});
    EXPECT_FALSE(fs::exists(c + "/tmp"));
    EXPECT_FALSE(fs::exists(per_user + "/tmp"));
}

TEST_F(DataFolder, PerUserFallbacks) {
    // A folder that is not absolute is taken from the working folder, once, at start.
    cwd = tmp / "cwd";
    make_dir(cwd);
    struct Case {
        EnvChanges env;
        std::string want;
    } cases[] = {
        {{{"APPDATA", "/ad"}, {"USERPROFILE", "/up"}, {"XDG_DATA_HOME", "/xdg"}}, "/ad/Fernwick"},
        {{{"APPDATA", ""}, {"USERPROFILE", "C:\\Users\\p"}, {"XDG_DATA_HOME", "/xdg"}},
         cwd + "/C:\\Users\\p/AppData/Roaming/Fernwick"},
        {{{"USERPROFILE", ""}, {"XDG_DATA_HOME", "/xdg"}}, "/xdg/fernwick"},
        {{{"USERPROFILE", ""}, {"XDG_DATA_HOME", "rel/./xdg/"}}, cwd + "/rel/xdg/fernwick"},
        {{{"XDG_DATA_HOME", ""}}, per_user},
        {{{"HOME", ""}}, "/.local/share/fernwick"},
        {{{"HOME", std::nullopt}}, cwd + "/.local/share/fernwick"},
    };
    for (const Case& c : cases) {
        Status s = status({}, c.env);
        EXPECT_EQ(s.base(), c.want);
        EXPECT_EQ(s.home(), c.want);
        EXPECT_EQ(s.doc["data_folder"].s(), "");
        EXPECT_FALSE(s.doc["portable"].truthy());
        EXPECT_EQ(s.doc["note"].s(), "");
        EXPECT_EQ(s.run.err, "");
    }
}

TEST_F(DataFolder, AnExtractedPackageKeepsItsDataBesideTheLauncher) {
    const std::string launcher = package("pkg", true);
    const std::string data = tmp / "pkg/Fernwick-data";
    Status s = status_of(launcher, {});
    EXPECT_EQ(s.home(), data);
    EXPECT_EQ(s.base(), data);
    EXPECT_EQ(s.doc["data_folder"].s(), data);
    EXPECT_TRUE(s.doc["portable"].truthy());
    EXPECT_EQ(s.doc["note"].s(), "");
    EXPECT_TRUE(holds_temp_folders(data));

    // A given folder is the library, but the package folder stays the default.
    fs::remove_all(data);
    const std::string given = tmp / "given";
    s = status_of(launcher, {"--home", given});
    EXPECT_EQ(s.home(), given);
    EXPECT_EQ(s.base(), data);
    EXPECT_TRUE(s.doc["portable"].truthy());
    EXPECT_TRUE(holds_temp_folders(given));
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(DataFolder, WithoutPrepTheLauncherIsNoPackage) {
    const std::string launcher = package("plain", false);
    Status s = status_of(launcher, {});
    EXPECT_EQ(s.home(), per_user);
    EXPECT_EQ(s.doc["data_folder"].s(), "");
    EXPECT_FALSE(fs::exists(tmp / "plain/Fernwick-data"));
}

// The write test of the package folder is a real permission test, which the super-user always
// passes: these cases run the launcher as an ordinary user.
TEST_F(DataFolder, AnUnwritablePackageFolderFallsBackWithANote) {
    if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root and setpriv to run the launcher as another user";
    chmod(tmp.path().c_str(), 0755);
    const std::string launcher = package("pkg", true);
    const std::string data = tmp / "pkg/Fernwick-data";
    auto as_nobody = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", launcher});
        return status_of("/usr/bin/setpriv", args);
    };
    struct Case {
        bool data_exists;
        const char* reason;
    } cases[] = {{false, "that folder can't be written"}, {true, "it can't be written"}};
    for (const Case& c : cases) {
        if (c.data_exists)
            make_dir(data);
        const std::string note =
            "Fernwick keeps its data in " + per_user + " because " + data + " can't be used (" + c.reason + ").";
        Status s = as_nobody({});
        EXPECT_EQ(s.doc["note"].s(), note);
        EXPECT_EQ(s.run.err, "launcher: " + note + "\n");
        EXPECT_EQ(s.base(), per_user);
        EXPECT_EQ(s.home(), per_user);
        EXPECT_EQ(s.doc["data_folder"].s(), data);
        EXPECT_FALSE(s.doc["portable"].truthy());
        EXPECT_FALSE(fs::exists(data + "/tmp"));

        // With a given folder the note is still reported, but not printed at start.
        const std::string given = tmp / "given";
        make_dir(given);
        chmod(given.c_str(), 0777);
        s = as_nobody({"--home", given});
        EXPECT_EQ(s.doc["note"].s(), note);
        EXPECT_EQ(s.run.err, "");
        EXPECT_TRUE(holds_temp_folders(given));
    }
}

}  // namespace
