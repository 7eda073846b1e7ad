// Drives the real shadecast program in both modes.

#include "ChildProcess.h"
#include "TempFolder.h"
#include "tests/Kovrin.Graphics.Shader/AddressSanitized.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <sstream>

namespace TvshXlateTests {
namespace {

// These tests run the shadecast executable as a child process inside the fixture's folder and
// compare its exit status, its two output streams and the files it leaves with fixed expectations.
// Batch mode takes a jobs file and an output folder, prints a count on standard output and one
// line per failed job on standard error. Serve mode reads one JSON request per line and gives each
// answer as one line on standard output. Tests that send everything at once use the fixture's
// helpers, while those that must alternate requests and answers hold a ChildProcess themselves.
// The expected statuses are 0 for a finished run, 1 when batch jobs failed, 2 when a batch could
// not start and 3 when standard output cannot be written.
const std::string kShadecast = FW_BIN_DIR "/shadecast";
// Both modes give this message with "?" in the place of the key, so a key that is refused is not
// repeated in the output.
const std::string kUnusableKey = "ArgumentException: The job's \"key\" cannot be used as a file name.";

// The address space a shadecast child may take: far above what it needs, so that a request that
// makes it grow without bound fails instead of exhausting the machine. An address-sanitizer build
// reserves a huge shadow space up front and runs without the limit.
constexpr std::uint64_t kMemoryLimit = Kovrin::Graphics::Shader::Testing::kAddressSanitized ? 0 : 2ull << 30;

// Splits at newlines only: a final newline adds no element, an empty line in the middle adds an
// empty one, and a carriage return stays in its line. "a\n\nb\n" gives "a", "" and "b", so an
// unwanted blank answer shows up as a wrong count.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder
// object holding just code.bin.
class Shadecast : public ::testing::Test {
protected:
    // After an 80-byte program header these 96 zero bytes leave 16 bytes of code and no EXIT. A
    // graphics job therefore opens the file but fails at offset 0x10, which suits the tests that
    // need a readable file and a failing job. A compute job has no header, and its outcome with
    // this file is left open by the tests.
    void SetUp() override { Folder.Write("code.bin", std::string(96, '\0')); }

    // The child works in the test's folder, which is why jobs can use plain names such as
    // "code.bin" and "o". ZNSH_STACK is in the second list for every child, and the stack test
    // also passes it through `set`, so a setting given there has to win over that list.
    ChildOptions InFolder(std::vector<std::string> set = {}) const {
        return ChildOptions{std::move(set), {"ZNSH_STACK"}, Folder.Path.string(), {}, kMemoryLimit};
    }
    // Hands over the whole input at once and returns the finished run, so it cannot show when an
    // answer was sent. Tests about timing need ChildProcess.
    RunResult Serve(const std::string& input, std::vector<std::string> set = {}) const {
        return RunProgram(kShadecast, {"--serve"}, input, InFolder(std::move(set)));
    }
    // Every call puts its text in the same jobs.json and names the same folder "out", so a second
    // call in one test meets what the first one left there.
    RunResult Batch(const std::string& jobs, std::vector<std::string> set = {}) const {
        Folder.Write("jobs.json", jobs);
        return RunProgram(kShadecast, {"jobs.json", "out"}, "", InFolder(std::move(set)));
    }

