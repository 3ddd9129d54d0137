/*
 * Decodes an audio file into interleaved 16-bit frames of one or two channels, through
 * libvorbisfile or libsndfile. openAudioDecoder picks the library from the file's content and on
 * success leaves one of the two handles set; reading, seeking and closing branch on which it is. A
 * read fills the scratch buffer in the file's own channel count, and readAudioFrames then copies
 * out the channels it keeps. Reads go on from where the last read or seek stopped, so the order of
 * calls matters.
 */
#include "platform/rl/rl_audio_decoder.h"

#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace rl {

namespace {

// An Ogg page can hold something other than Vorbis, so a match is just a reason to try openVorbis
// first. A file that can't be opened or is shorter than four bytes is no match.
bool startsWithOggPage(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char magic[4] = {};
    const bool ok = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, "OggS", 4) == 0;
    std::fclose(file);
    return ok;
}

// Writes to the decoder only after its checks have passed, so on failure openSndfile starts with
// an untouched one. On success the decoder owns vf until closeAudioDecoder.
bool openVorbis(AudioDecoder& decoder, const std::string& path) {
    auto* vf = new OggVorbis_File{};
    if (ov_fopen(path.c_str(), vf) != 0) {
        delete vf;
        return false;
    }
    const vorbis_info* info = ov_info(vf, -1);
    const ogg_int64_t total = ov_pcm_total(vf, -1);
    if (!info || info->channels <= 0 || info->rate <= 0 || total < 0) {
        ov_clear(vf);
        delete vf;
        return false;
    }
    decoder.vorbis = vf;
    decoder.fileChannels = info->channels;
    decoder.sampleRate = static_cast<int>(info->rate);
    decoder.frameCount = static_cast<std::uint64_t>(total);
    return true;
}

// MP3 headers (and some damaged files) announce more frames than they hold,
// so the length is what actually decodes.
std::uint64_t countDecodedFrames(SNDFILE* file, int channels) {
    std::vector<short> block(static_cast<std::size_t>(4096) * channels);
    std::uint64_t frames = 0;
    for (;;) {
        const sf_count_t got = sf_readf_short(file, block.data(), 4096);
        if (got <= 0) break;
        frames += static_cast<std::uint64_t>(got);
    }
    // Counting used up the file, so it goes back to frame 0 for the first real read.
    sf_seek(file, 0, SEEK_SET);
    return frames;
}

bool openSndfile(AudioDecoder& decoder, const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = std::string("cannot decode audio file: ") + sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        error = "audio file has no channels or sample rate";
        return false;
    }
    // Float sources are scaled into the 16-bit range rather than clipped.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    decoder.sndfile = file;
    decoder.fileChannels = info.channels;
    decoder.sampleRate = info.samplerate;
    // MPEG files are counted even when the header gives a length, as is any format reporting 0 or
    // fewer frames; this costs a full decode at open.
    const bool headerMayLie = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG || info.frames <= 0;
    decoder.frameCount = headerMayLie ? countDecodedFrames(file, info.channels)
                                      : static_cast<std::uint64_t>(info.frames);
    return true;
}

// Reads file-channel frames into the scratch buffer.
std::uint64_t readRaw(AudioDecoder& decoder, std::uint64_t maxFrames) {
    const std::size_t want = static_cast<std::size_t>(maxFrames) * decoder.fileChannels;
    // The scratch buffer only grows while a file is open, so a steady read size allocates once.
    if (decoder.scratch.size() < want) decoder.scratch.resize(want);
    std::int16_t* out = decoder.scratch.data();
    if (decoder.sndfile) {
        const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(decoder.sndfile), out,
                                              static_cast<sf_count_t>(maxFrames));
        return got > 0 ? static_cast<std::uint64_t>(got) : 0;
    }
    auto* vf = static_cast<OggVorbis_File*>(decoder.vorbis);
    const std::size_t frameBytes = static_cast<std::size_t>(decoder.fileChannels) * 2;
    std::size_t filled = 0;  // bytes
    const std::size_t wantBytes = want * 2;
    while (filled < wantBytes) {
        int section = 0;
        // ov_read takes its length as an int, so one request is capped at 1 MiB. It may return
        // less than asked, hence the loop.
        const std::size_t room = std::min<std::size_t>(wantBytes - filled, 1 << 20);
        const long got = ov_read(vf, reinterpret_cast<char*>(out) + filled, static_cast<int>(room), 0, 2, 1, &section);
        if (got == OV_HOLE) continue;  // a gap in the stream; the next read goes on after it
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled / frameBytes;
}

}  // namespace

bool openAudioDecoder(AudioDecoder& decoder, const std::string& path, std::string& error) {
    closeAudioDecoder(decoder);
    // An Ogg file that openVorbis turns down, such as Opus, falls through to libsndfile.
    const bool opened = (startsWithOggPage(path) && openVorbis(decoder, path)) || openSndfile(decoder, path, error);
    if (!opened) return false;
    decoder.channels = std::min(decoder.fileChannels, 2);
    error.clear();
    return true;
}

void closeAudioDecoder(AudioDecoder& decoder) {
    if (decoder.vorbis) {
        auto* vf = static_cast<OggVorbis_File*>(decoder.vorbis);
        ov_clear(vf);
        delete vf;
    }
    if (decoder.sndfile) sf_close(static_cast<SNDFILE*>(decoder.sndfile));
    // Nulls both handles, so a second close finds nothing to free.
    decoder = AudioDecoder{};
}

std::uint64_t readAudioFrames(AudioDecoder& decoder, std::int16_t* out, std::uint64_t maxFrames) {
    if ((!decoder.vorbis && !decoder.sndfile) || maxFrames == 0) return 0;
    const std::uint64_t got = readRaw(decoder, maxFrames);
    const int in = decoder.fileChannels;
    const int keep = decoder.channels;
    const std::int16_t* src = decoder.scratch.data();
    // With 6 file channels and 2 kept, frame 3 goes from src[18] and src[19] to out[6] and out[7].
    // The caller's out must hold maxFrames * channels samples.
    for (std::uint64_t f = 0; f < got; ++f)
        for (int c = 0; c < keep; ++c) out[f * keep + c] = src[f * in + c];
    return got;
}

bool seekAudioFrame(AudioDecoder& decoder, std::uint64_t frame) {
    // A target past the end becomes frameCount, the end position, instead of a failure.
    frame = std::min(frame, decoder.frameCount);
    if (decoder.vorbis)
        return ov_pcm_seek(static_cast<OggVorbis_File*>(decoder.vorbis), static_cast<ogg_int64_t>(frame)) == 0;
    if (decoder.sndfile)
        return sf_seek(static_cast<SNDFILE*>(decoder.sndfile), static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    return false;
}

}  // namespace rl
