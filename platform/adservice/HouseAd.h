#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/adservice/AdRequest.h"
#include "platform/events/Event.h"

namespace frogjump::platform {

class HouseAdService;

// One ad object of the house-ad service: it loads, is loaded, is shown and closes. Operations
// are safe from any thread; events are raised on the service's worker thread. Subscribe to the
// events before the first load: they are not guarded against concurrent changes.
class HouseAd : public std::enable_shared_from_this<HouseAd> {
  public:
    Event<HouseAd*, const EventArgs&> OnAdLoaded;
    Event<HouseAd*, const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    Event<HouseAd*, const EventArgs&> OnAdOpening;
    Event<HouseAd*, const EventArgs&> OnAdClosed;
    // Raised when the viewer follows the ad out of the app; house ads have no such link.
    Event<HouseAd*, const EventArgs&> OnAdLeavingApplication;

    virtual ~HouseAd() = default;
    HouseAd(const HouseAd&) = delete;
    HouseAd& operator=(const HouseAd&) = delete;

    bool IsLoaded() const;
    // The house ad that the last successful load brought; empty before.
    std::string Creative() const;
    // A destroyed ad loads and shows nothing more and raises no further events.
    void Destroy();
    bool IsDestroyed() const;

  protected:
    enum class State { Empty, Loading, Loaded, Showing };

    explicit HouseAd(HouseAdService& service) : _service(service) {}

    // Loads in the background; ignored with a warning while loading or showing.
    void StartLoad(const AdRequest& request, const std::string& adUnitId);
    // Loaded → showing; false, with a warning, when there is nothing to show.
    bool BeginShow(const char* kind);
    // Showing → empty, before the close is announced, so that a reload from the close handler
    // is accepted.
    void EndShow();
    bool IsLive() const;
    HouseAdService& Service() const { return _service; }
    // After a successful load has been announced, on the worker thread.
    virtual void Loaded() {}

  private:
    void FinishLoad(uint64_t load, const std::string& adUnitId);

    HouseAdService& _service;
    mutable std::mutex _mutex;
    State _state = State::Empty;
    bool _destroyed = false;
    // Counts loads, so that a load overtaken by a destroy raises nothing.
    uint64_t _loads = 0;
    std::string _creative;
};

}  // namespace frogjump::platform
