#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "shadecast: not ready yet\n");
    return 1;
}
