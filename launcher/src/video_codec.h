// The on/off switch of the video codec the built games play their videos with. The codec is kept
// once in <data folder>/openh264 and copied next to every built game while it is on.
#pragma once

#include <string>

// False exactly when <home>/openh264/disabled exists (of any kind).
bool h264_enabled(const std::string& home);
// Switches the codec and updates every built game in <home>/games: on removes the marker and
// copies an already fetched codec next to each game program, off writes the marker and removes
// each game's copy. Every game is tried; true when the switch is made and every game follows it.
// Otherwise false, with one sentence in `err` (when given) naming what failed first.
bool h264_set_enabled(const std::string& home, bool on, std::string* err = nullptr);
// The codec library's file name.
inline constexpr const char kCodecLibrary[] = "openh264.dll";
