// Small chart files for the library tests, written into a TempDir.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrove {

inline std::filesystem::path writeTestFile(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

// A StepMania song with one dance-single chart per difficulty name given,
// each with its own notes so each has its own id.
inline std::string smSong(const std::string& title, std::initializer_list<const char*> difficulties) {
    std::string text = "#TITLE:" + title + ";\n#ARTIST:Band;\n#MUSIC:song.ogg;\n#OFFSET:0;\n#BPMS:0=120;\n";
    int meter = 1;
    for (const char* difficulty : difficulties) {
        text += "#NOTES:\n     dance-single:\n     :\n     " + std::string(difficulty) + ":\n     " +
                std::to_string(meter) + ":\n     0,0,0,0,0:\n";
        // The meter picks which lane the notes land in, so charts differ.
        std::string row = "0000";
        row[static_cast<size_t>(meter % 4)] = '1';
        text += row + "\n0000\n" + row + "\n0000\n,\n" + row + "\n0000\n0000\n0000\n;\n";
        ++meter;
    }
    return text;
}

// A one-difficulty osu!mania map; `keys` other than 4 is refused by the reader.
inline std::string osuMap(const std::string& title, const std::string& version, int keys = 4, int noteTime = 1000) {
    return "osu file format v14\n\n[General]\nAudioFilename: audio.mp3\nMode: 3\n\n[Metadata]\nTitle:" + title +
           "\nArtist:Band\nVersion:" + version + "\n\n[Difficulty]\nCircleSize:" + std::to_string(keys) +
           "\nOverallDifficulty:7\n\n[TimingPoints]\n0,500,4,1,0,100,1,0\n\n[HitObjects]\n64,192," +
           std::to_string(noteTime) + ",1,0,0:0:0:0:\n192,192," + std::to_string(noteTime + 500) + ",1,0,0:0:0:0:\n";
}

}  // namespace kestrove
