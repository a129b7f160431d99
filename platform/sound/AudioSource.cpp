/*
 * Guards the audio device behind a game object's component. Play requests first pass the
 * active-and-enabled check and the clip check, and failing either logs a warning rather than
 * throwing. Settings are kept in the component and handed over whole with each sound, then sent
 * again when one changes. The first sound that gets through sets _hasPlayed, and until then
 * setters, Stop and IsPlaying leave the device alone.
 */
#include "platform/sound/AudioSource.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

// Ids start at 1 and the atomic counter gives each source its own, even if sources are created on
// several threads.
AudioDevice::ChannelId NextChannel() {
    static std::atomic<AudioDevice::ChannelId> next{1};
    return next++;
}

AudioDevice& Device() {
    return Runtime::Current().GetAudio();
}

}  // namespace

AudioSource::AudioSource() : _channel(NextChannel()) {}

void AudioSource::SetVolume(float volume) {
    // NaN has to be caught separately, because std::clamp would let it through: its comparisons
    // with both limits are false.
    if (std::isnan(volume)) {
        throw std::invalid_argument("audio volume must be a number");
    }
    _settings.volume = std::clamp(volume, 0.0f, 1.0f);
    ApplySettings();
}

void AudioSource::SetMute(bool mute) {
    _settings.mute = mute;
    ApplySettings();
}

void AudioSource::SetLoop(bool loop) {
    _settings.loop = loop;
    ApplySettings();
}

void AudioSource::SetPitch(float pitch) {
    // Zero is refused as well as negative values because the pitch is used as a divisor when a
    // sound's duration is worked out, as in AudioRecorder.
    if (!std::isfinite(pitch) || pitch <= 0.0f) {
        throw std::invalid_argument(fmt::format("audio pitch must be above 0, not {}", pitch));
    }
    _settings.pitch = pitch;
    ApplySettings();
}

void AudioSource::Play() {
    if (!CanPlay("play")) {
        return;
    }
    if (!_clip) {
        Log::Warning(
            fmt::format("AudioSource on '{}' has no clip to play", GetGameObject().Name()));
        return;
    }
    _hasPlayed = true;
    Device().Play(_channel, _clip, _settings);
}

// There is no CanPlay check here: OnDisable relies on this call to silence a source that is being
// switched off.
void AudioSource::Stop() {
    if (_hasPlayed) {
        Device().Stop(_channel);
    }
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip) {
    if (!CanPlay("play a one-shot")) {
        return;
    }
    if (!clip) {
        Log::Warning(fmt::format("AudioSource on '{}' was asked to play a one-shot without a clip",
                                 GetGameObject().Name()));
        return;
    }
    _hasPlayed = true;
    Device().PlayOneShot(_channel, std::move(clip), _settings);
}

bool AudioSource::IsPlaying() const {
    return _hasPlayed && Device().IsPlaying(_channel);
}

void AudioSource::OnDisable() {
    Stop();
}

// The text in `what` completes the warning, as in "cannot play a one-shot while it is disabled or
// inactive".
bool AudioSource::CanPlay(const char* what) const {
    if (IsActiveAndEnabled()) {
        return true;
    }
    Log::Warning(fmt::format("AudioSource on '{}' cannot {} while it is disabled or inactive",
                             GetGameObject().Name(), what));
    return false;
}

void AudioSource::ApplySettings() {
    if (_hasPlayed) {
        Device().Apply(_channel, _settings);
    }
}

}  // namespace frogjump::platform
