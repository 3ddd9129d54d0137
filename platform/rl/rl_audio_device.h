// What the sound and music halves of the audio layer share: the device's
// generation and the per-sound/per-stream OpenAL objects behind AudioStream.
#pragma once

// raylib's opaque audio buffer; here the OpenAL source (and, for a sound, its
// one buffer) plus the device generation that created them.
struct rAudioBuffer {
    unsigned int source = 0;
    unsigned int buffer = 0;
    unsigned int generation = 0;
};

namespace rl {

// Changes every time a device opens; 0 while there is none. OpenAL names made
// under an older generation are never deleted again (their device is gone).
unsigned int audioDeviceGeneration();

// Tests: stops (or resumes) the device's mixing, so every stream stays at the
// position its last seek gave it however long the test takes between two
// reads. False when the device cannot be held.
bool holdAudioMixing(bool held);

}  // namespace rl
