#pragma once

#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "platform/engine/SceneManager.h"
#include "platform/sound/AudioRecorder.h"
#include "scenes/AudioObjects.h"
#include "scenes/CanvasRoot.h"
#include "tests/platform/RuntimeFixture.h"
#include "tests/platform/services/TemporaryPreferences.h"

namespace frogjump::audio::testing {

// A runtime whose preferences live in a temporary folder, and two scenes to load: one with the
// audio singletons, and one that also holds a mute toggle under its "Canvas".
class AudioFixture : public ::testing::Test {
  protected:
    static constexpr const char* AUDIO_SCENE = "AudioTest.Singletons";
    static constexpr const char* TOGGLE_SCENE = "AudioTest.Toggle";

    AudioFixture() {
        platform::SceneManager::Register(AUDIO_SCENE, scenes::AddAudioSingletons);
        platform::SceneManager::Register(TOGGLE_SCENE, [](platform::Scene& scene) {
            scenes::AddAudioSingletons(scene);
            scenes::AddAudioToggle(scenes::AddCanvas(scene));
        });
    }

    // Loads the scene and runs it up to the end of its first frame, Start included.
    void LoadAndStart(const char* scene) {
        platform::SceneManager::LoadScene(scene);
        driver.StepFrames(2);
    }

    AudioManager& Manager() {
        AudioManager* manager = AudioManager::instance();
        if (manager == nullptr) {
            throw std::runtime_error("no AudioManager");
        }
        return *manager;
    }

    platform::AudioRecorder& Recorder() {
        return static_cast<platform::AudioRecorder&>(runtime.GetAudio());
    }

    platform::testing::TemporaryPreferences preferences;
    platform::LogCapture log;
    platform::Runtime runtime;
    platform::HeadlessDriver driver{runtime};
};

}  // namespace frogjump::audio::testing
