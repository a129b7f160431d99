#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/sound/AudioDevice.h"

namespace frogjump::platform {

// One request a channel made of the sound output.
struct AudioEvent {
    enum class Kind { Play, PlayOneShot, Stop, Apply };

    Kind kind;
    AudioDevice::ChannelId channel;
    // The clip's name for Play and PlayOneShot, empty otherwise.
    std::string clipName;
    // The channel's settings at the time; default for Stop.
    ChannelSettings settings;
    // Game time of the current runtime.
    double time;
};

// A sound the recorder considers audible.
struct RecordedSound {
    AudioDevice::ChannelId channel;
    std::shared_ptr<const AudioClip> clip;
    bool oneShot;
    ChannelSettings settings;
    double startTime;
    // When a single pass of the clip ends, if its length is known.
    std::optional<double> endTime;
};

// The headless sound output: plays nothing, and keeps every request together with what would
// be audible, so tests can read both. Sounds end on the current runtime's game clock after
// their clip's length divided by the pitch at their start; looping main sounds, and clips
// whose length is not known without decoding, play until stopped.
class AudioRecorder : public AudioDevice {
  public:
    void Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
              const ChannelSettings& settings) override;
    void PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                     const ChannelSettings& settings) override;
    void Stop(ChannelId channel) override;
    void Apply(ChannelId channel, const ChannelSettings& settings) override;
    bool IsPlaying(ChannelId channel) const override;

    const std::vector<AudioEvent>& Events() const { return _events; }
    // The sounds still audible now, main sounds and one-shots, in the order they started.
    std::vector<RecordedSound> Audible() const;
    // The same, for one channel.
    std::vector<RecordedSound> Audible(ChannelId channel) const;

  private:
    static RecordedSound Start(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                               bool oneShot, const ChannelSettings& settings);
    static bool HasEnded(const RecordedSound& sound, double now);
    void Record(AudioEvent::Kind kind, ChannelId channel, const AudioClip* clip,
                const ChannelSettings& settings);

    std::vector<AudioEvent> _events;
    std::vector<RecordedSound> _sounds;
};

}  // namespace frogjump::platform
