/*
 * Answers translation requests that arrive one per line on a stream. `Run` reads a line with
 * `ReadLine`, has `Answer` turn it into one result line, and sends that with `WriteLineNow` before
 * it reads the next, so answers keep the order of requests. A failure inside a request becomes a
 * "fail" line and the loop goes on; a failed write ends it.
 */
#include "core/build/xlate/xlate/ServeProtocol.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "core/build/xlate/xlate/FileAccess.h"
#include "core/build/xlate/xlate/JobKey.h"
#include "core/build/xlate/xlate/TvshXlate.h"
#include "core/build/xlate/xlate/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace TvshXlate {

bool WriteLineNow(std::ostream& out, std::string_view text) {
    std::string line(text);
    line += '\n';
    // Cleared first, so that an error number left by an earlier call is not reported as the cause
    // of this failure.
    errno = 0;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
    if (out) return true;
    // Saved before the message is built, since later library calls may change errno.
    int error = errno;
    std::string message = "shadecast: cannot write to standard output";
    if (error != 0) message += std::string(": ") + std::strerror(error);
    message += "\n";
    std::cerr.write(message.data(), static_cast<std::streamsize>(message.size()));
    std::cerr.flush();
    return false;
}

namespace ServeProtocol {

namespace {

// Reads one line of `in` into `line` without its line feed, keeping at most `limit` bytes of it and
// dropping the rest; `cut` tells whether bytes were dropped. Gives back false at the end of input.
bool ReadLine(std::istream& in, std::string& line, std::size_t limit, bool& cut) {
    using Traits = std::istream::traits_type;
    line.clear();
    cut = false;
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        Traits::int_type c = buffer->sbumpc();
        if (Traits::eq_int_type(c, Traits::eof())) {
            // Reading from the buffer directly bypasses the stream's own state, so the end of
            // input is recorded by hand.
            in.setstate(std::ios::eofbit);
            // A last line without a line feed still counts as a line; false comes back when
            // nothing was read before the end.
            return any;
        }
        any = true;
        if (c == '\n') return true;
        // With a limit of 4, the line "abcdef" leaves "abcd" and sets `cut`; the rest is still
        // consumed, so the next call starts at the next line.
        if (line.size() < limit) {
            line += Traits::to_char_type(c);
        } else {
            cut = true;
        }
    }
}

}  // namespace

using Kovrin::Graphics::Shader::ErrorText;
using Kovrin::Graphics::Shader::JsonException;

std::optional<std::string> Answer(std::string_view line, const FolderMaker& makeFolder) {
    if (line.empty()) return std::nullopt;
    std::string key = "?";
    std::optional<std::string> result;
    try {
        Json request = ParseJson(line);
        if (!request.is_object()) throw JsonException("The request is not a JSON object.");
        const Json* job = FindMember(request, "job");
        if (!job) throw JsonException("The request has no \"job\" member.");
        if (!job->is_object()) throw JsonException("The request's \"job\" is not a JSON object.");
        std::optional<std::string> out = ReadString(request, "out");
        std::optional<std::string> jobKey = ReadKey(*job);
        if (!jobKey) {
            // A job without a key is allowed: its answer has nothing where KEY would stand.
            key.clear();
        } else if (IsUsableKey(*jobKey)) {
            key = *jobKey;
        }
        // Checked after the key has been read, so that this failure can name its job.
        if (!out) throw JsonException("The request has no \"out\" member.");
        std::filesystem::path folder = Utf8Path(*out);
        makeFolder(folder);
        // An unusable key is refused inside Translate, which gives the error text for "fail ?".
        result = Translate(*job, folder);
    } catch (...) {
        result = ErrorText(std::current_exception());
    }
    if (!result) return "ok " + key;
    return "fail " + key + " " + OneLineText(*result);
}

int Run(std::istream& in, std::ostream& out) {
    std::string line;
    bool cut = false;
    while (ReadLine(in, line, kMaxRequestLine, cut)) {
        std::optional<std::string> answer;
        // The limit counts a carriage return too: 8388608 bytes of JSON followed by CR LF are one
        // byte too long.
        if (cut) {
            answer = "fail ? JsonException: The request line is longer than " + std::to_string(kMaxRequestLine) + " bytes.";
        } else {
            // A line may end with CR LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // A line that held just a carriage return is empty by now and gets no answer.
            answer = Answer(line, CreateFolders);
        }
        if (answer && !WriteLineNow(out, *answer)) return kOutputFailedStatus;
    }
    return 0;
}

}  // namespace ServeProtocol
}  // namespace TvshXlate
