/*
 * Ties the click of the button on the same object to loading the "Game" scene; the handler added
 * on waking is removed on destruction with the same pair.
 */
#include "screens/Main.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/ui/Button.h"

namespace frogjump::screens {

using namespace platform;

void Main::Awake() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.Add(this, &Main::OnStartPlay);
    }
}

void Main::OnDestroy() {
    if (auto* button = GetComponent<Button>()) {
        button->onClick.Remove(this, &Main::OnStartPlay);
    }
}

void Main::OnStartPlay() {
    SceneManager::LoadScene("Game");
}

}  // namespace frogjump::screens