    // Tests compare the entries of this folder with a complete list, so each file a test adds,
    // jobs.json included, must appear in that list.
    TempFolder Folder;
};

TEST_F(Shadecast, ServeEndOfInputExitsWithNothingPrinted) {
    RunResult r = Serve("");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
}

// Answers are matched to requests by position. The word after "fail" is the job's key once it is
// known, "?" when the request fails before that or the key is unusable, and nothing when the job
// has no key, which leaves two spaces.
TEST_F(Shadecast, ServeAnswersEveryRequestInOrder) {
    struct Case {
        std::string Request;
        std::string Answer;  // a prefix of the answer line
    };
    // The labels pin the order of the checks. An "out" of the wrong type is refused before the key
    // is taken, so that answer has "?" although the job has key "k", while a missing or empty
    // "out" is reported under "k".
    const Case cases[] = {
        {" ", "fail ? JsonException: "},
        {"{bad", "fail ? JsonException: "},
        {"[1]", "fail ? JsonException: The request is not a JSON object."},
        {R"({"out": "o", "key": "x"})", "fail ? JsonException: The request has no \"job\" member."},
        {R"({"job": null, "out": "o"})", "fail ? JsonException: The request has no \"job\" member."},
        {R"({"job": [], "out": "o"})", "fail ? JsonException: The request's \"job\" is not a JSON object."},
        {R"({"job": {"key": "k"}, "out": 5})", "fail ? JsonException: \"out\" is not a string."},
        {R"({"job": {"key": 5, "code": "code.bin"}, "out": "o"})", "fail ? JsonException: \"key\" is not a string."},
        {R"({"job": {"key": "k", "code": "code.bin"}})", "fail k JsonException: The request has no \"out\" member."},
        {R"({"job": {"key": "k", "code": "code.bin"}, "out": ""})", "fail k IOException: No output folder was named."},
        {R"({"job": {"key": "k", "code": "code.bin"}, "out": "code.bin"})", "fail k IOException: Cannot create the folder \"code.bin\": "},
        {R"({"job": {"key": "k"}, "out": "o"})", "fail k JsonException: The job has no \"code\" member."},
        {R"({"job": {"key": "k", "code": "missing.bin"}, "out": "o"})",
         "fail k IOException: Cannot open \"missing.bin\": No such file or directory"},
        {R"({"job": {"key": "k", "code": "code.bin", "c1": "abc"}, "out": "o"})",
         "fail k FormatException: \"c1\" has an odd number of hexadecimal digits."},
        {R"({"job": {"key": "k2", "code": "code.bin"}, "out": "o", "other": 1})", "fail k2 "},
        {R"({"job": {"code": "code.bin"}, "out": "o"})", "fail  "},
        {R"({"job": {"key": "../evil", "code": "code.bin"}, "out": "o"})", "fail ? " + kUnusableKey},
        {"{\"job\": {\"key\": \"crlf\", \"code\": \"code.bin\"}, \"out\": \"o\"}\r", "fail crlf "},
    };
    std::string input = "\n";  // an empty line gets no answer
    // The blank line after each request must add no answer. The request made of a single space is
    // not an empty line and does get one, so the indexes stay in step.
    for (const Case& c : cases) input += c.Request + "\n\n";
    RunResult r = Serve(input);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
    std::vector<std::string> answers = Lines(r.Out);
    // This must stop the test on a mismatch, because the loop below uses the answer's index to
    // read `cases`.
    ASSERT_EQ(answers.size(), std::size(cases)) << r.Out;
    for (std::size_t i = 0; i < answers.size(); i++) {
        EXPECT_TRUE(answers[i].starts_with(cases[i].Answer)) << cases[i].Request << "\n  gave: " << answers[i];
        EXPECT_EQ(answers[i].find('\r'), std::string::npos) << answers[i];
    }
    // Nothing but the requested folder was made, and no failed job wrote a file.
    EXPECT_EQ(Folder.Entries(), (std::vector<std::string>{"code.bin", "o"}));
}

// A client may wait for each answer before it sends the next request. If answers stayed in a
// buffer, both sides would wait for each other, so the input is kept open here while each answer
// is read.
TEST_F(Shadecast, ServeFlushesEachAnswerBeforeReadingOn) {
    ChildProcess child(kShadecast, {"--serve"}, InFolder());
    for (int i = 0; i < 3; i++) {
        std::string key = "job" + std::to_string(i);
        child.Write(R"({"job": {"key": ")" + key + R"(", "code": "code.bin"}, "out": "o"})" "\n");
        std::optional<std::string> answer = child.ReadLine();
        ASSERT_TRUE(answer) << "no answer to request " << i;
        EXPECT_TRUE(answer->starts_with("fail " + key + " ")) << *answer;
        child.Write("\n");  // no answer for an empty line
    }
    child.Write("not json\n");
    // An answer to one of the blank lines would be read here, or in the next round of the loop, in
    // place of the expected one.
    EXPECT_TRUE(child.ReadLine().value_or("").starts_with("fail ? JsonException: "));
    EXPECT_EQ(child.Finish(), 0);
    // What is left after the lines already read must be empty, so no late or extra answer follows.
    EXPECT_EQ(child.Out(), "");
}

TEST_F(Shadecast, KeysThatCannotNameAFileFailBeforeAnythingIsWritten) {
    const std::string keys[] = {"a/b", "/abs", "a\\\\b", "c:d", ".", "..", "a\\u0000b", "tab\\t", "\\u007f", "\\u0085"};
    std::string serveInput, jobs = "[";
    for (const std::string& key : keys) {
        serveInput += R"({"job": {"key": ")" + key + R"(", "code": "code.bin"}, "out": "o"})" "\n";
        // `jobs` starts as "[", so a length above 1 means that a job is already there and a comma
        // is needed.
        jobs += std::string(jobs.size() > 1 ? "," : "") + R"({"key": ")" + key + R"(", "code": "code.bin"})";
    }
    RunResult served = Serve(serveInput);
    for (const std::string& answer : Lines(served.Out)) EXPECT_EQ(answer, "fail ? " + kUnusableKey);
    // The loop above passes when there are no lines at all, so the count is checked as well.
    EXPECT_EQ(Lines(served.Out).size(), std::size(keys));

    RunResult batch = Batch(jobs + "]");
    EXPECT_EQ(batch.ExitCode, 1);
    for (const std::string& line : Lines(batch.Err)) EXPECT_EQ(line, "【红】?：" + kUnusableKey);
    EXPECT_EQ(Lines(batch.Err).size(), std::size(keys));
    // Both output folders exist although every key was refused: making the folder does not depend
    // on the key.
    EXPECT_EQ(Folder.Entries(), (std::vector<std::string>{"code.bin", "jobs.json", "o", "out"}));
}

// An empty array is a successful run: the count is still printed and the output folder is still
// made.
TEST_F(Shadecast, BatchOverAnEmptyArray) {
    RunResult r = Batch("[]");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "翻译 0 成功，0 失败\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(std::filesystem::is_directory(Folder.Path / "out"));
}

TEST_F(Shadecast, BatchPrintsEachFailedJobAndCountsIt) {
    // Each job fails in its own way and the batch carries on to the last one. A null key counts as
    // absent, so the last job gets as far as opening its code file and fails like the third, which
    // has no key.
    RunResult r = Batch(R"([{"key": "a", "code": "code.bin"}, {"key": 5, "code": "code.bin"}, {"code": "missing"},
                            {"key": "b", "code": "code.bin", "debug": "no"}, {"key": null, "code": "missing"}])");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "翻译 0 成功，5 失败\n");
    std::vector<std::string> lines = Lines(r.Err);
    ASSERT_EQ(lines.size(), 5u) << r.Err;
    EXPECT_TRUE(lines[0].starts_with("【红】a：")) << lines[0];
    // Batch mode leaves the label empty for a key that is not a string, where serve mode answers
    // "fail ?" for the same mistake.
    EXPECT_EQ(lines[1], "【红】：JsonException: \"key\" is not a string.");
    EXPECT_EQ(lines[2], "【红】：IOException: Cannot open \"missing\": No such file or directory");
    EXPECT_TRUE(lines[3].starts_with("【红】b：")) << lines[3];
    EXPECT_EQ(lines[4], "【红】：IOException: Cannot open \"missing\": No such file or directory");
    EXPECT_EQ(Folder.Entries(), (std::vector<std::string>{"code.bin", "jobs.json", "out"}));
}

TEST_F(Shadecast, BatchThatCannotRunStopsWithStatus2) {
    struct Case {
        std::string Jobs;
        std::string Message;
    };
    // Jobs are counted from 0, so in "[{}, null]" the second element is job 1. The whole array is
    // checked before a job runs: the valid first element leaves no output and no failure line.
    const Case cases[] = {
        {R"({"key": "a"})", "shadecast: the jobs file does not hold a JSON array.\n"},
        {"\"text\"", "shadecast: the jobs file does not hold a JSON array.\n"},
        {"[{}, null]", "shadecast: job 1 of the jobs file is not a JSON object.\n"},
        {"[{}, 3]", "shadecast: job 1 of the jobs file is not a JSON object.\n"},
        {"[{}", "shadecast: cannot read the jobs file: JsonException: "},
        {"", "shadecast: cannot read the jobs file: JsonException: "},
    };
    for (const Case& c : cases) {
        RunResult r = Batch(c.Jobs);
        EXPECT_EQ(r.ExitCode, 2) << c.Jobs;
        EXPECT_EQ(r.Out, "") << c.Jobs;
        EXPECT_TRUE(r.Err.starts_with(c.Message)) << c.Jobs << "\n  gave: " << r.Err;
    }
    // The jobs file is read and checked before the output folder is made, so none of these cases
    // leaves one behind.
    EXPECT_FALSE(std::filesystem::exists(Folder.Path / "out"));

    // Started directly because the Batch helper would first write the jobs file.
    RunResult missing = RunProgram(kShadecast, {"nothing.json", "out"}, "", InFolder());
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_EQ(missing.Err, "shadecast: cannot read the jobs file: IOException: Cannot open \"nothing.json\": No such file or directory\n");

    Folder.Write("jobs.json", "[]");
    // code.bin is a regular file and cannot be the parent of a folder. The jobs file is valid
    // here, so the run gets past it and fails at the folder.
    RunResult blocked = RunProgram(kShadecast, {"jobs.json", "code.bin/out"}, "", InFolder());
    EXPECT_EQ(blocked.ExitCode, 2);
    EXPECT_TRUE(blocked.Err.starts_with("shadecast: cannot make the output folder: IOException: ")) << blocked.Err;
    EXPECT_EQ(blocked.Out, "");
}

TEST_F(Shadecast, CommandLine) {
    RunResult none = RunProgram(kShadecast, {}, "", InFolder());
    EXPECT_EQ(none.ExitCode, 2);
    EXPECT_EQ(none.Out, "");
    // A wrong command line gives its reason, an empty line and then the usage text, all on
    // standard error, so standard output stays empty.
    EXPECT_TRUE(none.Err.starts_with("shadecast: no jobs file given.\n\nusage: shadecast JOBS OUTDIR\n")) << none.Err;
    EXPECT_NE(none.Err.find("Exit status: 0"), std::string::npos);

    Folder.Write("jobs.json", "[]");
    RunResult noFolder = RunProgram(kShadecast, {"jobs.json"}, "", InFolder());
    EXPECT_EQ(noFolder.ExitCode, 2);
    EXPECT_TRUE(noFolder.Err.starts_with("shadecast: batch mode needs an output folder after the jobs file.\n\nusage:"));

    // "--serve" with a second argument is a batch whose jobs file is named "--serve".
    Folder.Write("--serve", "[]");
    // The "{}" line on standard input tells the modes apart: serve mode would answer it with a
    // "fail" line, while batch mode leaves it unread and prints its count.
    RunResult serveFile = RunProgram(kShadecast, {"--serve", "made"}, "{}\n", InFolder());
    EXPECT_EQ(serveFile.ExitCode, 0);
    EXPECT_EQ(serveFile.Out, "翻译 0 成功，0 失败\n");
    EXPECT_TRUE(std::filesystem::is_directory(Folder.Path / "made"));

    // Arguments after the output folder are ignored; missing parents of the folder are made.
    RunResult extra = RunProgram(kShadecast, {"jobs.json", "a/b/c", "extra", "--serve"}, "", InFolder());
    EXPECT_EQ(extra.ExitCode, 0);
    EXPECT_EQ(extra.Out, "翻译 0 成功，0 失败\n");
    EXPECT_TRUE(std::filesystem::is_directory(Folder.Path / "a/b/c"));
}

TEST_F(Shadecast, JobsTranslateOrFailOnTheirHeaderOrCode) {
    using Kovrin::Graphics::Shader::Testing::Exit;
    // Exactly one program header of 80 bytes and no code after it.
    std::string fragment(80, '\0');
    fragment[1] = 0x14;  // word 0 bits 10-13: stage 5
    Folder.Write("fragment.bin", fragment);
    std::string fragmentExit = fragment + std::string(8, '\0');  // a control word, then EXIT
    // The instruction is stored with its lowest byte first. The file is then 80 header bytes, 8
    // for the control word and 8 for EXIT, 96 in all.
    for (int b = 0; b < 8; b++) fragmentExit.push_back(static_cast<char>(Exit() >> (8 * b)));
    Folder.Write("fragment-exit.bin", fragmentExit);
    std::string badStage(80, '\0');
    // Byte 1 holds bits 8 to 15 of the little-endian first word, so 0x1C there makes the word
    // 0x1C00, and shifting right by 10 gives 7. The 0x14 above gives 0x1400 and 5 in the same way.
    badStage[1] = 0x1C;  // stage 7
    Folder.Write("bad-stage.bin", badStage);
    Folder.Write("short.bin", std::string(79, '\0'));
    // Compute code carries no program header, so only the 16 bytes after it are kept.
    Folder.Write("compute-exit.bin", fragmentExit.substr(80));
    // Jobs "a", "l" and "d" name files that could not translate anyway, yet their answers are
    // about "attr", "local" and "debug": a job's members are checked before its code. Stage words
    // are case-sensitive, so "CS" is not compute, and the 79-byte file fails for its short header,
    // one byte below 80. In job "v" the 96 zero bytes less the header leave 16, so the next
    // instruction word would start at 0x10, just past the end.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"key": "f", "code": "fragment-exit.bin"})", "ok f"},
        {R"({"key": "c", "code": "compute-exit.bin", "stage": "cs", "local": [64, 2]})", "ok c"},
        {R"({"key": "e", "code": "fragment.bin"})",
         "fail e IndexOutOfRangeException: The shader holds no code after its program header."},
        {R"({"key": "v", "code": "code.bin", "stage": "vs"})",
         "fail v IndexOutOfRangeException: The shader code ends before the instruction word at 0x10 is complete."},
        {R"({"key": "s", "code": "short.bin"})",
         "fail s IndexOutOfRangeException: The shader code is shorter than its 80-byte program header."},
        {R"({"key": "S", "code": "short.bin", "stage": "CS"})",
         "fail S IndexOutOfRangeException: The shader code is shorter than its 80-byte program header."},
        {R"({"key": "b", "code": "bad-stage.bin"})",
         "fail b ArgumentOutOfRangeException: The program header names stage 7, which is not a graphics stage."},
        {R"({"key": "a", "code": "fragment.bin", "attr": {"32": "sint"}})",
         "fail a IndexOutOfRangeException: \"attr\" has an index outside 0 to 31."},
        {R"({"key": "l", "code": "short.bin", "stage": "cs", "local": [0]})",
         "fail l ArgumentOutOfRangeException: \"local\" must be positive."},
        {R"({"key": "d", "code": "fragment.bin", "debug": "no"})", "fail d JsonException: \"debug\" is not a boolean."},
    };
    std::string input;
    for (const auto& [job, answer] : cases) input += R"({"job": )" + job + R"(, "out": "o"})" "\n";
    std::vector<std::string> answers = Lines(Serve(input).Out);
    ASSERT_EQ(answers.size(), std::size(cases));
    for (std::size_t i = 0; i < answers.size(); i++) EXPECT_EQ(answers[i], cases[i].second) << cases[i].first;
    // Only the two jobs that translated wrote their module and report.
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path / "o")) {
        written.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"c.res.json", "c.spv", "f.res.json", "f.spv"}));
    SpvTest::SpirvTools tools;
    // The "ok" answers alone do not show that the files are usable, so spirv-val must accept both
    // modules.
    for (const char* module : {"c.spv", "f.spv"}) {
        std::ifstream in(Folder.Path / "o" / module, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string messages;
        EXPECT_TRUE(tools.Validate(bytes, messages)) << module << ": " << messages;
    }
}

