/*
 * Listens for the frog's fall from Start to OnDestroy and then opens the result screen, now and
 * then after an advert. The event is static, so the handler has to be removed before this object
 * goes.
 */
#include "gameplay/Game.h"

#include "ads/GoogleMobileAdsManager.h"
#include "gameplay/Frog.h"
#include "platform/engine/SceneManager.h"
#include "platform/services/Random.h"

namespace frogjump::gameplay {

using namespace platform;

void Game::Start() {
    Frog::JumpFail.Add(this, &Game::OnFrogJumpFail);
}

void Game::OnDestroy() {
    Frog::JumpFail.Remove(this, &Game::OnFrogJumpFail);
}

void Game::OnBackToMain() {
    SceneManager::LoadScene("Main");
}

void Game::OnFrogJumpFail(Object*, const EventArgs*) {
    // One run end in three shows an interstitial, when one has loaded.
    if (Random::Range(0, 3) == 1) {
        ads::GoogleMobileAdsManager::instance().ShowInterstitial();
    }
    if (resultUI) {
        resultUI->SetActive(true);
    }
}

}  // namespace frogjump::gameplay
