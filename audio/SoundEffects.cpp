#include "audio/SoundEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/MelodyRenderer.h"

namespace frogjump::audio {

using namespace platform;

namespace {

constexpr int EFFECT_SAMPLE_RATE = 22050;
constexpr float GLIDE_ATTACK_SECONDS = 0.004f;

// A sine gliding from `fromHz` to `toHz` (geometrically, as the ear hears pitch) over
// `seconds`, with a quick attack and a decay that reaches silence at the end.
std::shared_ptr<const AudioClip> Glide(std::string name, float fromHz, float toHz, float seconds,
                                       float gain) {
    auto count = static_cast<size_t>(seconds * EFFECT_SAMPLE_RATE);
    std::vector<int16_t> samples(count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        float time = static_cast<float>(i) / EFFECT_SAMPLE_RATE;
        float progress = time / seconds;
        float frequency = fromHz * std::pow(toHz / fromHz, progress);
        phase += 2 * std::numbers::pi * frequency / EFFECT_SAMPLE_RATE;
        float envelope =
            std::min(time / GLIDE_ATTACK_SECONDS, 1.0f) * (1 - progress) * (1 - progress);
        float value = gain * envelope * static_cast<float>(std::sin(phase));
        samples[i] = static_cast<int16_t>(std::lround(value * 32767.0f));
    }
    return AudioClip::FromSamples(std::move(name), std::move(samples), EFFECT_SAMPLE_RATE, 1);
}

// MIDI note numbers.
constexpr int A5 = 81, E6 = 88, A6 = 93;

}  // namespace

std::shared_ptr<const AudioClip> ChargeSound() {
    // A sixteenth at 240 beats a minute: 60 ms, so that the blips of a hold stay apart.
    static const std::shared_ptr<const AudioClip> clip =
        RenderMelody("charge", {{{{A5, 0.25f}}, 0.35f}}, 240, EFFECT_SAMPLE_RATE);
    return clip;
}

std::shared_ptr<const AudioClip> TakeOffSound() {
    static const std::shared_ptr<const AudioClip> clip = Glide("takeOff", 260, 780, 0.15f, 0.5f);
    return clip;
}

std::shared_ptr<const AudioClip> LandingSound() {
    static const std::shared_ptr<const AudioClip> clip = Glide("landing", 150, 55, 0.14f, 0.8f);
    return clip;
}

std::shared_ptr<const AudioClip> FallSound() {
    static const std::shared_ptr<const AudioClip> clip = Glide("fall", 720, 110, 0.6f, 0.5f);
    return clip;
}

std::shared_ptr<const AudioClip> ScoreSound() {
    static const std::shared_ptr<const AudioClip> clip =
        RenderMelody("score", {{{{E6, 0.5f}, {A6, 1}}, 0.35f}}, 200, EFFECT_SAMPLE_RATE);
    return clip;
}

}  // namespace frogjump::audio
