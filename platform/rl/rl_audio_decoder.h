// Audio file decoding for the raylib-shaped audio layer: any supported file
// read as interleaved signed 16-bit frames, with sample-exact seeking.
// OGG Vorbis goes through libvorbisfile (libsndfile's Vorbis seek lands on the
// wrong sample now and then); WAV, FLAC, MP3 and Opus go through libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rl {

struct AudioDecoder {
    void* vorbis = nullptr;  // OggVorbis_File* when the file is Vorbis
    void* sndfile = nullptr;  // SNDFILE* otherwise
    int fileChannels = 0;     // channels in the file
    int channels = 0;         // channels delivered: 1 or 2 (extra channels are dropped)
    int sampleRate = 0;
    std::uint64_t frameCount = 0;  // counted by decoding where the header may be wrong (MP3)
    std::vector<std::int16_t> scratch;  // file-channel frames before dropping extra channels
};

// Opens a file for decoding; false with a message when it is missing or not audio.
bool openAudioDecoder(AudioDecoder& decoder, const std::string& path, std::string& error);
// Releases the file; safe on a decoder that never opened.
void closeAudioDecoder(AudioDecoder& decoder);
// Reads up to maxFrames frames of `channels` samples into out; returns frames read, 0 at the end.
std::uint64_t readAudioFrames(AudioDecoder& decoder, std::int16_t* out, std::uint64_t maxFrames);
// Moves to a frame (clamped to the length); false when the decoder cannot seek there.
bool seekAudioFrame(AudioDecoder& decoder, std::uint64_t frame);

}  // namespace rl
