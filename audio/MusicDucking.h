#pragma once

#include "platform/engine/Component.h"

namespace frogjump::audio {

// Keeps the music low while a full-screen ad (an interstitial or a rewarded video) is on screen
// and brings it back once the ad has closed. It sits beside the AudioManager. The ad service
// shows and closes ads on its own thread, so the service's state is read here, each frame, on
// the main thread, rather than acted on from the service's events.
class MusicDucking : public platform::Component {
  protected:
    void Update() override;
};

}  // namespace frogjump::audio
