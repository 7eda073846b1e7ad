// Where the launcher keeps its data.
//
// The data folder of a run is chosen by launcher_home (library.h) from --home/--data-dir,
// FW_LAUNCHER_HOME, the folder named in library-location, and finally default_launcher_home here:
// "Fernwick-data" beside the launcher when it runs from an extracted package (a `prep` folder
// beside it) and that place is usable, else the per-user folder of earlier versions, with a note
// that says why. The default is decided on first use and kept for the run; main thread only.
#pragma once

#include <string>

inline constexpr const char kDataFolder[] = "Fernwick-data";

// The per-user data folder of earlier versions: APPDATA/Fernwick, USERPROFILE/AppData/Roaming/
// Fernwick, XDG_DATA_HOME/fernwick, else HOME (or ".") + "/.local/share/fernwick"; made absolute
// against the working folder, like every data folder the launcher uses.
std::string legacy_launcher_home();
// The data folder an outside launcher would hand over; always empty here.
std::string hearthdeck_data_dir();
// Whether an outside launcher started this one; always false here.
bool under_hearthdeck();
// The package data folder beside the launcher when it runs from an extracted package, else empty.
std::string beside_package_dir();
// hearthdeck_data_dir when not empty, else beside_package_dir.
std::string portable_data_dir();
// The default data folder of this run.
std::string default_launcher_home();
// Why the default data folder is not the package folder; empty when there is nothing to explain.
std::string base_note();
// Replaces the default data folder (made absolute) for the rest of the run; the note stays.
void set_base_home(const std::string& folder);
// default_launcher_home + "/library-location".
std::string library_location_file();
// Makes base/tmp and base/cache and points TMPDIR, TEMP, TMP and XDG_CACHE_HOME at them (absolute
// paths), for the launcher and every child it starts. An empty base does nothing. Main thread, before any thread
// or child exists (see env.h).
void contain_temp_files(const std::string& base);
