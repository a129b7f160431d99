/*
 * Simulates a sound output on the game clock instead of playing anything. Each request goes
 * through Record first, which drops finished sounds and logs the event, and then changes the list
 * of sounds. The queries are const and leave that list alone: they filter out ended sounds by
 * comparing end times with the current game time. Because that time comes from the current
 * runtime, one must exist for requests and queries alike.
 */
#include "platform/sound/AudioRecorder.h"

#include <algorithm>

#include "platform/engine/Runtime.h"
#include "platform/services/Clock.h"

namespace frogjump::platform {

namespace {

double GameTimeNow() {
    return Runtime::Current().GetClock().Now();
}

}  // namespace

void AudioRecorder::Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                         const ChannelSettings& settings) {
    // Must come before the clip is moved into Start below, since it reads the clip's name.
    Record(AudioEvent::Kind::Play, channel, clip.get(), settings);
    // One-shots on the channel survive, and so do the sounds of other channels.
    std::erase_if(_sounds, [&](const RecordedSound& sound) {
        return sound.channel == channel && !sound.oneShot;
    });
    _sounds.push_back(Start(channel, std::move(clip), false, settings));
}

void AudioRecorder::PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                                const ChannelSettings& settings) {
    Record(AudioEvent::Kind::PlayOneShot, channel, clip.get(), settings);
    // Reads the clip directly, so it must not be null; AudioSource turns null clips away before
    // calling.
    if (clip->LengthSeconds()) {
        _sounds.push_back(Start(channel, std::move(clip), true, settings));
    }
}

void AudioRecorder::Stop(ChannelId channel) {
    Record(AudioEvent::Kind::Stop, channel, nullptr, {});
    std::erase_if(_sounds, [&](const RecordedSound& sound) { return sound.channel == channel; });
}

void AudioRecorder::Apply(ChannelId channel, const ChannelSettings& settings) {
    // Recording first drops sounds that have already ended, so switching loop on afterwards cannot
    // bring them back.
    Record(AudioEvent::Kind::Apply, channel, nullptr, settings);
    for (RecordedSound& sound : _sounds) {
        if (sound.channel == channel) {
            // The end time stays as it was worked out at the start, even if the pitch changes
            // here.
            sound.settings = settings;
        }
    }
}

bool AudioRecorder::IsPlaying(ChannelId channel) const {
    double now = GameTimeNow();
    return std::any_of(_sounds.begin(), _sounds.end(), [&](const RecordedSound& sound) {
        return sound.channel == channel && !sound.oneShot && !HasEnded(sound, now);
    });
}

std::vector<RecordedSound> AudioRecorder::Audible() const {
    double now = GameTimeNow();
    std::vector<RecordedSound> audible;
    std::copy_if(_sounds.begin(), _sounds.end(), std::back_inserter(audible),
                 [&](const RecordedSound& sound) { return !HasEnded(sound, now); });
    return audible;
}

std::vector<RecordedSound> AudioRecorder::Audible(ChannelId channel) const {
    std::vector<RecordedSound> audible = Audible();
    std::erase_if(audible, [&](const RecordedSound& sound) { return sound.channel != channel; });
    return audible;
}

RecordedSound AudioRecorder::Start(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                                   bool oneShot, const ChannelSettings& settings) {
    double now = GameTimeNow();
    std::optional<double> endTime;
    if (std::optional<double> length = clip->LengthSeconds()) {
        // A 3-second clip started at time 10 with pitch 1.5 ends at 10 + 3 / 1.5 = 12. The pitch
        // must not be zero.
        endTime = now + *length / settings.pitch;
    }
    return {channel, std::move(clip), oneShot, settings, now, endTime};
}

bool AudioRecorder::HasEnded(const RecordedSound& sound, double now) {
    // The loop flag is read afresh at each check. A 2-second sound that started looping at time 0
    // counts as ended as soon as loop is switched off at time 5.
    bool loops = sound.settings.loop && !sound.oneShot;
    return !loops && sound.endTime && now >= *sound.endTime;
}

void AudioRecorder::Record(AudioEvent::Kind kind, ChannelId channel, const AudioClip* clip,
                           const ChannelSettings& settings) {
    // Finished sounds are dropped here so that a long run of one-shots does not pile up.
    double now = GameTimeNow();
    std::erase_if(_sounds, [&](const RecordedSound& sound) { return HasEnded(sound, now); });
    _events.push_back({kind, channel, clip ? clip->Name() : std::string(), settings, now});
    // Each call adds one event, so removing the oldest one is enough to stay within the limit.
    if (_events.size() > MAX_EVENTS) {
        _events.pop_front();
    }
}

}  // namespace frogjump::platform
