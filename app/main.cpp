// Program entry. The window, screens and main loop are not wired in yet; until
// they are, the program says so and exits.
#include <cstdio>

int main(int, char**) {
    std::puts("Kestrove: the game shell is not built yet; this placeholder opens no window.");
    return 0;
}
