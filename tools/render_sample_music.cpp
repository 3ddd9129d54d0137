// Renders the music of a StepMania chart file from its own notes and timing:
// render_sample_music <chart file> <output .wav>. The build runs it for the
// sample song.
#include <cstdio>
#include <string>

#include "app/sample_song.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_sample_music <chart file> <output .wav>\n");
        return 2;
    }
    std::string error;
    if (!kestrove::writeChartMusic(argv[1], argv[2], error)) {
        std::fprintf(stderr, "render_sample_music: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
