/*
 * Checks the link between the mute toggle and the audio manager in both directions: a click sets
 * both channels, and a newly loaded toggle takes its state from them. The manager survives a scene
 * load while the toggle is made again, so reloading gives a toggle that has to read the current
 * state.
 */
#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/ui/Toggle.h"
#include "tests/audio/AudioFixture.h"

namespace frogjump::audio::testing {
namespace {

using namespace platform;

class AudioToggleTest : public AudioFixture {
  protected:
    // Looked up on every call, because a reload replaces the object and a kept reference would
    // dangle.
    static Toggle& MuteToggle() {
        GameObject* object = GameObject::Find("AudioToggle");
        if (object == nullptr) {
            throw std::runtime_error("no AudioToggle in the scene");
        }
        return *object->GetComponent<Toggle>();
    }
};

TEST_F(AudioToggleTest, ToggleOnMutesBothChannelsAndOffUnmutesThem) {
    LoadAndStart(TOGGLE_SCENE);
    ASSERT_FALSE(MuteToggle().IsOn());
    MuteToggle().Click();
    EXPECT_TRUE(Manager().musicAudioSource->IsMuted());
    EXPECT_TRUE(Manager().soundAudioSource->IsMuted());
    MuteToggle().Click();
    EXPECT_FALSE(Manager().musicAudioSource->IsMuted());
    EXPECT_FALSE(Manager().soundAudioSource->IsMuted());
}

TEST_F(AudioToggleTest, FreshToggleShowsWhetherBothChannelsAreMuted) {
    LoadAndStart(TOGGLE_SCENE);
    Manager().SetIsMuteMusic(true);
    LoadAndStart(TOGGLE_SCENE);
    EXPECT_FALSE(MuteToggle().IsOn()) << "one muted channel is not silence";
    EXPECT_TRUE(Manager().isMuteMusic()) << "showing the state changes nothing";
    EXPECT_FALSE(Manager().isMuteSound());

    Manager().SetIsMuteSound(true);
    LoadAndStart(TOGGLE_SCENE);
    EXPECT_TRUE(MuteToggle().IsOn());
    // The toggle started on, so a single click is enough to unmute both channels.
    MuteToggle().Click();
    EXPECT_FALSE(Manager().isMuteMusic());
    EXPECT_FALSE(Manager().isMuteSound());
}

}  // namespace
}  // namespace frogjump::audio::testing
