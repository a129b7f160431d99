#pragma once

#include <cstdint>
#include <memory>

#include "platform/sound/AudioClip.h"

namespace frogjump::platform {

// How a channel wants its sounds played. Volume is 0..1; pitch scales speed and tone (1 is as
// recorded); mute silences without stopping; loop applies to the channel's main sound only.
struct ChannelSettings {
    float volume = 1.0f;
    bool mute = false;
    bool loop = false;
    float pitch = 1.0f;

    bool operator==(const ChannelSettings&) const = default;
};

// The sound output the front end provides. Every AudioSource is one channel: it has at most
// one main sound (started by Play, replaced by the next Play) and any number of overlapping
// one-shots. Clips are passed shared so the output can keep them alive while they play.
class AudioDevice {
  public:
    using ChannelId = uint64_t;

    virtual ~AudioDevice() = default;

    // Starts `clip` from its beginning as the channel's main sound; one-shots keep playing.
    virtual void Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                      const ChannelSettings& settings) = 0;
    // Starts `clip` once on the channel, alongside everything the channel already plays.
    virtual void PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                             const ChannelSettings& settings) = 0;
    // Silences the channel: its main sound and its one-shots.
    virtual void Stop(ChannelId channel) = 0;
    // Applies changed settings to everything the channel plays now.
    virtual void Apply(ChannelId channel, const ChannelSettings& settings) = 0;
    // Whether the channel's main sound is still playing (a finished non-looping sound is not).
    virtual bool IsPlaying(ChannelId channel) const = 0;
};

}  // namespace frogjump::platform
