#pragma once

#include <chrono>
#include <cstdint>

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/services/Clock.h"
#include "uikit/EasingNumber.h"

namespace frogjump::screens {

// The shared counter as a live countdown: the counter is a lifetime in seconds from a fixed
// birth date, and six number labels show what is left of it now as years, months, days,
// hours, minutes and seconds. Hidden until the profile is filled; then it fetches the counter,
// eases to every change the backend reports and ticks down every frame in between. Its object
// survives scene loads.
class TotalSecondsUI : public platform::Component {
  public:
    platform::Ref<uikit::EasingNumber> yearEasingNumber;
    platform::Ref<uikit::EasingNumber> monthEasingNumber;
    platform::Ref<uikit::EasingNumber> dayEasingNumber;
    platform::Ref<uikit::EasingNumber> hourEasingNumber;
    platform::Ref<uikit::EasingNumber> minuteEasingNumber;
    platform::Ref<uikit::EasingNumber> secondEasingNumber;

    static constexpr std::int32_t YEAR_DAYS = 365;

    // The last known value of the shared counter.
    std::chrono::seconds _timeSpan{0};

    static constexpr auto Settings() {
        return std::tuple{&TotalSecondsUI::yearEasingNumber,   &TotalSecondsUI::monthEasingNumber,
                          &TotalSecondsUI::dayEasingNumber,    &TotalSecondsUI::hourEasingNumber,
                          &TotalSecondsUI::minuteEasingNumber, &TotalSecondsUI::secondEasingNumber};
    }

    // Shows `timeSpan` on the six labels, eased over `millisecondsDuration`; a positive
    // duration pauses the per-frame countdown until it has passed.
    platform::Task<> SetTotalTimeFormat(std::chrono::seconds timeSpan,
                                        std::int32_t millisecondsDuration);
    // What is left of the lifetime `_timeSpan` now.
    std::chrono::seconds Remaining() const;

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static constexpr std::int32_t EASING_MILLISECONDS = 500;

    platform::Task<> Init();
    void OnPlayerDataInitialized();
    void OnTotalSecondsChanged(std::int64_t seconds);
    // Eases to the remaining time, so that the labels never pass through the whole lifetime.
    void StartEasedUpdate();
    void ClearAllEasingNumber();
    void Show(bool isVisible);

    const std::int32_t MONTH_DAYS = 30;
    const platform::Clock::UtcTime birthDateUtc =
        std::chrono::sys_days{std::chrono::year{1926} / 8 / 17};
    bool _isPauseUpdate = true;
};

}  // namespace frogjump::screens
