// Music streams: a decoder feeding a short OpenAL buffer queue that
// UpdateMusicStream refills. The played time is counted in file frames from the
// last seek, so pitch and seeks are reflected exactly.
#include <AL/al.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_audio_decoder.h"
#include "platform/rl/rl_audio_device.h"

namespace {

constexpr int kQueueBuffers = 4;
constexpr std::uint64_t kFramesPerBuffer = 8192;

// raylib's music context kinds, so ctxType reads as raylib's does.
constexpr int kContextWav = 0;
constexpr int kContextOgg = 1;

struct QueuedBuffer {
    ALuint name = 0;
    std::uint64_t startFrame = 0;  // file frame of the buffer's first sample
    std::uint64_t frames = 0;
};

struct MusicStream {
    rl::AudioDecoder decoder;
    rAudioBuffer audio;
    std::vector<ALuint> freeBuffers;
    std::deque<QueuedBuffer> queue;  // in play order
    std::uint64_t decodeFrame = 0;    // file frame the decoder reads next
    std::uint64_t playedFrame = 0;    // file frame after the last buffer taken off the queue
    bool playing = false;
    bool paused = false;
    bool decoderEnded = false;
    std::vector<std::int16_t> block;
};

MusicStream* streamOf(const Music& music) { return static_cast<MusicStream*>(music.ctxData); }

bool hasSource(const MusicStream* s) {
    return s && s->audio.source != 0 && s->audio.generation == rl::audioDeviceGeneration();
}

// Queues decoded buffers until the queue is full. A buffer ends at the end of
// the file; the next one starts again from the top only if the music loops at
// that moment, so every buffer knows which file frames it holds.
void refillQueue(MusicStream& s, bool looping) {
    const ALenum format = s.decoder.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const int channels = s.decoder.channels;
    s.block.resize(static_cast<std::size_t>(kFramesPerBuffer) * channels);
    while (!s.freeBuffers.empty()) {
        if (s.decoderEnded) {
            if (!looping || !rl::seekAudioFrame(s.decoder, 0)) return;
            s.decoderEnded = false;
            s.decodeFrame = 0;
        }
        std::uint64_t frames = 0;
        while (frames < kFramesPerBuffer) {
            const std::uint64_t got =
                rl::readAudioFrames(s.decoder, s.block.data() + frames * channels, kFramesPerBuffer - frames);
            if (got == 0) {
                s.decoderEnded = true;
                break;
            }
            frames += got;
        }
        if (frames == 0) {
            if (s.decodeFrame == 0) return;  // a file with nothing in it would spin forever
            continue;
        }
        const ALuint name = s.freeBuffers.back();
        s.freeBuffers.pop_back();
        alBufferData(name, format, s.block.data(), static_cast<ALsizei>(frames * channels * sizeof(std::int16_t)),
                     s.decoder.sampleRate);
        alSourceQueueBuffers(s.audio.source, 1, &name);
        s.queue.push_back(QueuedBuffer{name, s.decodeFrame, frames});
        s.decodeFrame += frames;
    }
}

// Empties the queue and fills it again from a file frame; the source is left stopped.
void restartFrom(MusicStream& s, std::uint64_t frame, bool looping) {
    frame = std::min(frame, s.decoder.frameCount);
    if (hasSource(&s)) {
        alSourceStop(s.audio.source);
        alSourcei(s.audio.source, AL_BUFFER, 0);
        for (const QueuedBuffer& b : s.queue) s.freeBuffers.push_back(b.name);
        s.queue.clear();
    }
    s.decoderEnded = false;
    if (!rl::seekAudioFrame(s.decoder, frame)) {
        frame = 0;
        rl::seekAudioFrame(s.decoder, 0);
    }
    s.decodeFrame = frame;
    s.playedFrame = frame;
    if (hasSource(&s)) refillQueue(s, looping);
}

ALint sourceState(const MusicStream& s) {
    ALint state = AL_STOPPED;
    alGetSourcei(s.audio.source, AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

Music LoadMusicStream(const char* fileName) {
    auto* s = new MusicStream{};
    std::string error;
    if (!fileName || !rl::openAudioDecoder(s->decoder, fileName, error) || s->decoder.frameCount == 0) {
        std::fprintf(stderr, "WARNING: FILE: [%s] Music file could not be opened: %s\n", fileName ? fileName : "",
                     error.empty() ? "no audio frames" : error.c_str());
        rl::closeAudioDecoder(s->decoder);
        delete s;
        return Music{};
    }
    Music music{};
    music.ctxData = s;
    music.ctxType = s->decoder.vorbis ? kContextOgg : kContextWav;
    music.looping = true;
    music.frameCount = static_cast<unsigned int>(s->decoder.frameCount);
    music.stream.sampleRate = static_cast<unsigned int>(s->decoder.sampleRate);
    music.stream.sampleSize = 16;
    music.stream.channels = static_cast<unsigned int>(s->decoder.channels);
    // Without a device the stream still knows its length; playing it does nothing.
    if (IsAudioDeviceReady()) {
        alGetError();
        std::array<ALuint, kQueueBuffers> names{};
        alGenSources(1, &s->audio.source);
        alGenBuffers(kQueueBuffers, names.data());
        if (alGetError() == AL_NO_ERROR) {
            s->audio.generation = rl::audioDeviceGeneration();
            s->freeBuffers.assign(names.begin(), names.end());
            music.stream.buffer = &s->audio;
        } else {
            std::fprintf(stderr, "WARNING: STREAM: Failed to create audio buffers\n");
            s->audio.source = 0;
        }
    }
    // The first fill never wraps: the caller may still switch looping off before playing.
    restartFrom(*s, 0, false);
    return music;
}

bool IsMusicValid(Music music) {
    return music.ctxData != nullptr && music.frameCount > 0 && music.stream.sampleRate > 0 &&
           music.stream.channels > 0;
}

void UnloadMusicStream(Music music) {
    MusicStream* s = streamOf(music);
    if (!s) return;
    if (hasSource(s)) {
        alSourceStop(s->audio.source);
        alSourcei(s->audio.source, AL_BUFFER, 0);
        for (const QueuedBuffer& b : s->queue) s->freeBuffers.push_back(b.name);
        alDeleteSources(1, &s->audio.source);
        alDeleteBuffers(static_cast<ALsizei>(s->freeBuffers.size()), s->freeBuffers.data());
    }
    rl::closeAudioDecoder(s->decoder);
    delete s;
}

void PlayMusicStream(Music music) {
    MusicStream* s = streamOf(music);
    if (!hasSource(s) || (s->playing && !s->paused)) return;
    s->playing = true;
    s->paused = false;
    alSourcePlay(s->audio.source);
}

bool IsMusicStreamPlaying(Music music) {
    const MusicStream* s = streamOf(music);
    return hasSource(s) && s->playing && !s->paused;
}

void UpdateMusicStream(Music music) {
    MusicStream* s = streamOf(music);
    if (!hasSource(s) || !s->playing || s->paused) return;
    ALint processed = 0;
    alGetSourcei(s->audio.source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed && !s->queue.empty(); ++i) {
        ALuint name = 0;
        alSourceUnqueueBuffers(s->audio.source, 1, &name);
        s->playedFrame = s->queue.front().startFrame + s->queue.front().frames;
        s->queue.pop_front();
        s->freeBuffers.push_back(name);
    }
    refillQueue(*s, music.looping);
    if (sourceState(*s) != AL_PLAYING) {
        if (s->queue.empty()) {
            // The last frame has played: stop and rewind, as StopMusicStream does.
            StopMusicStream(music);
            return;
        }
        alSourcePlay(s->audio.source);  // the queue ran dry during a long frame
    }
}

void StopMusicStream(Music music) {
    MusicStream* s = streamOf(music);
    if (!s) return;
    s->playing = false;
    s->paused = false;
    restartFrom(*s, 0, music.looping);
}

void PauseMusicStream(Music music) {
    MusicStream* s = streamOf(music);
    if (!hasSource(s) || !s->playing || s->paused) return;
    s->paused = true;
    alSourcePause(s->audio.source);
}

void ResumeMusicStream(Music music) {
    MusicStream* s = streamOf(music);
    if (!hasSource(s) || !s->playing || !s->paused) return;
    s->paused = false;
    alSourcePlay(s->audio.source);
}

void SeekMusicStream(Music music, float position) {
    MusicStream* s = streamOf(music);
    if (!s) return;
    const double frame = std::max(0.0, static_cast<double>(position)) * s->decoder.sampleRate;
    restartFrom(*s, static_cast<std::uint64_t>(frame + 0.5), music.looping);
    if (hasSource(s) && s->playing && !s->paused) alSourcePlay(s->audio.source);
}

void SetMusicVolume(Music music, float volume) {
    MusicStream* s = streamOf(music);
    if (hasSource(s)) alSourcef(s->audio.source, AL_GAIN, std::max(0.0f, volume));
}

void SetMusicPitch(Music music, float pitch) {
    MusicStream* s = streamOf(music);
    if (hasSource(s) && pitch > 0.0f) alSourcef(s->audio.source, AL_PITCH, pitch);
}

float GetMusicTimeLength(Music music) {
    const MusicStream* s = streamOf(music);
    if (!s || s->decoder.sampleRate <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(s->decoder.frameCount) / s->decoder.sampleRate);
}

float GetMusicTimePlayed(Music music) {
    const MusicStream* s = streamOf(music);
    if (!s || s->decoder.sampleRate <= 0) return 0.0f;
    std::uint64_t frame = s->playedFrame;
    if (hasSource(s) && !s->queue.empty()) {
        // The offset is read before the state: a source that runs dry between
        // the two reads is then seen as dry, never as back at offset 0, which
        // would make the played time step back for a moment.
        ALint at = 0;
        alGetSourcei(s->audio.source, AL_SAMPLE_OFFSET, &at);
        std::uint64_t offset = static_cast<std::uint64_t>(std::max(at, 0));
        if (s->playing && !s->paused && sourceState(*s) != AL_PLAYING) {
            offset = UINT64_MAX;  // ran dry before the next update: everything queued has played
        }
        // The offset counts from the head of the queue; find the buffer it falls in.
        frame = s->queue.front().startFrame;
        for (const QueuedBuffer& b : s->queue) {
            frame = b.startFrame + std::min(offset, b.frames);
            if (offset < b.frames) break;
            offset -= b.frames;
        }
    }
    return static_cast<float>(static_cast<double>(frame) / s->decoder.sampleRate);
}
