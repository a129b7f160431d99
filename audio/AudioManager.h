#pragma once

#include <memory>
#include <optional>

#include "audio/SurvivingSingleton.h"
#include "platform/engine/Ref.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/AudioSource.h"

namespace frogjump::audio {

// The music and sound channels, their volumes (kept in the preferences "musicVolume" and
// "soundVolume", loaded once when the manager starts) and their mute flags (not kept).
class AudioManager : public SurvivingSingleton<AudioManager> {
  public:
    static constexpr const char* MUSIC_VOLUME_KEY = "musicVolume";
    static constexpr const char* SOUND_VOLUME_KEY = "soundVolume";
    // The share of its volume the music keeps while ducked.
    static constexpr float DUCKED_MUSIC_SHARE = 0.25f;

    // Set in the scene.
    platform::Ref<platform::AudioSource> musicAudioSource;
    platform::Ref<platform::AudioSource> soundAudioSource;

    static constexpr auto Settings() {
        return std::tuple{&AudioManager::musicAudioSource, &AudioManager::soundAudioSource};
    }

    // Volumes are 0..1; setting one applies it to its channel and stores it. While the music is
    // ducked, musicVolume is the volume it comes back to.
    float musicVolume() const;
    void SetMusicVolume(float value);
    float soundVolume() const;
    void SetSoundVolume(float value);

    bool isMuteMusic() const;
    void SetIsMuteMusic(bool value);
    bool isMuteSound() const;
    void SetIsMuteSound(bool value);
    // True only when both channels are muted; setting it sets both.
    bool isMute() const;
    void SetIsMute(bool value);

    // Lowers the music under something louder (a full-screen ad) or brings it back, leaving the
    // stored volume alone.
    void SetMusicDucked(bool ducked);

    // Restarts the music channel with `clip`.
    void PlayMusic(std::shared_ptr<const platform::AudioClip> clip, bool isLoop);
    // Plays `clip` once on the sound channel at `pitch`; sounds overlap each other.
    void PlaySound(std::shared_ptr<const platform::AudioClip> clip, float pitch);

  protected:
    void Start() override;

  private:
    platform::AudioSource& Music() const;
    platform::AudioSource& Sound() const;

    // The music's own volume while it is ducked.
    std::optional<float> _duckedFrom;
};

}  // namespace frogjump::audio
