#pragma once

#include <memory>

#include "audio/SurvivingSingleton.h"
#include "platform/sound/AudioClip.h"

namespace frogjump::audio {

// Holds the background music for every scene.
class AudioAsset : public SurvivingSingleton<AudioAsset> {
  public:
    // Set in the scene.
    std::shared_ptr<const platform::AudioClip> alohaOe;

    static constexpr auto Settings() { return std::tuple{&AudioAsset::alohaOe}; }
};

}  // namespace frogjump::audio
