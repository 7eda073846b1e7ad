#include "launcher/src/video_codec.h"

#include <filesystem>

#include "launcher/src/prepare_files.h"

namespace fs = std::filesystem;

bool h264_enabled(const std::string& home) {
    std::error_code ec;
    return !fs::exists(fs::symlink_status(home + "/openh264/disabled", ec));
}

void h264_set_enabled(const std::string& home, bool on) {
    const std::string dir = home + "/openh264";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (on)
        fs::remove(dir + "/disabled", ec);
    else
        write_text(dir + "/disabled", "turned off by the player\n");

    const std::string codec = dir + "/" + kCodecLibrary;
    for (fs::directory_iterator it(home + "/games", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string game = it->path().string();
        if (build_program(game).empty())
            continue;
        std::error_code rec;
        if (!on)
            fs::remove(game + "/" + kCodecLibrary, rec);
        else if (is_regular_file(codec))
            copy_file_safely(codec, game + "/" + kCodecLibrary);
    }
}
