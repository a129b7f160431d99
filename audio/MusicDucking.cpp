/*
 * Each frame passes the ad service's full-screen state to the AudioManager, which ignores repeats;
 * without a manager, nothing happens.
 */
#include "audio/MusicDucking.h"

#include "audio/AudioManager.h"
#include "platform/adservice/HouseAdService.h"

namespace frogjump::audio {

using namespace platform;

void MusicDucking::Update() {
    if (AudioManager* manager = GetComponent<AudioManager>()) {
        manager->SetMusicDucked(HouseAdService::Shared().IsShowingFullScreen());
    }
}

}  // namespace frogjump::audio
