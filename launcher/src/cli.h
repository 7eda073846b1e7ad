// Small helpers of the command-line actions.
#pragma once

#include <string>
#include <vector>

// The pieces of `text` between `sep` characters, in order, empty pieces included ("" gives one
// empty piece; "a;b;" gives a, b and an empty piece).
std::vector<std::string> split(const std::string& text, char sep);

// Prints "launcher: MESSAGE" on standard error; when standard error is not a terminal, also
// shows the message in an error message box titled `title` (for a start without a console).
void tell_player(const std::string& title, const std::string& message);

// Prints "launcher: ACTION is not available in this build" on standard error and gives 1.
int not_available(const std::string& action);