TEST_F(Shadecast, StackTextComesFirstAndOnlyForFailuresCaughtPerJob) {
    const std::string stackHead = "Stack where the failure was raised:\n  #0 ";
    // The first failure happens inside its job and gets a stack text, the second while its key is
    // read and gets none. One run thus shows both sides of the rule.
    RunResult batch = Batch(R"([{"key": "a", "code": "missing"}, {"key": 5}])", {"ZNSH_STACK=1"});
    EXPECT_EQ(batch.ExitCode, 1);
    ASSERT_TRUE(batch.Err.starts_with(stackHead)) << batch.Err;
    // The leading newline requires the failure line to start on a line of its own after the last
    // frame.
    std::string failureLine = "\n【红】a：IOException: Cannot open \"missing\": No such file or directory\n";
    std::size_t line = batch.Err.find(failureLine);
    ASSERT_NE(line, std::string::npos) << batch.Err;
    // The key that is not a string is caught outside the job: no stack for it.
    EXPECT_EQ(batch.Err.substr(line + failureLine.size()), "【红】：JsonException: \"key\" is not a string.\n");

    // An empty value still turns the stack text on: it is enough that the variable is set. The
    // unreadable first line gets no stack, the job without "code" does.
    RunResult served = Serve("nope\n{\"job\": {\"key\": \"k\"}, \"out\": \"o\"}\n", {"ZNSH_STACK="});
    // Stack texts go to standard error, so a client reading standard output sees nothing but the
    // answers.
    EXPECT_EQ(Lines(served.Out), (std::vector<std::string>{
                                     "fail ? JsonException: parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'no'",
                                     "fail k JsonException: The job has no \"code\" member.",
                                 }));
    EXPECT_TRUE(served.Err.starts_with(stackHead)) << served.Err;
    // The frames themselves may name the stack capture (when it is not inlined), so only the
    // heading is counted.
    EXPECT_EQ(served.Err.find("Stack where", 1), std::string::npos) << "one stack text only";
    EXPECT_TRUE(served.Err.ends_with("\n"));

    // Without the setting, the same failure gives its one line and nothing else.
    EXPECT_EQ(Batch(R"([{"key": "a", "code": "missing"}])").Err,
              "【红】a：IOException: Cannot open \"missing\": No such file or directory\n");
}

