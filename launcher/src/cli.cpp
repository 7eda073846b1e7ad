/*
 * Cuts delimited text into pieces and reports messages to whoever started the launcher, in an SDL
 * message box too when standard error is no terminal.
 */
#include "launcher/src/cli.h"

#include <SDL3/SDL_messagebox.h>
#include <cstdio>
#include <unistd.h>

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type at = text.find(sep, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        // After a trailing separator, start equals the text's size, where substr still gives an
        // empty last piece: "a;" gives "a" and "".
        start = at + 1;
    }
}

void tell_player(const std::string& title, const std::string& message) {
    std::fprintf(stderr, "launcher: %s\n", message.c_str());
    if (!isatty(2))
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

int not_available(const std::string& action) {
    std::fprintf(stderr, "launcher: %s is not available in this build\n", action.c_str());
    return 1;
}
