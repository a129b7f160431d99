/*
 * Holds a tune as two note lists, melody and bass, and has them rendered into one shared clip.
 * Both voices must add up to the same length, here 8 bars of 4 beats, or RenderMelody throws.
 */
#include "audio/AlohaOe.h"

#include "audio/MelodyRenderer.h"

namespace frogjump::audio {

namespace {

constexpr float BEATS_PER_MINUTE = 84;
constexpr int SAMPLE_RATE = 22050;

// MIDI note numbers.
constexpr int BB2 = 46, C3 = 48, F3 = 53;
constexpr int E4 = 64, F4 = 65, G4 = 67, A4 = 69, BB4 = 70, C5 = 72, D5 = 74;

// The harmonics add up to at most 1.55, so gains of 0.4 and 0.2 peak at 0.93 and the mix is never
// clipped.
Voice Melody() {
    return {{
                {A4, 1.5f},  {G4, 0.5f},      {F4, 1}, {A4, 1},   // bar 1
                {C5, 2},     {A4, 2},                             // bar 2
                {BB4, 1.5f}, {A4, 0.5f},      {G4, 1}, {BB4, 1},  // bar 3
                {D5, 2},     {C5, 2},                             // bar 4
                {C5, 1},     {D5, 1},         {C5, 1}, {A4, 1},   // bar 5
                {G4, 1.5f},  {A4, 0.5f},      {G4, 2},            // bar 6
                {F4, 1},     {A4, 1},         {G4, 1}, {E4, 1},   // bar 7
                {F4, 3},     {Note::REST, 1},                     // bar 8
            },
            0.4f};
}

// One root note a bar under the melody.
Voice Bass() {
    return {{{F3, 4}, {F3, 4}, {BB2, 4}, {F3, 4}, {F3, 4}, {C3, 4}, {C3, 4}, {F3, 4}}, 0.2f};
}

}  // namespace

std::shared_ptr<const platform::AudioClip> AlohaOe() {
    // The first call renders; later calls return the same clip.
    static const std::shared_ptr<const platform::AudioClip> clip =
        RenderMelody("alohaOe", {Melody(), Bass()}, BEATS_PER_MINUTE, SAMPLE_RATE);
    return clip;
}

}  // namespace frogjump::audio
