// The command-line actions of game preparation: --prepare, --openh264 and --setup.
#pragma once

#include <string>
#include <vector>

#include <signal.h>

class Library;
struct Game;

// Ctrl-C, SIGTERM and SIGHUP while a long command-line action runs: its tools run in sessions of
// their own and would outlive a launcher that simply ended, so these signals are taken as a cancel
// of the job in hand instead. While the object lives they are blocked in the calling thread and in
// every thread started afterwards (the job's), and taken only by wait(); a signal the launcher
// inherited as ignored (nohup) stays ignored. Create it on the main thread before any job.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Sleeps up to `ms` milliseconds, returning early when one of the signals comes. True when
    // one has come, now or before.
    bool wait(int ms);
    bool caught() const { return caught_ != 0; }
    // When a signal came: ends the launcher by it, with the signal's default action, so that
    // whoever started the launcher sees how it was stopped. Otherwise returns.
    void end_if_caught();

private:
    sigset_t set_;
    sigset_t old_mask_;
    int caught_ = 0;
};

// --prepare GAME [--shaders] for a game whose copy is checked: runs the job, printing a
// "prepare: " line on standard error whenever the stage or its count changes, then the
// PrepareReport on standard output. Gives 0 when done, 2 when the shaders failed, else 1. A stop
// signal cancels the job (its tools' process groups are ended); once the job has ended and the
// report is printed, the launcher ends by that signal.
int act_prepare(Library& lib, Game& g, bool shaders_only);

// --openh264 on|off (`value` already checked): switches the codec for every build and prints
// the codec line; gives 0. When the switch could not be made (or a build could not follow it),
// prints a "launcher: " line on standard error instead and gives 1.
int act_openh264(Library& lib, const std::string& value);

// --setup GAME=FOLDER...: checks each copy fully, records it and prepares the game, printing
// weighted "progress" lines on standard output. Gives 0 when every pair is set up, 1 when
// saving or preparing failed, 2 on a usage error, 4 when a copy check failed. A stop signal
// cancels the check or the job in hand; once it has ended, the launcher ends by that signal.
int run_setup(Library& lib, const std::vector<std::string>& args);
