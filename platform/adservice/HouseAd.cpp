/*
 * Moves an ad through Empty, Loading, Loaded and Showing, with `_mutex` guarding the state between
 * the game's calls and the worker's jobs. StartLoad posts a delayed FinishLoad, which draws the
 * fill and announces the outcome. BeginShow takes a loaded ad and EndShow empties it, so each show
 * needs a load of its own. Destroy is final.
 */
#include "platform/adservice/HouseAd.h"

#include <fmt/format.h>

#include "platform/adservice/HouseAdService.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

bool HouseAd::IsLoaded() const {
    std::lock_guard lock(_mutex);
    return _state == State::Loaded && !_destroyed;
}

std::string HouseAd::Creative() const {
    std::lock_guard lock(_mutex);
    return _creative;
}

void HouseAd::Destroy() {
    std::lock_guard lock(_mutex);
    if (_state == State::Showing && !_destroyed) {
        // Its close will announce nothing, so it leaves the screen now.
        _service.FullScreenEnded();
    }
    _destroyed = true;
    // Leaving Showing makes a later EndShow do nothing, so FullScreenEnded is not called twice for
    // one show.
    _state = State::Empty;
}

bool HouseAd::IsDestroyed() const {
    std::lock_guard lock(_mutex);
    return _destroyed;
}

bool HouseAd::IsLive() const {
    return !IsDestroyed();
}

void HouseAd::StartLoad(const AdRequest&, const std::string& adUnitId) {
    uint64_t load = 0;
    {
        std::lock_guard lock(_mutex);
        if (_destroyed) {
            Log::Warning(fmt::format("Ad '{}' was destroyed; the load is ignored", adUnitId));
            return;
        }
        // An ad already loaded may load again; it cannot be shown until that load fills.
        if (_state == State::Loading || _state == State::Showing) {
            Log::Warning(
                fmt::format("Ad '{}' is busy loading or showing; the load is ignored", adUnitId));
            return;
        }
        _state = State::Loading;
        load = ++_loads;
    }
    // The job shares ownership, so the ad outlives the delay even if the game lets go of it. The
    // ad must therefore be held by a shared_ptr.
    _service.Worker().Post(
        AdWorker::Milliseconds(_service.Settings().loadDelayMilliseconds),
        [self = shared_from_this(), load, adUnitId] { self->FinishLoad(load, adUnitId); });
}

void HouseAd::FinishLoad(uint64_t load, const std::string& adUnitId) {
    HouseAdService::Fill fill = _service.DrawFill(adUnitId);
    {
        std::lock_guard lock(_mutex);
        // An ad destroyed during the delay ends here and raises no event.
        if (_destroyed || load != _loads || _state != State::Loading) {
            return;
        }
        _state = fill.filled ? State::Loaded : State::Empty;
        if (fill.filled) {
            _creative = fill.creativeOrMessage;
        }
    }
    // Raised after the lock is released, so that a handler can call methods such as IsLoaded or
    // Destroy, which take it themselves.
    if (fill.filled) {
        OnAdLoaded.Raise(this, EventArgs{});
        Loaded();
    } else {
        AdFailedToLoadEventArgs failure;
        failure.message = fill.creativeOrMessage;
        OnAdFailedToLoad.Raise(this, failure);
    }
}

bool HouseAd::BeginShow(const char* kind) {
    std::lock_guard lock(_mutex);
    if (_state != State::Loaded || _destroyed) {
        Log::Warning(fmt::format("{} is not loaded; nothing is shown", kind));
        return false;
    }
    _state = State::Showing;
    _service.FullScreenBegan();
    return true;
}

void HouseAd::EndShow() {
    std::lock_guard lock(_mutex);
    if (_state == State::Showing) {
        _state = State::Empty;
        _service.FullScreenEnded();
    }
}

}  // namespace frogjump::platform
