#pragma once

namespace frogjump::platform {
class GameObject;
class Scene;
}  // namespace frogjump::platform

namespace frogjump::scenes {

// The audio singletons: "AudioManager" with its "Music" and "Sound" channels (the music kept low
// under full-screen ads), and "AudioAsset" holding the background music. Every scene that may be
// the first to load adds them; the first copies survive later loads and the later copies remove
// themselves.
void AddAudioSingletons(platform::Scene& scene);

// An object that restarts the background music when its scene starts.
void AddAudioAutoPlay(platform::Scene& scene);

// A mute toggle, 120 canvas units square, placed at the upper-right corner of `parent` (a UI
// element); on means silence.
platform::GameObject& AddAudioToggle(platform::GameObject& parent);

}  // namespace frogjump::scenes
