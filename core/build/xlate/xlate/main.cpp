/*
 * Passes the arguments after the program's name to `Main` and returns its status.
 */
#include "core/build/xlate/xlate/TvshXlate.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // With argc 0 there is no name to skip.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return TvshXlate::Main(args);
}
