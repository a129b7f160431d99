/*
 * Shows a total of seconds as a countdown from a fixed date. Start hides the labels and subscribes
 * to two events: a filled profile makes Init fetch the total, and a reported change replaces it.
 * Both then ease the labels to the new remainder. `_isPauseUpdate` starts true and holds Update
 * back until the first easing is over; after that Update writes the remainder every frame.
 */
#include "screens/TotalSecondsUI.h"

#include "backend/FirebaseHelper.h"
#include "backend/PlayerData.h"
#include "platform/async/Delay.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/services/Clock.h"
#include "screens/SecondsBreakdown.h"

namespace frogjump::screens {

using namespace platform;
using backend::FirebaseHelper;
using backend::PlayerData;

void TotalSecondsUI::Start() {
    DontDestroyOnLoad(GetGameObject());
    ClearAllEasingNumber();
    Show(false);
    PlayerData::OnInitialized.Add(this, &TotalSecondsUI::OnPlayerDataInitialized);
    FirebaseHelper::onTotalSecondsChanged.Add(this, &TotalSecondsUI::OnTotalSecondsChanged);
}

void TotalSecondsUI::OnDestroy() {
    // Both: a handler left behind would be called on a destroyed display.
    PlayerData::OnInitialized.Remove(this, &TotalSecondsUI::OnPlayerDataInitialized);
    FirebaseHelper::onTotalSecondsChanged.Remove(this, &TotalSecondsUI::OnTotalSecondsChanged);
}

void TotalSecondsUI::Update() {
    // Before the first total arrives `_timeSpan` is 0, and the remainder would be a large negative
    // number.
    if (_isPauseUpdate) {
        return;
    }
    SetTotalTimeFormat(Remaining(), 0).Forget();
}

std::chrono::seconds TotalSecondsUI::Remaining() const {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Time::UtcNow() - birthDateUtc);
    // A total of 100 seconds with 40 elapsed leaves 60. Nothing clamps the result, so it is
    // negative once more time has passed than the total.
    return _timeSpan - elapsed;
}

Task<> TotalSecondsUI::SetTotalTimeFormat(std::chrono::seconds timeSpan,
                                          std::int32_t millisecondsDuration) {
    SecondsBreakdown parts = SecondsBreakdown::Of(timeSpan.count(), YEAR_DAYS, MONTH_DAYS);
    yearEasingNumber->SetValue(parts.years, millisecondsDuration);
    monthEasingNumber->SetValue(parts.months, millisecondsDuration);
    dayEasingNumber->SetValue(parts.days, millisecondsDuration);
    hourEasingNumber->SetValue(parts.hours, millisecondsDuration);
    minuteEasingNumber->SetValue(parts.minutes, millisecondsDuration);
    secondEasingNumber->SetValue(parts.seconds, millisecondsDuration);
    // The per-frame call passes 0 and ends here without waiting, leaving the pause flag alone.
    if (millisecondsDuration < 1) {
        co_return;
    }
    Ref<TotalSecondsUI> self(this);
    // Without the pause, the next frame's Update would set the labels with duration 0 and cut the
    // easing short.
    _isPauseUpdate = true;
    co_await Delay(millisecondsDuration);
    if (self) {
        self->_isPauseUpdate = false;
    }
}

void TotalSecondsUI::OnPlayerDataInitialized() {
    Init().Forget();
}

Task<> TotalSecondsUI::Init() {
    Ref<TotalSecondsUI> self(this);
    Show(true);
    std::int64_t seconds =
        co_await FirebaseHelper::InitTotalSeconds(PlayerData::instance().GetApp());
    // The object survives scene loads but can still be destroyed during the fetch, so the total is
    // stored only if it is there.
    if (self) {
        self->_timeSpan = std::chrono::seconds(seconds);
        self->StartEasedUpdate();
    }
}

void TotalSecondsUI::OnTotalSecondsChanged(std::int64_t seconds) {
    _timeSpan = std::chrono::seconds(seconds);
    StartEasedUpdate();
}

void TotalSecondsUI::StartEasedUpdate() {
    SetTotalTimeFormat(Remaining(), EASING_MILLISECONDS).Forget();
}

void TotalSecondsUI::ClearAllEasingNumber() {
    // The list holds the addresses of the members, so the loop works on the labels' own
    // references, not copies.
    for (auto* label : {&yearEasingNumber, &monthEasingNumber, &dayEasingNumber, &hourEasingNumber,
                        &minuteEasingNumber, &secondEasingNumber}) {
        (*label)->SetValue(0, 0);
    }
}

void TotalSecondsUI::Show(bool isVisible) {
    // Children only: the countdown on this object keeps running while they are hidden.
    for (Transform* child : GetTransform().Children()) {
        child->GetGameObject().SetActive(isVisible);
    }
}

}  // namespace frogjump::screens
