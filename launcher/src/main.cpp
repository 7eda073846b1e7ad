#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "launcher: not ready yet\n");
    return 1;
}
