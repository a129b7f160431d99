/*
 * Gives physics tests a running headless world, helpers that fill it with boxes, and a component
 * that logs the callbacks it gets. A test creates its objects, steps time through the driver, then
 * reads transforms, velocities or the recorded calls. Contact and trigger callbacks all end in one
 * recording function, so the list keeps their order of arrival across both kinds.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

namespace frogjump::platform::testing {

// Writes down every contact and trigger callback its object receives, and can run an action
// from inside one.
class CallbackRecorder : public Component {
  public:
    struct Call {
        std::string kind;
        // Held as a string, so an entry can still be read after the other object is gone.
        std::string other;
        Collision collision;
    };

    std::vector<Call> calls;
    std::function<void(const std::string& kind, Collider& other)> onCall;

    int Count(const std::string& kind) const {
        int count = 0;
        for (const Call& call : calls) {
            count += call.kind == kind ? 1 : 0;
        }
        return count;
    }
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Call& call : calls) {
            kinds.push_back(call.kind + " " + call.other);
        }
        return kinds;
    }

  protected:
    void OnCollisionEnter(const Collision& collision) override {
        Record("enter", *collision.collider, collision);
    }
    void OnCollisionExit(const Collision& collision) override {
        Record("exit", *collision.collider, collision);
    }
    // Triggers bring no contact data, so these three store a default Collision.
    void OnTriggerEnter(Collider& other) override { Record("trigger enter", other, {}); }
    void OnTriggerStay(Collider& other) override { Record("trigger stay", other, {}); }
    void OnTriggerExit(Collider& other) override { Record("trigger exit", other, {}); }

  private:
    void Record(const std::string& kind, Collider& other, const Collision& collision) {
        // Stored before the action runs, so an action that looks at `calls` already finds the
        // event that started it.
        calls.push_back({kind, other.GetGameObject().Name(), collision});
        if (onCall) {
            onCall(kind, other);
        }
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    // One fixed step per frame.
    static constexpr float STEP = Runtime::FIXED_STEP_SECONDS;

    // Adds a collider but no Rigidbody, so the simulation does not move the box.
    GameObject& StaticBox(const std::string& name, Vector3 position, Vector3 size = Vector3::One(),
                          bool trigger = false) {
        GameObject& object = GameObject::Create(name);
        object.GetTransform().SetPosition(position);
        auto& box = object.AddComponent<BoxCollider>();
        box.SetSize(size);
        box.SetTrigger(trigger);
        return object;
    }

    GameObject& DynamicBox(const std::string& name, Vector3 position, float mass = 1) {
        GameObject& object = GameObject::Create(name);
        object.GetTransform().SetPosition(position);
        object.AddComponent<BoxCollider>();
        object.AddComponent<Rigidbody>().SetMass(mass);
        return object;
    }

    static CallbackRecorder& Recorder(GameObject& object) {
        return object.AddComponent<CallbackRecorder>();
    }

    void StepSeconds(float seconds) {
        // Rounds to the nearest whole step. 0.1 / 0.02 may come out just under 5 in floating
        // point, and the bare cast would then run 4 steps.
        driver.StepFrames(static_cast<int>(seconds / STEP + 0.5f), STEP);
    }

    // Must stay declared before the driver, which takes a reference to it: members are built in
    // this order and destroyed in reverse.
    Runtime runtime;
    HeadlessDriver driver{runtime};
};

}  // namespace frogjump::platform::testing
