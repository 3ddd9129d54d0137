// Cost of one fitText call on long texts, as a chart title, a peer's chart or
// a server's message can bring them: each text cut to a 400 px song-list box
// at size 18, and the 32,000-byte one also to a 1,800 px status line. Prints
// the slowest of 20 calls of each after a first one that loads the glyphs, in
// milliseconds, and how many measurements a call made. Measuring needs the
// font, not a window.
//
//   fit_text_bench
#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "platform/rl/raylib.h"
#include "ui/ui_kit.h"

namespace {

using kestrove::bench::nowMs;

std::string textOf(size_t bytes, const std::string& piece) {
    std::string text;
    while (text.size() < bytes) text += piece;
    text.resize(bytes);
    return text;
}

void printFigure(const char* label, const std::string& text, float width) {
    int measurements = 0;
    const auto measure = [&](const std::string& line) {
        ++measurements;
        return MeasureText(line.c_str(), 18);
    };
    // The first call also loads the glyphs the text uses; frames after it do not.
    std::string fitted = kestrove::fitText(text, 18, width, measure);
    double slowest = 0;
    for (int call = 0; call < 20; ++call) {
        measurements = 0;
        const double start = nowMs();
        fitted = kestrove::fitText(text, 18, width, measure);
        slowest = std::max(slowest, nowMs() - start);
    }
    std::printf("fitText %zu bytes%s: %.3f ms (%d measurements, %zu bytes kept)\n", text.size(), label, slowest,
                measurements, fitted.size());
}

}  // namespace

int main() {
    const std::string ascii = "A Very Long Song Title (Extended Mix) ";
    const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x9b\xb2 ";
    for (size_t bytes : {5000u, 20000u, 32000u, 65536u, 1u << 20}) printFigure("", textOf(bytes, ascii), 400);
    printFigure(", Japanese", textOf(32000, japanese), 400);
    printFigure(", status line", textOf(32000, ascii), 1800);
    return 0;
}
