#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "audio/AudioManager.h"
#include "platform/sound/AudioRecorder.h"
#include "scenes/AudioObjects.h"
#include "tests/gameplay/GameSceneFixture.h"
#include "tests/platform/services/TemporaryPreferences.h"

namespace frogjump::gameplay::testing {
namespace {

// The game scene with the audio singletons that the earlier scenes leave behind; reads what the
// sound channel was asked to play.
class JumpSoundsTest : public GameSceneTest {
  protected:
    static constexpr const char* AUDIO_SCENE = "JumpSoundsTest.Audio";

    void SetUp() override {
        SceneManager::Register(AUDIO_SCENE, scenes::AddAudioSingletons);
        SceneManager::LoadScene(AUDIO_SCENE);
        StepFrames(2);
        GameSceneTest::SetUp();
        MarkSounds();
    }

    audio::AudioManager& Manager() const { return *audio::AudioManager::instance(); }
    AudioRecorder& Recorder() { return dynamic_cast<AudioRecorder&>(runtime.GetAudio()); }

    // Later reads see only what is played from now on.
    void MarkSounds() {
        _mark = Recorder().Events().size();
        events.clear();
    }
    std::vector<AudioEvent> Sounds() {
        const auto& all = Recorder().Events();
        std::vector<AudioEvent> sounds;
        AudioDevice::ChannelId channel = Manager().soundAudioSource->Channel();
        std::copy_if(all.begin() + static_cast<std::ptrdiff_t>(_mark), all.end(),
                     std::back_inserter(sounds), [&](const AudioEvent& event) {
                         return event.kind == AudioEvent::Kind::PlayOneShot &&
                                event.channel == channel;
                     });
        return sounds;
    }
    int Played(const std::string& clip) {
        auto sounds = Sounds();
        return static_cast<int>(std::count_if(sounds.begin(), sounds.end(),
                                              [&](const auto& s) { return s.clipName == clip; }));
    }
    std::vector<float> ChargePitches() {
        std::vector<float> pitches;
        for (const AudioEvent& sound : Sounds()) {
            if (sound.clipName == "charge") {
                pitches.push_back(sound.settings.pitch);
            }
        }
        return pitches;
    }

    platform::testing::TemporaryPreferences preferences;

  private:
    size_t _mark = 0;
};

TEST_F(JumpSoundsTest, ChargeBlipsClimbAScaleWhileHeldAndStopWithTheRelease) {
    driver.Press();
    // Past the full charge, which one real second of holding reaches.
    StepSeconds(1.3f);
    std::vector<float> pitches = ChargePitches();

    ASSERT_GE(pitches.size(), 12u);
    EXPECT_TRUE(std::is_sorted(pitches.begin(), pitches.end()));
    EXPECT_FLOAT_EQ(pitches.front(), 1);
    EXPECT_FLOAT_EQ(pitches.back(), 2);
    // A climb through the scale, not a jump to the top.
    EXPECT_GE(std::set<float>(pitches.begin(), pitches.end()).size(), 10u);

    driver.Release();
    StepFrames(1);
    size_t blips = ChargePitches().size();
    StepSeconds(0.5f);
    EXPECT_EQ(ChargePitches().size(), blips);
    EXPECT_EQ(Played("takeOff"), 1);
}

// A press while the frog is in the air is not seen by the input, so it charges nothing and
// makes no blip, even when held on after the landing.
TEST_F(JumpSoundsTest, APressTheInputIgnoresMakesNoChargeSound) {
    HoldAndRelease(FramesFor(2));
    StepFrames(5);
    MarkSounds();
    driver.Press();
    ASSERT_TRUE(StepUntil([&] { return Count("succeed") + Count("same") > 0; }, 3));
    StepSeconds(0.5f);

    EXPECT_TRUE(ChargePitches().empty());
}

TEST_F(JumpSoundsTest, EveryEventOfARunPlaysItsSoundOnce) {
    struct Case {
        const char* what;
        std::function<void()> play;
        const char* event;
    };
    // In the order of a run: the fall ends it.
    const Case cases[] = {
        {"a hop back onto the same stage",
         [&] {
             HoldAndRelease(1);
             StepUntil([&] { return Count("same") > 0; }, 2);
             StepSeconds(0.5f);
         },
         "same"},
        {"a scoring jump", [&] { JumpToNextStage(); }, "succeed"},
        {"a fall",
         [&] {
             DropIntoTheFallVolume();
             StepSeconds(0.7f);
         },
         "fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkSounds();
        c.play();
        ASSERT_GE(Count(c.event), 1);

        EXPECT_EQ(Played("takeOff"), Count("start"));
        EXPECT_EQ(Played("landing"), Count("same") + Count("succeed"));
        EXPECT_EQ(Played("score"), Count("succeed"));
        EXPECT_EQ(Played("fall"), Count("fail"));
    }
}

TEST_F(JumpSoundsTest, MutingSilencesThemAndTheSoundVolumeApplies) {
    struct Case {
        bool mute;
        float volume;
    };
    for (Case c : {Case{true, 1}, Case{false, 0.4f}}) {
        SCOPED_TRACE(c.mute ? "muted" : "sounding");
        Manager().SetIsMute(c.mute);
        Manager().SetSoundVolume(c.volume);
        MarkSounds();
        JumpToNextStage();

        std::vector<AudioEvent> sounds = Sounds();
        ASSERT_GE(sounds.size(), 4u);
        for (const AudioEvent& sound : sounds) {
            EXPECT_EQ(sound.settings.mute, c.mute) << sound.clipName;
            EXPECT_FLOAT_EQ(sound.settings.volume, c.volume) << sound.clipName;
        }
    }
}

}  // namespace
}  // namespace frogjump::gameplay::testing
