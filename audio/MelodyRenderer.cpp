/*
 * Turns written notes into 16-bit mono samples. RenderMelody checks the voices, adds each note as
 * a decaying sum of sines into one float buffer, and converts that buffer at the end, so
 * overlapping voices are summed before anything is clipped.
 */
#include "audio/MelodyRenderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace frogjump::audio {

using namespace platform;

namespace {

constexpr float ATTACK_SECONDS = 0.005f;
constexpr float RELEASE_SECONDS = 0.03f;
constexpr float DECAY_PER_SECOND = 2.5f;
// Relative strengths of the first harmonics: a warm, ukulele-like pluck.
constexpr float HARMONICS[] = {1.0f, 0.4f, 0.15f};

// Twelve semitones double the frequency: pitch 69 gives 440 Hz, 81 gives 880 and 57 gives 220.
float Frequency(int pitch) {
    return 440.0f * std::pow(2.0f, static_cast<float>(pitch - 69) / 12.0f);
}

// In a note of 1 s, the attack factor is 0.5 at 0.0025 s and the release factor 0.5 at 0.985 s,
// falling to 0 at the end.
float Envelope(float time, float length) {
    float attack = std::min(time / ATTACK_SECONDS, 1.0f);
    float release = std::clamp((length - time) / RELEASE_SECONDS, 0.0f, 1.0f);
    return attack * release * std::exp(-DECAY_PER_SECOND * time);
}

// The caller must keep start + count within the mix, as nothing is checked here.
void AddNote(std::vector<float>& mix, size_t start, size_t count, int pitch, float gain,
             int sampleRate) {
    float frequency = Frequency(pitch);
    float length = static_cast<float>(count) / static_cast<float>(sampleRate);
    for (size_t i = 0; i < count; ++i) {
        float time = static_cast<float>(i) / static_cast<float>(sampleRate);
        float tone = 0;
        for (size_t h = 0; h < std::size(HARMONICS); ++h) {
            float phase = 2 * std::numbers::pi_v<float> * frequency * static_cast<float>(h + 1);
            tone += HARMONICS[h] * std::sin(phase * time);
        }
        mix[start + i] += gain * Envelope(time, length) * tone;
    }
}

float TotalBeats(const Voice& voice) {
    float beats = 0;
    for (const Note& note : voice.notes) {
        // Written as a negation so that NaN is refused too.
        if (!(note.beats > 0)) {
            throw std::invalid_argument("every note of a melody needs a positive length");
        }
        if (note.pitch != Note::REST && (note.pitch < 0 || note.pitch > 127)) {
            throw std::invalid_argument("a note's pitch must be a MIDI note number or a rest");
        }
        beats += note.beats;
    }
    return beats;
}

}  // namespace

std::shared_ptr<const AudioClip> RenderMelody(std::string name, const std::vector<Voice>& voices,
                                              float beatsPerMinute, int sampleRate) {
    if (voices.empty()) {
        throw std::invalid_argument("a melody needs at least one voice");
    }
    if (!(beatsPerMinute > 0) || sampleRate <= 0) {
        throw std::invalid_argument("a melody needs a positive tempo and sample rate");
    }
    // The lengths are compared exactly as floats. Halves and whole beats add up without error, but
    // fractions such as thirds may round differently between voices.
    float beats = TotalBeats(voices.front());
    for (const Voice& voice : voices) {
        if (TotalBeats(voice) != beats) {
            throw std::invalid_argument("all voices of a melody must be equally long");
        }
    }
    double samplesPerBeat = 60.0 * sampleRate / beatsPerMinute;
    std::vector<float> mix(static_cast<size_t>(std::lround(beats * samplesPerBeat)), 0.0f);
    for (const Voice& voice : voices) {
        double beat = 0;
        for (const Note& note : voice.notes) {
            // Positions are rounded from the running beat, not from summed sample counts, so
            // rounding never accumulates and each note starts where the last ended. At 84 beats a
            // minute and 22050 Hz a beat is 15750 samples, so a first note of 1.5 beats ends at
            // 23625.
            auto start = static_cast<size_t>(std::lround(beat * samplesPerBeat));
            beat += note.beats;
            auto end =
                std::min(static_cast<size_t>(std::lround(beat * samplesPerBeat)), mix.size());
            if (note.pitch != Note::REST) {
                AddNote(mix, start, end - start, note.pitch, voice.gain, sampleRate);
            }
        }
    }
    std::vector<int16_t> samples(mix.size());
    std::transform(mix.begin(), mix.end(), samples.begin(), [](float value) {
        // Clamping before scaling keeps the result within -32767..32767, so the narrowing cannot
        // overflow.
        return static_cast<int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    });
    return AudioClip::FromSamples(std::move(name), std::move(samples), sampleRate, 1);
}

}  // namespace frogjump::audio
