// Audio device and sounds (whole files or waves held in one OpenAL buffer).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rl/raylib.h"
#include "platform/rl/rl_audio_decoder.h"
#include "platform/rl/rl_audio_device.h"
#include "platform/rl/rl_signals.h"

namespace {

// A non-null context stands for an open device. generation is 0 while closed, but lastGeneration
// survives a close so that numbers are not reused: open, close, open gives generations 1, 0, 2.
struct AudioDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    unsigned int generation = 0;
    unsigned int lastGeneration = 0;
};

AudioDevice& audioDevice() {
    static AudioDevice device;
    return device;
}

// Guards the OpenAL calls on a sound, whose names belong to the device that made them. A sound
// from generation 1 fails here once generation 2 is open. The zero test matters while no device is
// open: a buffer whose generation was never set would otherwise match the closed device's 0.
bool liveHere(const rAudioBuffer* buffer) {
    return buffer && buffer->generation != 0 && buffer->generation == audioDevice().generation;
}

// Converts any wave layout raylib allows (8-bit unsigned, 16-bit, 32-bit float;
// any channel count) to 16-bit mono or stereo.
std::vector<std::int16_t> waveTo16Bit(const Wave& wave, int& channelsOut) {
    const unsigned int inChannels = wave.channels;
    channelsOut = inChannels >= 2 ? 2 : 1;
    std::vector<std::int16_t> out(static_cast<std::size_t>(wave.frameCount) * channelsOut);
    for (unsigned int f = 0; f < wave.frameCount; ++f) {
        for (int c = 0; c < channelsOut; ++c) {
            // Input and output strides differ: with 6 input channels, frame 2, channel 1 is read
            // from index 2 * 6 + 1 = 13 and written to 2 * 2 + 1 = 5.
            const std::size_t at = static_cast<std::size_t>(f) * inChannels + c;
            std::int16_t value = 0;
            if (wave.sampleSize == 8) {
                // Unsigned 8-bit silence is 128, so 128 becomes 0, 0 becomes -32768 and 255
                // becomes 32512.
                value = static_cast<std::int16_t>((static_cast<const std::uint8_t*>(wave.data)[at] - 128) * 256);
            } else if (wave.sampleSize == 16) {
                value = static_cast<const std::int16_t*>(wave.data)[at];
            } else {
                // Clamping first keeps the rounded product inside 16 bits: 1.5 counts as 1.0 and
                // gives 32767.
                const float sample = std::clamp(static_cast<const float*>(wave.data)[at], -1.0f, 1.0f);
                value = static_cast<std::int16_t>(std::lround(sample * 32767.0f));
            }
            out[static_cast<std::size_t>(f) * channelsOut + c] = value;
        }
    }
    return out;
}

// Builds the OpenAL side of a sound from interleaved 16-bit samples. The format fields are filled
// before any early return, but the buffer pointer is set only on full success, and IsSoundValid
// and the playback functions go by that pointer. The returned sound owns the new rAudioBuffer
// until UnloadSound.
Sound soundFromSamples(const std::vector<std::int16_t>& samples, int channels, unsigned int sampleRate,
                       unsigned int frameCount) {
    Sound sound{};
    sound.frameCount = frameCount;
    sound.stream.sampleRate = sampleRate;
    sound.stream.sampleSize = 16;
    sound.stream.channels = static_cast<unsigned int>(channels);
    if (!IsAudioDeviceReady() || frameCount == 0) return sound;
    auto* buffer = new rAudioBuffer{};
    // Drops any error left by earlier calls, so the check below answers for this group only.
    alGetError();
    alGenBuffers(1, &buffer->buffer);
    alGenSources(1, &buffer->source);
    alBufferData(buffer->buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), static_cast<ALsizei>(sampleRate));
    alSourcei(buffer->source, AL_BUFFER, static_cast<ALint>(buffer->buffer));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &buffer->source);
        alDeleteBuffers(1, &buffer->buffer);
        delete buffer;
        std::fprintf(stderr, "WARNING: SOUND: Failed to create audio buffer\n");
        return sound;
    }
    buffer->generation = audioDevice().generation;
    sound.stream.buffer = buffer;
    return sound;
}

}  // namespace

namespace rl {

unsigned int audioDeviceGeneration() { return audioDevice().generation; }

// Pausing is an OpenAL Soft extension, so its functions are looked up at run time. Pause and
// resume share one signature, which lets one pointer type serve both names.
bool holdAudioMixing(bool held) {
    AudioDevice& d = audioDevice();
    if (!d.device || !alcIsExtensionPresent(d.device, "ALC_SOFT_pause_device")) return false;
    const char* name = held ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    auto call = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(d.device, name));
    if (!call) return false;
    call(d.device);
    return true;
}

}  // namespace rl