// A serve request for the compute job `key` whose "code" is the JSON text `code`.
std::string ComputeRequest(const std::string& key, const std::string& code) {
    return R"({"job": {"key": ")" + key + R"(", "code": )" + code + R"(, "stage": "cs"}, "out": "o"})";
}

// Whether `answer` answers the job `key`, whatever the translation's outcome.
bool AnswersKey(const std::string& answer, const std::string& key) {
    // The space after the key keeps one key from matching a longer one: an answer that starts with
    // "fail d62 " is not taken for key "d".
    return answer == "ok " + key || answer.starts_with("fail " + key + " ");
}

TEST_F(Shadecast, HostileRequestsFailAloneAndTheSessionGoesOn) {
    // Opening a FIFO to read normally blocks until something opens it for writing, and nothing
    // here does, so a plain open would hang the session.
    ASSERT_EQ(mkfifo((Folder.Path / "fifo").c_str(), 0600), 0);
    // Output files that are no regular files: a FIFO nobody reads, a link to a device. The job
    // itself (a control word, then EXIT) translates.
    std::string computeExit(8, '\0');
    for (int b = 0; b < 8; b++) computeExit.push_back(static_cast<char>(Kovrin::Graphics::Shader::Testing::Exit() >> (8 * b)));
    Folder.Write("compute-exit.bin", computeExit);
    std::filesystem::create_directories(Folder.Path / "o");
    // Opening a FIFO for writing without blocking fails when nobody reads it, with the "No such
    // device or address" that the "ff" case expects.
    ASSERT_EQ(mkfifo((Folder.Path / "o/ff.spv").c_str(), 0600), 0);
    // /dev/null takes every byte and keeps none, so writing through this link would look like
    // success with no module stored.
    std::filesystem::create_symlink("/dev/null", Folder.Path / "o/dn.spv");
    {
        // A sparse file just over the limit on code files.
        Folder.Write("huge.bin", "");
        // The file grows to 67108865 bytes, one more than the 67108864 allowed, without that much
        // data being written.
        std::filesystem::resize_file(Folder.Path / "huge.bin", (64u << 20) + 1);
    }
    // The label is "?" because the nesting limit rejects the whole line before a key can be read
    // from it.
    const std::string tooDeep = "fail ? JsonException: The JSON text nests arrays and objects deeper than 64 levels.";
    // The request and its job are two levels; "tex" adds the rest.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto withTex = [](const std::string& key, const std::string& tex) {
        return R"({"job": {"key": ")" + key + R"(", "code": "code.bin", "stage": "cs", "tex": )" + tex + R"(}, "out": "o"})";
    };
    // 100,000 members in the job and as many in its "tex": read in one pass, looked up by index.
    std::string wide = R"({"job": {"key": "wide", "code": "code.bin", "stage": "cs")";
    for (int i = 0; i < 100000; i++) wide += ", \"m" + std::to_string(i) + "\": " + std::to_string(i);
    wide += R"(, "tex": {)";
    // The keys are the numbers 0 to 99999 as strings. Only the first has no comma before it, since
    // nothing precedes it in "tex".
    for (int i = 0; i < 100000; i++) wide += (i ? ", \"" : "\"") + std::to_string(i) + "\": \"2d\"";
    wide += R"(}}, "out": "o"})";

    struct Case {
        std::string Request;
        std::string Answer;  // exact, or only the key when the job itself may run
        bool JobRuns = false;
    };
    // Limits are tried at their edge: 2 levels plus 62 make the allowed 64, while 63 make 65, and
    // 8388609 spaces are one byte over the line limit. A path cut at its NUL would open the
    // existing code.bin, so it must be refused. The columns count from 1: nine characters come
    // before the bad byte at column 10, and those nine plus 1048576 letters put the missing quote
    // at column 1048586.
    const Case cases[] = {
        {withTex("d", nested(48000)), tooDeep},
        {withTex("d62", nested(62)), "d62", true},
        {withTex("d63", nested(63)), tooDeep},
        {ComputeRequest("f", R"("fifo")"), R"(fail f IOException: Cannot read "fifo": it is not a regular file)"},
        {ComputeRequest("z", R"("/dev/zero")"), R"(fail z IOException: Cannot read "/dev/zero": it is not a regular file)"},
        {ComputeRequest("s", R"(".")"), R"(fail s IOException: Cannot read ".": it is not a regular file)"},
        {ComputeRequest("h", R"("huge.bin")"), R"(fail h IOException: Cannot read "huge.bin": it is larger than 67108864 bytes)"},
        {ComputeRequest("n", R"("code.bin\u0000.txt")"), R"(fail n ArgumentException: The path "code.bin\0.txt" holds a NUL character.)"},
        {R"({"job": {"key": "o", "code": "code.bin"}, "out": "o\u0000p"})",
         R"(fail o ArgumentException: The path "o\0p" holds a NUL character.)"},
        // Control characters of a path are escaped; the answer stays one line.
        {ComputeRequest("r", R"("a\rb\u0085\u0001\u007f\t")"),
         R"(fail r IOException: Cannot open "a\rb\u0085\u0001\u007F\t": No such file or directory)"},
        // A byte that is not UTF-8 is replaced.
        {"{\"job\": \"\xff\"}",
         "fail ? JsonException: parse error at line 1, column 10: syntax error while parsing value - invalid string: "
         "ill-formed UTF-8 byte; last read: '\"\xEF\xBF\xBD'"},
        // A long unreadable token is quoted by its end only.
        {"{\"job\": \"" + std::string(1 << 20, 'a'),
         "fail ? JsonException: parse error at line 1, column 1048586: syntax error while parsing value - invalid string: "
         "missing closing quote; last read: '..." + std::string(40, 'a') + "'"},
        {wide, "wide", true},
        {ComputeRequest("ff", R"("compute-exit.bin")"), R"(fail ff IOException: Cannot create "o/ff.spv": No such device or address)"},
        {ComputeRequest("dn", R"("compute-exit.bin")"), R"(fail dn IOException: Cannot write "o/dn.spv": it is not a regular file)"},
        {std::string((8u << 20) + 1, ' '), "fail ? JsonException: The request line is longer than 8388608 bytes."},
    };
    ChildProcess child(kShadecast, {"--serve"}, InFolder());
    for (const Case& c : cases) {
        // Some requests are megabytes long, so failure messages quote only their first 120
        // characters.
        std::string shown = c.Request.substr(0, 120);
        child.Write(c.Request + "\n");
        std::optional<std::string> answer = child.ReadLine();
        ASSERT_TRUE(answer) << "no answer to " << shown;
        if (c.JobRuns) {
            EXPECT_TRUE(AnswersKey(*answer, c.Answer)) << shown << "\n  gave: " << *answer;
        } else {
            EXPECT_EQ(*answer, c.Answer) << shown;
        }
        // The session goes on: the next request is answered.
        child.Write(ComputeRequest("next", R"("code.bin")") + "\n");
        // The matching key also shows that the stream is still in step: a second answer to the
        // request before, or a leftover piece of an overlong line taken as a request, would be
        // read here instead.
        std::optional<std::string> next = child.ReadLine();
        ASSERT_TRUE(next) << "no answer after " << shown;
        EXPECT_TRUE(AnswersKey(*next, "next")) << *next;
    }
    // Failed requests do not change the status of a session: it ends with 0 when the input ends.
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(child.Out(), "");
    EXPECT_EQ(child.Err(), "");
}

