#pragma once

#include <string>

#include "platform/adservice/HouseAd.h"

namespace frogjump::platform {

// A banner: shown at its position as soon as it has loaded, until destroyed.
class BannerView : public HouseAd {
  public:
    BannerView(HouseAdService& service, std::string adUnitId, AdSize size, AdPosition position);

    void LoadAd(const AdRequest& request);
    const std::string& AdUnitId() const { return _adUnitId; }
    AdSize Size() const { return _size; }
    AdPosition Position() const { return _position; }
    // Whether the banner is on screen: loaded and not destroyed.
    bool IsShown() const { return IsLoaded() && !IsDestroyed(); }

  protected:
    void Loaded() override;

  private:
    std::string _adUnitId;
    AdSize _size;
    AdPosition _position;
};

// A full-screen ad shown between two moments of play; the viewer closes it after a while.
class InterstitialAd : public HouseAd {
  public:
    InterstitialAd(HouseAdService& service, std::string adUnitId);

    void LoadAd(const AdRequest& request);
    const std::string& AdUnitId() const { return _adUnitId; }
    void Show();

  private:
    std::string _adUnitId;
};

// The service's single rewarded video: loaded for an ad unit, watched for a reward.
class RewardBasedVideoAd : public HouseAd {
  public:
    Event<HouseAd*, const EventArgs&> OnAdStarted;
    Event<HouseAd*, const Reward&> OnAdRewarded;

    explicit RewardBasedVideoAd(HouseAdService& service) : HouseAd(service) {}

    void LoadAd(const AdRequest& request, const std::string& adUnitId);
    // What happens on screen is up to the viewer: the reward comes before the close only when
    // it watches to the end.
    void Show();
};

}  // namespace frogjump::platform
