/*
 * Routes playback, volume and mute calls to two channels set in the scene, and stores volumes as
 * the channel reads them back. While _duckedFrom holds a value, the music channel plays at a
 * quarter of it, and musicVolume reports the held value instead of the channel's. Start passes the
 * stored volumes through the same setters.
 */
#include "audio/AudioManager.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "platform/services/Log.h"
#include "platform/services/Preferences.h"

namespace frogjump::audio {

using namespace platform;

namespace {

// Turns an unset reference into a std::logic_error naming the field, rather than a null
// dereference.
AudioSource& Channel(const Ref<AudioSource>& channel, const char* name) {
    if (!channel) {
        throw std::logic_error(fmt::format("AudioManager: {} is not set", name));
    }
    return *channel;
}

}  // namespace

AudioSource& AudioManager::Music() const {
    return Channel(musicAudioSource, "musicAudioSource");
}

AudioSource& AudioManager::Sound() const {
    return Channel(soundAudioSource, "soundAudioSource");
}

float AudioManager::musicVolume() const {
    return _duckedFrom.value_or(Music().Volume());
}

void AudioManager::SetMusicVolume(float value) {
    // Set in full even while ducked, since the clamped value comes from reading the channel: 1.5
    // reads back as 1, is stored as 1, then drops to 0.25.
    Music().SetVolume(value);
    // The channel clamps to 0..1; what is stored is what plays once nothing ducks it.
    float volume = Music().Volume();
    Preferences::SetFloat(MUSIC_VOLUME_KEY, volume);
    if (_duckedFrom) {
        _duckedFrom = volume;
        Music().SetVolume(volume * DUCKED_MUSIC_SHARE);
    }
}

void AudioManager::SetMusicDucked(bool ducked) {
    // Repeated calls must do nothing: ducking twice from 1 would save 0.25 as the volume to
    // restore and play at 0.0625.
    if (ducked == _duckedFrom.has_value()) {
        return;
    }
    if (ducked) {
        _duckedFrom = Music().Volume();
        Music().SetVolume(*_duckedFrom * DUCKED_MUSIC_SHARE);
    } else {
        // The exchange empties _duckedFrom while handing over its volume, so musicVolume reads the
        // channel again.
        Music().SetVolume(*std::exchange(_duckedFrom, std::nullopt));
    }
}

float AudioManager::soundVolume() const {
    return Sound().Volume();
}

void AudioManager::SetSoundVolume(float value) {
    Sound().SetVolume(value);
    Preferences::SetFloat(SOUND_VOLUME_KEY, Sound().Volume());
}

bool AudioManager::isMuteMusic() const {
    return Music().IsMuted();
}

void AudioManager::SetIsMuteMusic(bool value) {
    Music().SetMute(value);
}

bool AudioManager::isMuteSound() const {
    return Sound().IsMuted();
}

void AudioManager::SetIsMuteSound(bool value) {
    Sound().SetMute(value);
}

bool AudioManager::isMute() const {
    return isMuteMusic() && isMuteSound();
}

void AudioManager::SetIsMute(bool value) {
    SetIsMuteMusic(value);
    SetIsMuteSound(value);
}

void AudioManager::PlayMusic(std::shared_ptr<const AudioClip> clip, bool isLoop) {
    AudioSource& music = Music();
    music.Stop();
    music.SetClip(std::move(clip));
    music.SetLoop(isLoop);
    music.Play();
}

void AudioManager::PlaySound(std::shared_ptr<const AudioClip> clip, float pitch) {
    AudioSource& sound = Sound();
    sound.SetPitch(pitch);
    sound.PlayOneShot(std::move(clip));
}

void AudioManager::Start() {
    // A missing key gives full volume, which the setter then stores.
    SetMusicVolume(Preferences::GetFloat(MUSIC_VOLUME_KEY, 1));
    SetSoundVolume(Preferences::GetFloat(SOUND_VOLUME_KEY, 1));
    Log::Info(fmt::format("musicVolume: {0}, soundVolume: {1}", musicVolume(), soundVolume()));
}

}  // namespace frogjump::audio