TEST_F(Shadecast, BatchJobsNamingHostileFilesFailAlone) {
    ASSERT_EQ(mkfifo((Folder.Path / "fifo").c_str(), 0600), 0);
    RunResult r = Batch(R"([{"key": "f", "code": "fifo"}, {"key": "z", "code": "/dev/zero"}, {"key": "r", "code": "a\rb"},
                            {"key": "n", "code": "a\u0000b"}])");
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "翻译 0 成功，4 失败\n");
    EXPECT_EQ(Lines(r.Err), (std::vector<std::string>{
                                R"(【红】f：IOException: Cannot read "fifo": it is not a regular file)",
                                R"(【红】z：IOException: Cannot read "/dev/zero": it is not a regular file)",
                                R"(【红】r：IOException: Cannot open "a\rb": No such file or directory)",
                                R"(【红】n：ArgumentException: The path "a\0b" holds a NUL character.)",
                            }));

    // The jobs file is one JSON text: nesting beyond the limit stops the batch in order.
    RunResult deep = Batch(R"([{"key": "d", "code": "code.bin", "tex": )" + std::string(48000, '[') +
                           std::string(48000, ']') + "}]");
    // In serve mode such nesting costs one request, but here no job can be read at all, so the
    // status is 2 rather than 1.
    EXPECT_EQ(deep.ExitCode, 2);
    EXPECT_EQ(deep.Out, "");
    EXPECT_EQ(deep.Err,
              "shadecast: cannot read the jobs file: JsonException: The JSON text nests arrays and objects deeper than 64 levels.\n");
}

