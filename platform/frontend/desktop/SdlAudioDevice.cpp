/*
 * Turns clips into PCM in the mixer's own output format and plays them on a shared pool of mixer
 * voices. Play and PlayOneShot both go through Start, which first drops finished work, then finds
 * or builds the converted sound, and last claims a voice. Converted sounds are kept per clip and
 * pitch, so repeats skip the conversion. Channels remember voice and chunk together, and the other
 * calls check that pair before touching a voice, because the mixer hands voice numbers out again.
 */
#include "platform/frontend/desktop/SdlAudioDevice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/services/Log.h"

namespace frogjump::platform {

namespace {

constexpr int OUTPUT_RATE = 44100;
constexpr int OUTPUT_CHANNELS = 2;
constexpr int BUFFER_FRAMES = 1024;

// Resamples and converts interleaved PCM; a pitch p plays the source as though it had been
// recorded at p times its rate. Empty when SDL cannot convert.
std::vector<unsigned char> Convert(const void* data, int bytes, SDL_AudioFormat fromFormat,
                                   int fromChannels, int fromRate, SDL_AudioFormat toFormat,
                                   int toChannels, int toRate) {
    SDL_AudioStream* stream =
        SDL_NewAudioStream(fromFormat, static_cast<Uint8>(fromChannels), fromRate, toFormat,
                           static_cast<Uint8>(toChannels), toRate);
    std::vector<unsigned char> converted;
    if (stream == nullptr) {
        return converted;
    }
    // The flush pushes out the tail the resampler still holds back; without it the end of the
    // sound would be missing.
    if (SDL_AudioStreamPut(stream, data, bytes) == 0 && SDL_AudioStreamFlush(stream) == 0) {
        converted.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
        int got = SDL_AudioStreamGet(stream, converted.data(), static_cast<int>(converted.size()));
        // Trims to the bytes really delivered; an error gives a negative count, which becomes an
        // empty result.
        converted.resize(static_cast<size_t>(std::max(got, 0)));
    }
    SDL_FreeAudioStream(stream);
    return converted;
}

// Scales to the mixer's integer range, where MIX_MAX_VOLUME is 128: a volume of 0.5 gives 64, and
// mute gives 0 whatever the volume.
int Volume(const ChannelSettings& settings) {
    return settings.mute ? 0 : static_cast<int>(std::lround(settings.volume * MIX_MAX_VOLUME));
}

}  // namespace

SdlAudioDevice::SdlAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        throw std::runtime_error(fmt::format("no sound output: {}", SDL_GetError()));
    }
    if (Mix_OpenAudio(OUTPUT_RATE, AUDIO_S16SYS, OUTPUT_CHANNELS, BUFFER_FRAMES) != 0) {
        // The text is copied before the subsystem is shut down, since later SDL calls may replace
        // the stored error. The destructor does not run when a constructor throws, so the shutdown
        // has to happen here.
        std::string reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no sound output: " + reason);
    }
    Mix_AllocateChannels(VOICES);
    // The opened device may differ from what was asked for, so conversions target the values
    // reported here rather than the constants.
    Mix_QuerySpec(&_rate, &_format, &_outputChannels);
}

