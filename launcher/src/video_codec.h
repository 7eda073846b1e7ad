// The on/off switch of the video codec the built games play their videos with. The codec is kept
// once in <data folder>/openh264 and copied next to every built game while it is on.
#pragma once

#include <string>

// False exactly when <home>/openh264/disabled exists (of any kind).
bool h264_enabled(const std::string& home);
// Switches the codec and updates every built game in <home>/games: on copies an already fetched
// codec next to each game program, off writes the marker and removes each game's copy. Best
// effort; nothing is reported.
void h264_set_enabled(const std::string& home, bool on);
// The codec library's file name.
inline constexpr const char kCodecLibrary[] = "openh264.dll";
