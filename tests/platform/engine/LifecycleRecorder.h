/*
 * Turns each lifecycle call on an object into a line of text, so that tests can compare the order
 * of calls across several objects.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace frogjump::platform::testing {

// Writes "<event> <object name>" into a shared journal for every lifecycle call.
class LifecycleRecorder : public Component {
  public:
    // Shared by all recorders and kept between tests, so a test has to clear it before it counts
    // on the contents.
    static inline std::vector<std::string> journal;

  protected:
    void Awake() override { Write("Awake"); }
    void OnEnable() override { Write("OnEnable"); }
    void Start() override { Write("Start"); }
    void Update() override { Write("Update"); }
    void OnDisable() override { Write("OnDisable"); }
    void OnDestroy() override { Write("OnDestroy"); }

  private:
    void Write(const std::string& event) {
        journal.push_back(event + " " + GetGameObject().Name());
    }
};

}  // namespace frogjump::platform::testing
