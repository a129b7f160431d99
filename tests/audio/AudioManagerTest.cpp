/*
 * Runs the audio manager inside a headless runtime and checks what its setters leave behind. A
 * test loads the singleton scene, which starts the manager, then calls it and compares the two
 * audio sources, the stored preferences, the log or the recorder's events. The preferences link
 * one start to the next: a volume found there is applied at startup, and a volume set later is
 * written back. The scene has to be loaded before the manager is asked for, because the fixture's
 * accessor throws while there is no instance.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "audio/AudioAsset.h"
#include "platform/engine/GameObject.h"
#include "platform/services/Preferences.h"
#include "tests/audio/AudioFixture.h"

namespace frogjump::audio::testing {
namespace {

using namespace platform;

class AudioManagerTest : public AudioFixture {};

// With neither key stored, both channels start at 1, and startup itself writes that value back: no
// setter is called here, yet both keys exist afterwards.
TEST_F(AudioManagerTest, FirstRunPlaysAtFullVolumeAndStoresBothVolumes) {
    LoadAndStart(AUDIO_SCENE);
    EXPECT_EQ(Manager().musicAudioSource->Volume(), 1);
    EXPECT_EQ(Manager().soundAudioSource->Volume(), 1);
    ASSERT_TRUE(Preferences::HasKey("musicVolume"));
    ASSERT_TRUE(Preferences::HasKey("soundVolume"));
    EXPECT_EQ(Preferences::GetFloat("musicVolume"), 1);
    EXPECT_EQ(Preferences::GetFloat("soundVolume"), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Information, "musicVolume: 1, soundVolume: 1"));
}

// Each row is one start of the game with its own stored volumes. A missing one counts as 1, while
// a stored 0 stays 0 and is not taken for missing.
TEST_F(AudioManagerTest, StoredVolumesAreAppliedAndLoggedAsPlainDecimals) {
    struct Case {
        std::optional<float> music;
        std::optional<float> sound;
        const char* logged;
    };
    // The float nearest to 0.3 is about 0.300000012, so the expected text also pins the
    // formatting: the log has to show the short decimal, not the widened value.
    for (const Case& c : {Case{0.3f, std::nullopt, "musicVolume: 0.3, soundVolume: 1"},
                          Case{0.5f, 0.25f, "musicVolume: 0.5, soundVolume: 0.25"},
                          Case{0, 0.7f, "musicVolume: 0, soundVolume: 0.7"}}) {
        SCOPED_TRACE(c.logged);
        // Startup stores both volumes, so a row that wants a key absent can't rely on what an
        // earlier row left behind.
        Preferences::DeleteKey("musicVolume");
        Preferences::DeleteKey("soundVolume");
        if (c.music) {
            Preferences::SetFloat("musicVolume", *c.music);
        }
        if (c.sound) {
            Preferences::SetFloat("soundVolume", *c.sound);
        }
        // Without this, a line logged by an earlier start could satisfy the check below.
        log.Clear();
        // Stored volumes are read at startup, so every row needs a new runtime, created after its
        // preferences are written. The fixture's LoadAndStart won't do here, as it steps the
        // fixture's own driver.
        Runtime fresh;
        HeadlessDriver freshDriver(fresh);
        SceneManager::LoadScene(AUDIO_SCENE);
        freshDriver.StepFrames(2);
        EXPECT_EQ(Manager().musicVolume(), c.music.value_or(1));
        EXPECT_EQ(Manager().musicAudioSource->Volume(), c.music.value_or(1));
        EXPECT_EQ(Manager().soundAudioSource->Volume(), c.sound.value_or(1));
        EXPECT_THAT(log.Texts(LogLevel::Information), ::testing::Contains(c.logged));
    }
}

// A volume above the range is clamped before it is applied and stored, so 1.5 plays and is saved
// as 1. NaN is refused with an exception, and the refusal comes before the store: the preference
// still holds 0.4.
TEST_F(AudioManagerTest, SettingAVolumeAppliesAndStoresIt) {
    LoadAndStart(AUDIO_SCENE);
    Manager().SetMusicVolume(0.4f);
    Manager().SetSoundVolume(1.5f);
    EXPECT_EQ(Manager().musicAudioSource->Volume(), 0.4f);
    EXPECT_EQ(Preferences::GetFloat("musicVolume"), 0.4f);
    EXPECT_EQ(Manager().soundVolume(), 1) << "volumes are 0..1";
    EXPECT_EQ(Preferences::GetFloat("soundVolume"), 1) << "what is stored is what plays";
    EXPECT_THROW(Manager().SetMusicVolume(std::nanf("")), std::invalid_argument);
    EXPECT_EQ(Preferences::GetFloat("musicVolume"), 0.4f);
}

// Ducking is for a moment (an ad): the player's volume stays what is stored and read, and a
// volume chosen meanwhile is the one the music comes back to.
TEST_F(AudioManagerTest, DuckedMusicPlaysLowAndComesBackToThePlayersVolume) {
    LoadAndStart(AUDIO_SCENE);
    Manager().SetMusicVolume(0.8f);
    Manager().SetMusicDucked(true);
    // Ducking twice must not compound: the music plays at 0.8 times the share, not 0.8 times the
    // share squared.
    Manager().SetMusicDucked(true);
    EXPECT_FLOAT_EQ(Manager().musicAudioSource->Volume(), 0.8f * AudioManager::DUCKED_MUSIC_SHARE);
    EXPECT_EQ(Manager().musicVolume(), 0.8f);
    EXPECT_EQ(Preferences::GetFloat("musicVolume"), 0.8f);
    EXPECT_EQ(Manager().soundAudioSource->Volume(), 1) << "sounds are not ducked";

    // A change made while ducked is stored in full but heard at the reduced share.
    Manager().SetMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(Manager().musicAudioSource->Volume(), 0.5f * AudioManager::DUCKED_MUSIC_SHARE);
    EXPECT_EQ(Preferences::GetFloat("musicVolume"), 0.5f);

    Manager().SetMusicDucked(false);
    // Compared exactly, unlike the ducked products: the source gets back the chosen 0.5 itself,
    // without a rounding error left over from ducking.
    EXPECT_EQ(Manager().musicAudioSource->Volume(), 0.5f);
    EXPECT_EQ(Manager().musicVolume(), 0.5f);
}

TEST_F(AudioManagerTest, MuteReadsTrueOnlyWhenBothChannelsAreMuted) {
    LoadAndStart(AUDIO_SCENE);
    struct Case {
        bool music;
        bool sound;
        bool mute;
    };
    // All four combinations, which tells "both muted" apart from "either muted": one muted channel
    // alone must read as not muted.
    for (Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                   Case{true, true, true}}) {
        Manager().SetIsMuteMusic(c.music);
        Manager().SetIsMuteSound(c.sound);
        EXPECT_EQ(Manager().musicAudioSource->IsMuted(), c.music);
        EXPECT_EQ(Manager().soundAudioSource->IsMuted(), c.sound);
        EXPECT_EQ(Manager().isMute(), c.mute);
    }
    for (bool mute : {true, false}) {
        // Both channels first get the opposite state, so the check passes only if the joint setter
        // really changes each of them.
        Manager().SetIsMuteMusic(!mute);
        Manager().SetIsMute(mute);
        EXPECT_EQ(Manager().isMuteMusic(), mute);
        EXPECT_EQ(Manager().isMuteSound(), mute);
    }
}

TEST_F(AudioManagerTest, MusicRestartsWithTheNewClipAndSoundsOverlapIt) {
    LoadAndStart(AUDIO_SCENE);
    // One second of silence for the music and a tenth of a second for the sound, both mono. No
    // frame is stepped after playback starts, so neither clip has time to run out before the
    // recorder is asked.
    auto theme = AudioClip::FromSamples("theme", std::vector<int16_t>(22050, 0), 22050, 1);
    auto jump = AudioClip::FromSamples("jump", std::vector<int16_t>(2205, 0), 22050, 1);
    // This first track loops and the next one doesn't, so the checks also show that the loop
    // setting is not carried over to the new clip.
    Manager().PlayMusic(AudioAsset::instance()->alohaOe, true);
    Manager().PlayMusic(theme, false);
    Manager().PlaySound(jump, 1.5f);
    Manager().PlaySound(jump, 0.5f);

    AudioDevice::ChannelId music = Manager().musicAudioSource->Channel();
    AudioDevice::ChannelId sound = Manager().soundAudioSource->Channel();
    std::vector<RecordedSound> musicPlaying = Recorder().Audible(music);
    ASSERT_EQ(musicPlaying.size(), 1u);
    EXPECT_EQ(musicPlaying[0].clip, theme);
    EXPECT_FALSE(musicPlaying[0].settings.loop);
    std::vector<RecordedSound> sounds = Recorder().Audible(sound);
    ASSERT_EQ(sounds.size(), 2u) << "the second sound does not cut the first";
    EXPECT_TRUE(sounds[0].oneShot);
    std::vector<float> startPitches;
    // Pitch is read from the start events, in call order, so each shot is checked with the pitch
    // it began with. Exactly two are expected, which also shows that music does not start as a
    // one-shot.
    for (const AudioEvent& event : Recorder().Events()) {
        if (event.kind == AudioEvent::Kind::PlayOneShot) {
            startPitches.push_back(event.settings.pitch);
        }
    }
    EXPECT_THAT(startPitches, ::testing::ElementsAre(1.5f, 0.5f));
}

TEST_F(AudioManagerTest, ASecondCopyInAReloadedSceneRemovesItselfAndKeepsTheFirst) {
    LoadAndStart(AUDIO_SCENE);
    AudioManager* first = &Manager();
    AudioAsset* firstAsset = AudioAsset::instance();
    // Marks the first manager, so its state can be recognized after the reloads.
    Manager().SetIsMuteMusic(true);
    LoadAndStart(AUDIO_SCENE);
    LoadAndStart(AUDIO_SCENE);

    EXPECT_EQ(AudioManager::instance(), first);
    EXPECT_EQ(AudioAsset::instance(), firstAsset);
    EXPECT_TRUE(Manager().isMuteMusic()) << "the survivor keeps its state";
    // The survivors live in the persistent scene, so the active scene should hold neither object:
    // one found here would be a duplicate that failed to remove itself.
    EXPECT_EQ(runtime.ActiveScene().Find("AudioManager"), nullptr);
    EXPECT_EQ(runtime.ActiveScene().Find("AudioAsset"), nullptr);
    EXPECT_EQ(&first->GetGameObject().GetScene(), &runtime.PersistentScene());
}

}  // namespace
}  // namespace frogjump::audio::testing
