// Moving a library out of the older per-user data folder, and adopting saves left behind.
//
// Earlier versions kept the library in the per-user folder (legacy_launcher_home). A launcher
// that runs from an extracted package keeps its data beside itself (portable_data_dir). At
// start-up, when no data folder was forced, plan_migration says whether the old library should
// move there; the window asks the player, or --library-choice answers; keep_library_here records
// the choice to stay, and migrate_library carries everything over with the library move.
#pragma once

#include <string>
#include <vector>

#include "launcher/src/library_move.h"

// A plan to move the older per-user library. Copied by value.
struct Migration {
    bool needed = false;     // a migration is due
    bool same_drive = false; // the old folder and the new place's nearest existing folder share a device
    bool busy = false;       // a running process works from the old folder
    bool stay = false;       // the player chose earlier to keep the library in the old folder
    std::string from;        // the old per-user data folder
    std::string to;          // the package data folder the data moves to
    std::string library;     // where the library really is: `from`, or the folder its library-location names

    // Only then is the player asked; otherwise a due migration runs without a question.
    bool ask() const { return needed && !busy && library == from; }
};

Migration plan_migration();

// Records in the old folder's library-choice that the library stays there. False with the reason
// in `err`.
bool keep_library_here(const Migration& plan, std::string& err);

// Carries the plan out into `picked` (empty, or the package data folder: beside the launcher),
// with the Desktop copy of the saves first, and sets mv.finished last. Changes the default data
// folder (set_base_home) on its own thread; the watcher reads it only after `finished`.
void migrate_library(const Migration& plan, const std::string& picked, LibraryMove& mv);

// Start-up, before plan_migration, when the launcher runs from an extracted package: finishes or
// takes back a migration that was cut off (its record is in the older per-user folder), with
// that folder as the default data folder meanwhile. Empty when there was nothing to do, else a
// sentence for the player that says where the library is.
std::string finish_cut_off_migration();

// The folder that the data folder `data`'s library-location names when it is another existing
// folder (the library is kept there); empty otherwise.
std::string library_kept_elsewhere(const std::string& data);

// The last steps of a migration once the whole old folder `from` has moved into the data folder
// `to`: when `from`'s library-location names another existing folder (the library was kept
// there), `to`'s names it too; then the old folder is tidied. `where` receives the library's
// place. False with the reason in `err` when the place could not be recorded; nothing is tidied
// then.
bool leave_old_place(const std::string& from, const std::string& to, std::string& where, std::string& err);

// Removes what the launcher kept in the old folder (tmp, cache, import, library-location,
// library-choice), then the folder itself when it is empty.
void tidy_old_place(const std::string& from);

// The first existing folder of `p` and its parents: `p`, a parent, the root, or empty.
std::string existing_ancestor(const std::string& p);

// Copies each game's profile and gx9.ini from the package data folder of an earlier installation
// into `library` where the library has none of its own yet, when the library is the data folder an
// outside launcher handed over; the old folder is only read. One line per game that received
// something ("ID: profile, gx9.ini"); failures are collected in `problem` ("ID/ITEM: reason", "; "
// between them). Nothing happens when no outside launcher handed over a folder.
std::vector<std::string> adopt_old_saves(const std::string& library, std::string& problem);
// The same with the handed-over folder `data` and the old folder `old` named.
std::vector<std::string> adopt_old_saves_from(const std::string& data, const std::string& old, const std::string& library,
                                              std::string& problem);
// Adopts one item: copied under a ".adopting" name, verified, then renamed into place, unless the
// destination already holds something. False when nothing was adopted (`err` says why when it failed).
bool adopt_item(const std::string& src, const std::string& dst, std::string& err);
