#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/events/Event.h"

namespace frogjump::platform {

// What an ad load asks for: here only the devices whose traffic is test traffic.
struct AdRequest {
    std::vector<std::string> testDevices;

    class Builder;
};

class AdRequest::Builder {
  public:
    Builder& AddTestDevice(std::string deviceId) {
        _request.testDevices.push_back(std::move(deviceId));
        return *this;
    }
    AdRequest Build() const { return _request; }

  private:
    AdRequest _request;
};

// Ad sizes in density-independent pixels.
struct AdSize {
    int width = 0;
    int height = 0;

    static constexpr AdSize Banner() { return {320, 50}; }
    constexpr bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };

struct AdFailedToLoadEventArgs : EventArgs {
    std::string message;
};

// What a rewarded video pays out once watched.
struct Reward : EventArgs {
    std::string type;
    double amount = 0;
};

}  // namespace frogjump::platform
