#pragma once

#include <map>
#include <memory>
#include <set>

#include "platform/sound/AudioDevice.h"

namespace frogjump::platform {

// Plays the game's channels with Web Audio: each channel is a gain node (its volume and mute),
// each sound a buffer source on it, so pitch and loop apply at once. The browser lets a page
// sound only after the player's first press; until then the sounds are scheduled silently.
// Clips are handed to the page once, the first time they play; resource clips (files) are
// not played here.
class WebAudioDevice : public AudioDevice {
  public:
    WebAudioDevice() = default;
    WebAudioDevice(const WebAudioDevice&) = delete;
    WebAudioDevice& operator=(const WebAudioDevice&) = delete;

    void Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
              const ChannelSettings& settings) override;
    void PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                     const ChannelSettings& settings) override;
    void Stop(ChannelId channel) override;
    void Apply(ChannelId channel, const ChannelSettings& settings) override;
    bool IsPlaying(ChannelId channel) const override;

  private:
    // The page's buffer for the clip, made on first use; 0 for a clip without samples.
    int BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void Start(ChannelId channel, const std::shared_ptr<const AudioClip>& clip,
               const ChannelSettings& settings, bool main);

    // Kept alive while the page holds their buffers.
    std::map<std::shared_ptr<const AudioClip>, int> _buffers;
    std::set<const AudioClip*> _warned;
};

}  // namespace frogjump::platform
