#pragma once

#include <deque>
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
// their clip's length divided by the pitch at their start. Looping main sounds, and main sounds
// of clips whose length is not known without decoding, play until stopped; one-shots of such
// clips are recorded but not kept as audible, since nothing would ever end them.
class AudioRecorder : public AudioDevice {
  public:
    // Headless bot runs play for hours; only the latest requests are kept.
    static constexpr size_t MAX_EVENTS = 10000;

    void Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
              const ChannelSettings& settings) override;
    void PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                     const ChannelSettings& settings) override;
    void Stop(ChannelId channel) override;
    void Apply(ChannelId channel, const ChannelSettings& settings) override;
    bool IsPlaying(ChannelId channel) const override;

    const std::deque<AudioEvent>& Events() const { return _events; }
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

    std::deque<AudioEvent> _events;
    std::vector<RecordedSound> _sounds;
};

}  // namespace frogjump::platform
