/*
 * Looks up, as its scene starts, the two singletons that register themselves in Awake, and hands
 * the asset's clip to the manager; if either is missing, it only logs.
 */
#include "audio/AudioAutoPlay.h"

#include "audio/AudioAsset.h"
#include "audio/AudioManager.h"
#include "platform/services/Log.h"

namespace frogjump::audio {

using namespace platform;

void AudioAutoPlay::Start() {
    AudioManager* manager = AudioManager::instance();
    AudioAsset* asset = AudioAsset::instance();
    if (manager == nullptr || asset == nullptr) {
        Log::Error("AudioAutoPlay: the scene has no AudioManager or AudioAsset; no music plays");
        return;
    }
    manager->PlayMusic(asset->alohaOe, true);
}

}  // namespace frogjump::audio