TEST_F(Shadecast, OutputThatCannotBeWrittenEndsTheProgramWithStatus3) {
    // /dev/full is a Linux device on which every write fails for lack of space, so the skip covers
    // systems that have none.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ChildOptions full = InFolder();
    full.OutputFile = "/dev/full";
    const std::string noSpace = "shadecast: cannot write to standard output: No space left on device\n";
    // The Serve and Batch helpers build their own options, so runs with redirected output call
    // RunProgram directly.
    RunResult served = RunProgram(kShadecast, {"--serve"}, ComputeRequest("a", R"("code.bin")") + "\n", full);
    EXPECT_EQ(served.ExitCode, 3);
    EXPECT_EQ(served.Err, noSpace);

    Folder.Write("jobs.json", "[]");
    // With no jobs, the count line is all there is to print, so its failed write alone must turn a
    // successful batch into status 3.
    RunResult batch = RunProgram(kShadecast, {"jobs.json", "out"}, "", full);
    EXPECT_EQ(batch.ExitCode, 3);
    EXPECT_EQ(batch.Err, noSpace);

    // A reader that went away: the serve loop stops at the first answer it cannot deliver.
    ChildProcess child(kShadecast, {"--serve"}, InFolder());
    // Writing to a pipe that has no reader raises SIGPIPE, which by default kills the process. The
    // child must get the write error instead, or it could neither print its message nor exit with
    // 3.
    child.CloseOutput();
    child.Write(ComputeRequest("a", R"("code.bin")") + "\n");
    EXPECT_EQ(child.Finish(), 3);
    EXPECT_EQ(child.Err(), "shadecast: cannot write to standard output: Broken pipe\n");
}

}  // namespace
}  // namespace TvshXlateTests
