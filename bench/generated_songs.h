// Chart files the benchmarks generate: one StepMania song of one
// dance-single chart, and folders of them.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrove::bench {

// One song file with one dance-single chart of 32 measures; the song number
// shapes the notes so every chart has its own id.
inline std::string generatedSongText(int song) {
    std::string text = "#TITLE:Generated Song " + std::to_string(song) + ";\n#ARTIST:Bench;\n#MUSIC:song.ogg;\n";
    text += "#OFFSET:-0.05;\n#BPMS:0=" + std::to_string(120 + song % 60) + ";\n";
    text += "#NOTES:\n     dance-single:\n     :\n     Hard:\n     " + std::to_string(1 + song % 15) +
            ":\n     0,0,0,0,0:\n";
    for (int measure = 0; measure < 32; ++measure) {
        for (int row = 0; row < 8; ++row) {
            std::string line = "0000";
            if (row % 2 == 0) line[static_cast<size_t>((song + measure + row) % 4)] = '1';
            text += line + "\n";
        }
        text += measure == 31 ? ";\n" : ",\n";
    }
    return text;
}

// Songs [first, first + count) as "Pack <n / 100>/Song <n>/song.sm" below
// the root, every tenth folder with a file that is no chart besides.
inline void writeGeneratedSongs(const std::filesystem::path& root, int count, int first = 0) {
    for (int song = first; song < first + count; ++song) {
        const std::filesystem::path folder =
            root / ("Pack " + std::to_string(song / 100)) / ("Song " + std::to_string(song));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "song.sm", std::ios::binary) << generatedSongText(song);
        if (song % 10 == 0) std::ofstream(folder / "notes.txt") << "not a chart";
    }
}

}  // namespace kestrove::bench