void InitAudioDevice(void) {
    rl::ignoreBrokenPipeOnce();
    AudioDevice& d = audioDevice();
    if (d.context) return;
    d.device = alcOpenDevice(nullptr);
    if (!d.device) {
        std::fprintf(stderr, "WARNING: AUDIO: Failed to initialize playback device\n");
        return;
    }
    d.context = alcCreateContext(d.device, nullptr);
    if (!d.context || alcMakeContextCurrent(d.context) != ALC_TRUE) {
        if (d.context) alcDestroyContext(d.context);
        alcCloseDevice(d.device);
        // lastGeneration is read before the assignment overwrites d, so the count carries over
        // while the other fields return to null and 0.
        d = AudioDevice{.lastGeneration = d.lastGeneration};
        std::fprintf(stderr, "WARNING: AUDIO: Failed to create audio context\n");
        return;
    }
    d.generation = ++d.lastGeneration;
    alListenerf(AL_GAIN, 1.0f);
}

void CloseAudioDevice(void) {
    AudioDevice& d = audioDevice();
    if (!d.context) return;
    // The context must stop being current before it is destroyed, and the device closes after its
    // context is gone. Sounds still loaded keep their rAudioBuffer, which UnloadSound can free
    // later.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(d.context);
    alcCloseDevice(d.device);
    d = AudioDevice{.lastGeneration = d.lastGeneration};
}

bool IsAudioDeviceReady(void) { return audioDevice().context != nullptr; }

void SetMasterVolume(float volume) {
    if (IsAudioDeviceReady()) alListenerf(AL_GAIN, std::max(0.0f, volume));
}

Sound LoadSound(const char* fileName) {
    rl::AudioDecoder decoder;
    std::string error;
    if (!fileName || !rl::openAudioDecoder(decoder, fileName, error)) {
        std::fprintf(stderr, "WARNING: FILE: [%s] Failed to load sound: %s\n", fileName ? fileName : "", error.c_str());
        return Sound{};
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(decoder.frameCount) * decoder.channels);
    // The decoder may deliver fewer frames than frameCount says, so the vector and the sound's
    // length follow what was read.
    const std::uint64_t got = rl::readAudioFrames(decoder, samples.data(), decoder.frameCount);
    samples.resize(static_cast<std::size_t>(got) * decoder.channels);
    const int channels = decoder.channels;
    const auto rate = static_cast<unsigned int>(decoder.sampleRate);
    rl::closeAudioDecoder(decoder);
    return soundFromSamples(samples, channels, rate, static_cast<unsigned int>(got));
}

Sound LoadSoundFromWave(Wave wave) {
    // Other sample sizes are refused here because waveTo16Bit reads whatever isn't 8 or 16 bits as
    // float.
    if (!wave.data || wave.frameCount == 0 || wave.channels == 0 || wave.sampleRate == 0 ||
        (wave.sampleSize != 8 && wave.sampleSize != 16 && wave.sampleSize != 32))
        return Sound{};
    int channels = 1;
    const std::vector<std::int16_t> samples = waveTo16Bit(wave, channels);
    return soundFromSamples(samples, channels, wave.sampleRate, wave.frameCount);
}

bool IsSoundValid(Sound sound) {
    return sound.stream.buffer != nullptr && sound.frameCount > 0 && sound.stream.sampleRate > 0 &&
           sound.stream.channels > 0;
}

// The struct is freed even when its device is gone. Copies of a Sound share this pointer, so
// unload just one copy, once, and use none of them afterwards.
void UnloadSound(Sound sound) {
    rAudioBuffer* buffer = sound.stream.buffer;
    if (!buffer) return;
    if (liveHere(buffer)) {
        // The source goes before its buffer, as OpenAL refuses to delete a buffer still attached
        // to a source.
        alSourceStop(buffer->source);
        alDeleteSources(1, &buffer->source);
        alDeleteBuffers(1, &buffer->buffer);
    }
    delete buffer;
}

void PlaySound(Sound sound) {
    if (!liveHere(sound.stream.buffer)) return;
    const ALuint source = sound.stream.buffer->source;
    // A sound that is already playing starts again from its beginning.
    alSourceRewind(source);
    alSourcePlay(source);
}

void StopSound(Sound sound) {
    if (liveHere(sound.stream.buffer)) alSourceStop(sound.stream.buffer->source);
}

bool IsSoundPlaying(Sound sound) {
    if (!liveHere(sound.stream.buffer)) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(sound.stream.buffer->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SetSoundVolume(Sound sound, float volume) {
    if (liveHere(sound.stream.buffer)) alSourcef(sound.stream.buffer->source, AL_GAIN, std::max(0.0f, volume));
}

void SetSoundPitch(Sound sound, float pitch) {
    // OpenAL needs a positive pitch; 0 or less is ignored and the previous pitch stays.
    if (liveHere(sound.stream.buffer) && pitch > 0.0f) alSourcef(sound.stream.buffer->source, AL_PITCH, pitch);
}
