#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sound/AudioDevice.h"

struct Mix_Chunk;

namespace frogjump::platform {

// Plays the game's channels through SDL2_mixer. Each sound takes one mixer voice; a channel's
// volume and mute reach every voice it is playing. Pitch is made by resampling the clip (faster
// and higher above 1), so a pitch change applies from the next sound on. Resource clips are
// decoded from their file (WAV or OGG) on first use.
class SdlAudioDevice : public AudioDevice {
  public:
    static constexpr int VOICES = 32;

    // Opens the default output; fails with SDL's reason when there is none.
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    void Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
              const ChannelSettings& settings) override;
    void PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                     const ChannelSettings& settings) override;
    void Stop(ChannelId channel) override;
    void Apply(ChannelId channel, const ChannelSettings& settings) override;
    bool IsPlaying(ChannelId channel) const override;

  private:
    // Converted sound, ready for the mixer, for one clip at one pitch.
    struct Sound {
        std::shared_ptr<const AudioClip> clip;
        int pitchPercent;
        std::vector<unsigned char> pcm;
        Mix_Chunk* chunk;
    };
    // A mixer voice playing one of a channel's sounds.
    struct Voice {
        int voice;
        const Mix_Chunk* chunk;
    };
    struct ChannelState {
        std::optional<Voice> main;
        std::vector<Voice> oneShots;
    };

    Mix_Chunk* SoundFor(const std::shared_ptr<const AudioClip>& clip, float pitch);
    std::optional<Voice> Start(const std::shared_ptr<const AudioClip>& clip,
                               const ChannelSettings& settings, bool loop);
    bool IsSounding(const Voice& voice) const;
    void ForgetUnused();

    int _rate = 0;
    unsigned short _format = 0;
    int _outputChannels = 0;
    std::vector<std::unique_ptr<Sound>> _sounds;
    std::map<ChannelId, ChannelState> _channels;
};

}  // namespace frogjump::platform
