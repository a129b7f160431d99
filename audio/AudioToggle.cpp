/*
 * Connects a toggle to the audio manager in one direction: Start copies the mute state into the
 * toggle once, and from then on the toggle's changes are pushed to both channels. Muting done
 * elsewhere later does not move the toggle.
 */
#include "audio/AudioToggle.h"

#include "audio/AudioManager.h"
#include "platform/engine/GameObject.h"
#include "platform/services/Log.h"

namespace frogjump::audio {

using namespace platform;

namespace {

AudioManager* Manager() {
    AudioManager* manager = AudioManager::instance();
    if (manager == nullptr) {
        Log::Error("AudioToggle: the scene has no AudioManager");
    }
    return manager;
}

}  // namespace

void AudioToggle::Start() {
    AudioManager* manager = Manager();
    Toggle* toggle = GetComponent<Toggle>();
    if (toggle == nullptr) {
        Log::Error("AudioToggle needs a Toggle on its object");
    }
    // Checked only after both lookups, so that both problems are logged.
    if (manager == nullptr || toggle == nullptr) {
        return;
    }
    // Shown before listening, so that showing the current state is not taken for a change.
    toggle->SetIsOnWithoutNotify(manager->isMute());
    toggle->onValueChanged.Add(this, &AudioToggle::OnToggleValueChanged);
    // Kept only once the handler is added, so OnDestroy has nothing to remove when Start gave up.
    _toggle = toggle;
}

void AudioToggle::OnDestroy() {
    if (_toggle) {
        _toggle->onValueChanged.Remove(this, &AudioToggle::OnToggleValueChanged);
    }
}

void AudioToggle::OnToggleValueChanged(bool value) {
    if (AudioManager* manager = Manager()) {
        manager->SetIsMuteMusic(value);
        manager->SetIsMuteSound(value);
    }
}

}  // namespace frogjump::audio
