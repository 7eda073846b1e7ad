/*
 * Keeps the codec switch as a marker file whose presence means off, and brings the built games in
 * line with it. Switching changes the marker first, then walks the games folder to copy or remove
 * the library in each build. Failures don't stop the walk; the first one is kept for the caller.
 */
#include "launcher/src/video_codec.h"

#include <filesystem>

#include "launcher/src/prepare_files.h"

namespace fs = std::filesystem;

bool h264_enabled(const std::string& home) {
    std::error_code ec;
    // symlink_status doesn't follow links, so even a dangling link counts as a marker.
    return !fs::exists(fs::symlink_status(home + "/openh264/disabled", ec));
}

bool h264_set_enabled(const std::string& home, bool on, std::string* err) {
    const std::string dir = home + "/openh264";
    const std::string marker = dir + "/disabled";
    std::string first;  // the first failure
    auto note = [&first](const std::string& text) {
        if (first.empty())
            first = text;
    };

    std::error_code ec;
    if (on) {
        if (!h264_enabled(home) && !fs::remove(marker, ec))
            note("the marker " + marker + " could not be removed: " + ec.message());
    } else if (h264_enabled(home)) {
        // A marker already there, of any kind, already means off.
        fs::create_directories(dir, ec);
        std::string why;
        if (!write_text(marker, "turned off by the player\n", &why))
            note("the marker " + marker + " could not be written: " + why);
    }

    const std::string codec = dir + "/" + kCodecLibrary;
    // ec belongs to the listing and ends the loop when set; failures inside one game use rec or
    // why, so the next game is still tried.
    for (fs::directory_iterator it(home + "/games", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string game = it->path().string();
        if (build_program(game).empty())
            continue;
        const std::string copy = game + "/" + kCodecLibrary;
        std::error_code rec;
        if (!on) {
            // remove returns false without an error when no copy was there, which is fine here.
            if (!fs::remove(copy, rec) && rec)
                note("the codec next to the game in " + game + " could not be removed: " + rec.message());
        } else if (is_regular_file(codec)) {
            std::string why;
            if (!copy_file_safely(codec, copy, &why))
                note("the codec could not be placed next to the game in " + game + ": " + why);
        }
    }
    // A games folder that doesn't exist just means there are no builds to update.
    if (ec && ec != std::errc::no_such_file_or_directory)
        note("the builds in " + home + "/games could not be listed: " + ec.message());

    // Reads the marker again to confirm that the disk now agrees with the request.
    if (first.empty() && h264_enabled(home) != on)
        note("the switch did not hold");
    if (!first.empty() && err)
        *err = first;
    return first.empty();
}
