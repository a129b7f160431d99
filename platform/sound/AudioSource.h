#pragma once

#include <memory>
#include <tuple>

#include "platform/engine/Component.h"
#include "platform/sound/AudioDevice.h"

namespace frogjump::platform {

// An audio channel on a game object: a clip it plays with Play, one-shots that overlap it, and
// the settings that apply to both. It plays through the current runtime's audio device and
// falls silent when it is disabled or destroyed. Changed settings reach sounds already playing.
class AudioSource : public Component {
  public:
    AudioSource();

    static constexpr auto Settings() {
        return std::tuple{&AudioSource::_clip, &AudioSource::_settings};
    }

    const std::shared_ptr<const AudioClip>& Clip() const { return _clip; }
    // Takes effect at the next Play.
    void SetClip(std::shared_ptr<const AudioClip> clip) { _clip = std::move(clip); }

    float Volume() const { return _settings.volume; }
    // Clamped to 0..1; fails with std::invalid_argument on NaN.
    void SetVolume(float volume);
    bool IsMuted() const { return _settings.mute; }
    void SetMute(bool mute);
    bool IsLooping() const { return _settings.loop; }
    void SetLoop(bool loop);
    float Pitch() const { return _settings.pitch; }
    // Fails with std::invalid_argument unless the pitch is a finite number above 0.
    void SetPitch(float pitch);
    const ChannelSettings& GetSettings() const { return _settings; }

    // Starts the clip from its beginning, replacing what Play started before.
    void Play();
    // Silences the channel, one-shots included.
    void Stop();
    // Plays `clip` once with the channel's settings; one-shots overlap each other and the clip.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip);
    // Whether the clip started by Play is still playing; one-shots do not count.
    bool IsPlaying() const;

    // Identifies this channel to the audio device.
    AudioDevice::ChannelId Channel() const { return _channel; }

  protected:
    void OnDisable() override;

  private:
    // Playing needs a woken, enabled source on an active object; otherwise it warns.
    bool CanPlay(const char* what) const;
    void ApplySettings();

    std::shared_ptr<const AudioClip> _clip;
    ChannelSettings _settings;
    AudioDevice::ChannelId _channel;
    // Channels that never played stay unknown to the device.
    bool _hasPlayed = false;
};

}  // namespace frogjump::platform
