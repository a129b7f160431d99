/*
 * Loads a scene holding the audio singletons and the autoplay object twice and reads the recorded
 * audio events to see the music started again each time. The scene is registered by name in the
 * fixture's constructor, and each LoadScene call is followed by two frames before the results are
 * read.
 */
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/sound/AudioRecorder.h"
#include "scenes/AudioObjects.h"
#include "tests/platform/RuntimeFixture.h"
#include "tests/platform/services/TemporaryPreferences.h"

namespace frogjump::scenes::testing {
namespace {

using namespace platform;
using audio::AudioManager;

class AudioObjectsTest : public ::testing::Test {
  protected:
    static constexpr const char* SCENE = "AudioObjectsTest.Music";

    AudioObjectsTest() {
        SceneManager::Register(SCENE, [](Scene& scene) {
            AddAudioSingletons(scene);
            AddAudioAutoPlay(scene);
        });
    }

    // The Play requests made on the music channel, by start time.
    std::vector<AudioEvent> MusicStarts() {
        std::vector<AudioEvent> starts;
        // The cast is unchecked: it relies on the runtime's audio being an AudioRecorder. The
        // manager must exist as well, since its channel picks out the music.
        auto& recorder = static_cast<AudioRecorder&>(runtime.GetAudio());
        for (const AudioEvent& event : recorder.Events()) {
            if (event.kind == AudioEvent::Kind::Play &&
                event.channel == AudioManager::instance()->musicAudioSource->Channel()) {
                starts.push_back(event);
            }
        }
        return starts;
    }

    // Declared before the runtime, so the preferences and the log capture are in place when it is
    // built and outlast it.
    platform::testing::TemporaryPreferences preferences;
    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
};

TEST_F(AudioObjectsTest, EverySceneStartRestartsTheLoopingMusicOnTheSurvivingManager) {
    SceneManager::LoadScene(SCENE);
    driver.StepFrames(2);
    ASSERT_NE(AudioManager::instance(), nullptr);
    AudioManager* manager = AudioManager::instance();
    std::vector<AudioEvent> starts = MusicStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].clipName, "alohaOe");
    EXPECT_TRUE(starts[0].settings.loop);
    EXPECT_TRUE(manager->musicAudioSource->IsPlaying());

    // Moves the clock on, so the second start gets a later time than the first.
    driver.StepSeconds(1);
    SceneManager::LoadScene(SCENE);
    driver.StepFrames(2);
    EXPECT_EQ(AudioManager::instance(), manager);
    starts = MusicStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_GT(starts[1].time, starts[0].time);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

}  // namespace
}  // namespace frogjump::scenes::testing
