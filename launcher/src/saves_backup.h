// The Desktop copy of the saves made before the library moves.
//
// Each game of the library that has saves (games/ID/profile) or settings (games/ID/gx9.ini) gets
// a folder named after the game inside a new, dated "Fernwick saves backup ..." folder on the
// player's Desktop, checked byte for byte against the library, with a README.txt that tells the
// player what it is and how to put a save back. It is an extra copy: the saves also move with the
// library.
#pragma once

#include <string>

// Copies the saves of `library` to a new folder on the Desktop; `moving_to` is named in the
// README. True when complete, with the folder in `dir` (empty when nothing had to be copied);
// false with the reason in `err` and `dir` empty. What a failed backup made stays on the Desktop.
bool backup_saves(const std::string& library, const std::string& moving_to, std::string& dir, std::string& err);

// The player's Desktop: FW_DESKTOP_DIR when set and not empty, else USERPROFILE/Desktop when it
// is a folder, else XDG_DESKTOP_DIR of user-dirs.dirs when it names a folder, else HOME/Desktop
// when it is a folder, else HOME ("." when HOME is unset or empty).
std::string desktop_dir();
