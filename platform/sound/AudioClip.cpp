/*
 * Builds sound clips in one of two forms and works out their length. Both factories check their
 * input before creating the object, so bad input never yields a half-filled clip. The checks on
 * rate and channel count also let the length calculation divide without testing for zero. A clip
 * made from a path holds no samples, and that is what leaves its length unknown.
 */
#include "platform/sound/AudioClip.h"

#include <fmt/format.h>

#include <stdexcept>

namespace frogjump::platform {

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name,
                                                        std::vector<int16_t> samples,
                                                        int sampleRate, int channels) {
    if (samples.empty()) {
        throw std::invalid_argument(fmt::format("audio clip '{}' has no samples", name));
    }
    if (sampleRate <= 0) {
        throw std::invalid_argument(
            fmt::format("audio clip '{}' has a bad sample rate {}", name, sampleRate));
    }
    if (channels != 1 && channels != 2) {
        throw std::invalid_argument(fmt::format(
            "audio clip '{}' has {} channels; only mono and stereo are played", name, channels));
    }
    // Five stereo samples leave a remainder of 1 and are refused; mono always passes.
    if (samples.size() % channels != 0) {
        throw std::invalid_argument(
            fmt::format("audio clip '{}' ends in the middle of a stereo frame", name));
    }
    // The constructor is private, so std::make_shared cannot reach it. The clip stays non-const
    // until it is returned, because its fields are still being filled.
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->_name = std::move(name);
    clip->_samples = std::move(samples);
    clip->_sampleRate = sampleRate;
    clip->_channels = channels;
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromResource(std::string name, std::string path) {
    if (path.empty()) {
        throw std::invalid_argument(fmt::format("audio clip '{}' has no resource path", name));
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->_name = std::move(name);
    clip->_resourcePath = std::move(path);
    return clip;
}

std::optional<double> AudioClip::LengthSeconds() const {
    if (!HasSamples()) {
        return std::nullopt;
    }
    // A frame is one sample per channel: 88200 stereo samples make 44100 frames, which last 1
    // second at 44100 Hz.
    double frames = static_cast<double>(_samples.size() / _channels);
    return frames / _sampleRate;
}

}  // namespace frogjump::platform
