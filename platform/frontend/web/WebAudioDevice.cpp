/*
 * Turns channel calls into calls to the page's audio script, which knows clips only by number.
 * Play and PlayOneShot both go through Start, which asks BufferFor for the clip's number and
 * uploads the samples the first time. Stop, Apply and IsPlaying keep no state here and just pass
 * the channel on.
 */
#include "platform/frontend/web/WebAudioDevice.h"

#include <fmt/format.h>

#include "platform/services/Log.h"

extern "C" {
// WebAudio.js
void frogjump_audio_buffer(int buffer, const std::int16_t* samples, int frames, int rate,
                           int channels);
void frogjump_audio_start(double channel, int buffer, float volume, int mute, int loop, float pitch,
                          int main);
void frogjump_audio_stop(double channel);
void frogjump_audio_apply(double channel, float volume, int mute, int loop, float pitch);
int frogjump_audio_is_playing(double channel);
}

namespace frogjump::platform {

int WebAudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    // The lookup goes by clip object, so two clips with equal samples get a buffer each.
    auto found = _buffers.find(clip);
    if (found != _buffers.end()) {
        return found->second;
    }
    if (!clip->HasSamples()) {
        // The insert succeeds only the first time, so a clip played repeatedly is warned about
        // once.
        if (_warned.insert(clip.get()).second) {
            Log::Warning(fmt::format("The sound {} ({}) is a file; the browser plays samples only",
                                     clip->Name(), clip->ResourcePath()));
        }
        return 0;
    }
    // Entries are never erased, so size plus one is always a fresh number, and 0 stays free to
    // mean no buffer.
    int buffer = static_cast<int>(_buffers.size()) + 1;
    // A frame holds one sample per channel: 88200 stereo samples are 44100 frames.
    int frames = static_cast<int>(clip->Samples().size()) / clip->Channels();
    frogjump_audio_buffer(buffer, clip->Samples().data(), frames, clip->SampleRate(),
                          clip->Channels());
    _buffers.emplace(clip, buffer);
    return buffer;
}

void WebAudioDevice::Start(ChannelId channel, const std::shared_ptr<const AudioClip>& clip,
                           const ChannelSettings& settings, bool main) {
    if (int buffer = BufferFor(clip); buffer != 0) {
        // Only the main sound may loop: a one-shot passes loop 0 even when the channel's settings
        // have it on.
        frogjump_audio_start(static_cast<double>(channel), buffer, settings.volume,
                             settings.mute ? 1 : 0, main && settings.loop ? 1 : 0, settings.pitch,
                             main ? 1 : 0);
    }
}

void WebAudioDevice::Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                          const ChannelSettings& settings) {
    Start(channel, clip, settings, true);
}

void WebAudioDevice::PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                                 const ChannelSettings& settings) {
    Start(channel, clip, settings, false);
}

void WebAudioDevice::Stop(ChannelId channel) {
    frogjump_audio_stop(static_cast<double>(channel));
}

void WebAudioDevice::Apply(ChannelId channel, const ChannelSettings& settings) {
    frogjump_audio_apply(static_cast<double>(channel), settings.volume, settings.mute ? 1 : 0,
                         settings.loop ? 1 : 0, settings.pitch);
}

bool WebAudioDevice::IsPlaying(ChannelId channel) const {
    return frogjump_audio_is_playing(static_cast<double>(channel)) != 0;
}

}  // namespace frogjump::platform