SdlAudioDevice::~SdlAudioDevice() {
    // Order matters: voices stop before their chunks are freed, and chunks are freed while the
    // mixer is still open. The PCM they point to goes last, with the members.
    Mix_HaltChannel(-1);
    for (auto& sound : _sounds) {
        Mix_FreeChunk(sound->chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioDevice::SoundFor(const std::shared_ptr<const AudioClip>& clip, float pitch) {
    // Pitch is keyed in whole percent, so tiny differences share one conversion: 1.004 and 1.0
    // both become 100.
    int pitchPercent = static_cast<int>(std::lround(pitch * 100));
    for (auto& sound : _sounds) {
        if (sound->clip == clip && sound->pitchPercent == pitchPercent) {
            return sound->chunk;
        }
    }
    auto sound = std::make_unique<Sound>(Sound{clip, pitchPercent, {}, nullptr});
    int rate = static_cast<int>(std::lround(_rate * pitchPercent / 100.0));
    if (clip->HasSamples()) {
        const auto& samples = clip->Samples();
        // Claiming a higher source rate makes the result shorter and higher: a 22050 Hz clip at
        // 150 percent is declared as 33075 Hz, so it lasts two thirds as long.
        sound->pcm =
            Convert(samples.data(), static_cast<int>(samples.size() * sizeof(int16_t)),
                    AUDIO_S16SYS, clip->Channels(), clip->SampleRate() * pitchPercent / 100,
                    _format, _outputChannels, _rate);
    } else {
        // The mixer decodes the file into the output format; pitch is then a change of rate.
        Mix_Chunk* decoded = Mix_LoadWAV(clip->ResourcePath().c_str());
        if (decoded == nullptr) {
            Log::Warning(fmt::format("sound '{}' cannot be loaded from '{}': {}", clip->Name(),
                                     clip->ResourcePath(), Mix_GetError()));
            return nullptr;
        }
        sound->pcm = Convert(decoded->abuf, static_cast<int>(decoded->alen), _format,
                             _outputChannels, rate, _format, _outputChannels, _rate);
        // Convert has made its own copy of the samples, so the decoded chunk is no longer needed.
        Mix_FreeChunk(decoded);
    }
    if (sound->pcm.empty()) {
        Log::Warning(
            fmt::format("sound '{}' cannot be converted: {}", clip->Name(), SDL_GetError()));
        return nullptr;
    }
    // The mixer does not copy this memory: the chunk points straight into pcm, which must stay
    // unchanged and alive for as long as the chunk exists.
    sound->chunk = Mix_QuickLoad_RAW(sound->pcm.data(), static_cast<Uint32>(sound->pcm.size()));
    _sounds.push_back(std::move(sound));
    return _sounds.back()->chunk;
}

std::optional<SdlAudioDevice::Voice> SdlAudioDevice::Start(
    const std::shared_ptr<const AudioClip>& clip, const ChannelSettings& settings, bool loop) {
    // Runs before a voice is claimed, so finished one-shots are forgotten before their voice
    // numbers can be given to a new sound.
    ForgetUnused();
    Mix_Chunk* chunk = clip ? SoundFor(clip, settings.pitch) : nullptr;
    if (chunk == nullptr) {
        return std::nullopt;
    }
    // The first -1 asks for any free voice; the loop count is -1 for endless repeats and 0 for
    // playing once. When every voice is busy the call returns -1, and the sound is dropped with a
    // warning.
    int voice = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (voice < 0) {
        Log::Warning(fmt::format("sound '{}' not played: {}", clip->Name(), Mix_GetError()));
        return std::nullopt;
    }
    // A mixer voice keeps the volume of its previous sound, so it is set for each new one.
    Mix_Volume(voice, Volume(settings));
    return Voice{voice, chunk};
}

void SdlAudioDevice::Play(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                          const ChannelSettings& settings) {
    ChannelState& state = _channels[channel];
    // The old sound is halted first, which also frees its voice for the new one. If Start then
    // fails, main is left empty and the channel is silent apart from its one-shots.
    if (state.main && IsSounding(*state.main)) {
        Mix_HaltChannel(state.main->voice);
    }
    state.main = Start(clip, settings, settings.loop);
}

void SdlAudioDevice::PlayOneShot(ChannelId channel, std::shared_ptr<const AudioClip> clip,
                                 const ChannelSettings& settings) {
    if (auto voice = Start(clip, settings, false)) {
        _channels[channel].oneShots.push_back(*voice);
    }
}

void SdlAudioDevice::Stop(ChannelId channel) {
    auto found = _channels.find(channel);
    if (found == _channels.end()) {
        return;
    }
    if (found->second.main && IsSounding(*found->second.main)) {
        Mix_HaltChannel(found->second.main->voice);
    }
    for (const Voice& voice : found->second.oneShots) {
        if (IsSounding(voice)) {
            Mix_HaltChannel(voice.voice);
        }
    }
    // Dropping the entry makes later Apply calls do nothing until the channel plays again.
    _channels.erase(found);
}

void SdlAudioDevice::Apply(ChannelId channel, const ChannelSettings& settings) {
    auto found = _channels.find(channel);
    if (found == _channels.end()) {
        return;
    }
    if (found->second.main && IsSounding(*found->second.main)) {
        Mix_Volume(found->second.main->voice, Volume(settings));
    }
    for (const Voice& voice : found->second.oneShots) {
        if (IsSounding(voice)) {
            Mix_Volume(voice.voice, Volume(settings));
        }
    }
}

// Reports the main sound alone; a channel with nothing but one-shots sounding counts as not
// playing.
bool SdlAudioDevice::IsPlaying(ChannelId channel) const {
    auto found = _channels.find(channel);
    return found != _channels.end() && found->second.main && IsSounding(*found->second.main);
}

bool SdlAudioDevice::IsSounding(const Voice& voice) const {
    // Voices are reused once their sound ends; the chunk tells whether it is still ours.
    return Mix_Playing(voice.voice) != 0 && Mix_GetChunk(voice.voice) == voice.chunk;
}

void SdlAudioDevice::ForgetUnused() {
    for (auto& [id, state] : _channels) {
        std::erase_if(state.oneShots, [this](const Voice& voice) { return !IsSounding(voice); });
    }
    // Sounds of clips nobody else holds any more, and that no voice plays, are freed.
    std::erase_if(_sounds, [](const std::unique_ptr<Sound>& sound) {
        bool unused = sound->clip.use_count() == 1;
        for (int voice = 0; unused && voice < VOICES; ++voice) {
            unused = !(Mix_Playing(voice) && Mix_GetChunk(voice) == sound->chunk);
        }
        if (unused) {
            // The chunk goes before the entry is erased, because erasing destroys the PCM it
            // points to.
            Mix_FreeChunk(sound->chunk);
        }
        return unused;
    });
}

}  // namespace frogjump::platform
