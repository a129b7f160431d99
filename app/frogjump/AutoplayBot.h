#pragma once

#include <functional>
#include <optional>

#include "platform/events/Event.h"
#include "platform/math/Vector3.h"

namespace frogjump::platform {
class GameObject;
class HeadlessDriver;
class Object;
}  // namespace frogjump::platform

namespace frogjump::app {

// How one run is to be played.
struct RunPlan {
    // After this many landings the bot aims short on purpose, so that the run ends in a fall.
    std::optional<int> missAfter;
    // A run that never misses ends here, with the scene left as it is.
    int maxLandings = 30;
};

struct Landing {
    int number = 0;
    float charge = 0;
    platform::Vector3 stage;
    // Horizontal distance of the frog from the stage's centre once it has settled.
    float offCentre = 0;
};

struct RunResult {
    int landings = 0;
    int jumps = 0;
    int score = 0;
    bool fell = false;
    // The frog neither landed nor fell within the time a jump can take.
    bool stuck = false;
    // The score changed while the fallen frog sank: the run was not over at its fall.
    bool scoredAfterFall = false;
};

// Plays the "Game" scene through the headless driver as a player would: for each turn it works
// out the charge that carries the frog to the centre of the next stage, holds the pointer for
// that many frames and lets go.
class AutoplayBot {
  public:
    explicit AutoplayBot(platform::HeadlessDriver& driver);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Loads "Game" afresh and plays it until the frog falls or the plan's landings are done.
    RunResult PlayRun(const RunPlan& plan, const std::function<void(const Landing&)>& onLanding);
    // Plays the "Game" scene that has just started.
    RunResult PlayLoadedRun(const RunPlan& plan,
                            const std::function<void(const Landing&)>& onLanding);

  private:
    enum class Outcome { None, Succeed, Same, Fail };

    void OnFrogJumpSucceed(platform::Object* sender, const platform::EventArgs* e);
    void OnFrogJumpSame(platform::Object* sender, const platform::EventArgs* e);
    void OnFrogJumpFail(platform::Object* sender, const platform::EventArgs* e);

    // The horizontal distance to fly for this turn, along `direction`.
    float AimDistance(const platform::GameObject& frog, bool miss,
                      platform::Vector3& direction) const;
    // Frames to hold for a flight of `distance`; rounded up when `atLeast`.
    int HoldFrames(const platform::GameObject& frog, float distance, bool atLeast) const;
    // Holds for `frames` frames and lets go; the charge the input measures.
    float Jump(int frames);
    Outcome AwaitOutcome();
    void Settle(const platform::GameObject& frog);

    platform::HeadlessDriver& _driver;
    Outcome _outcome = Outcome::None;
};

}  // namespace frogjump::app
