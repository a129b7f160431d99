/*
 * Builds the "Demo" scene, in which a box dropped from height 3 keeps hopping on a platform.
 * Registration only hands the builder to the scene manager, and the objects are made when the
 * builder runs. From then on the collision callback stamps and logs each landing, and the frame
 * update turns that stamp into one upward impulse.
 */
#include "app/frogjump/DemoScene.h"

#include <fmt/format.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"

namespace frogjump::app {

namespace {

using namespace platform;

// Hops straight up a moment after each landing.
class Hopper : public Component {
  protected:
    void Update() override {
        // A negative time means that no landing is waiting for its hop. Clearing it along with the
        // push gives one impulse per landing; left set, the later frames would push again.
        if (_landedAt >= 0 && Time::Now() - _landedAt > 0.5f) {
            _landedAt = -1;
            GetComponent<Rigidbody>()->AddForce({0, 4, 0}, ForceMode::Impulse);
        }
    }

    void OnCollisionEnter(const Collision& collision) override {
        ++_landings;
        _landedAt = Time::Now();
        Log::Info(fmt::format("landing {} on {} at t = {:.2f} s, height {:.2f}", _landings,
                              collision.gameObject->Name(), Time::Now(),
                              GetTransform().Position().y));
    }

  private:
    int _landings = 0;
    float _landedAt = -1;
};

void BuildDemo(Scene& scene) {
    GameObject& platform = scene.CreateObject("Platform");
    platform.AddComponent<BoxCollider>().SetSize({3, 1, 3});

    GameObject& box = scene.CreateObject("Hopper");
    box.GetTransform().SetPosition({0, 3, 0});
    box.AddComponent<BoxCollider>();
    box.AddComponent<Rigidbody>();
    box.AddComponent<Hopper>();
}

}  // namespace

void RegisterDemoScene() {
    SceneManager::Register("Demo", &BuildDemo);
}

}  // namespace frogjump::app
