// The game executable. Starts the engine and plays; --headless runs without a window.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: gear_defence [--headless] [--frames N] [--seed N] [--save PATH]");
            return 0;
        }
    }
    return 0;
}
