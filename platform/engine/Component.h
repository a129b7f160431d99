#pragma once

#include <memory>
#include <tuple>

#include "platform/engine/Object.h"

namespace frogjump::platform {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Routine;

// Behaviour attached to a game object. The engine calls the lifecycle methods:
//   Awake      once, when the object is first active in a woken scene (even if disabled);
//   OnEnable   each time the component becomes enabled on an active object;
//   Start      once, before the first Update, in the frame's start phase;
//   Update     every frame while enabled on an active object;
//   OnDisable  when it stops being enabled or active, and before it is destroyed;
//   OnDestroy  once, at the end of the frame in which it (or its object) was destroyed.
//
// Settings: a component lists its public settings in a static Settings() returning a tuple of
// member pointers. Copying an object copies exactly those fields; all other state of the copy
// starts at its defaults.
class Component : public Object {
  public:
    Component() = default;

    static constexpr std::tuple<> Settings() { return {}; }

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    template <class T>
    T* GetComponent() const;

    bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled on an active object, and woken: the state in which Update runs.
    bool IsActiveAndEnabled() const { return _live; }

    // Starts a per-frame routine owned by this component. Its code runs at once up to its first
    // wait for the next frame; routines end when the component is disabled or destroyed.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // Components without per-frame work do not override this; the base marks them so that the
    // frame loop drops them after one call and they cost nothing afterwards.
    virtual void Update();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

  private:
    friend class GameObject;
    friend class Runtime;
    friend class PhysicsWorld;
    using CloneFunction = std::unique_ptr<Component> (*)(const Component&);

    // Brings the lifecycle up to date with the enabled flag and the object's activity.
    void RefreshLifecycle();
    void RunStart();
    bool RunUpdate();
    void RunDestroy();

    GameObject* _gameObject = nullptr;
    CloneFunction _clone = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _live = false;
    bool _started = false;
    bool _destroyed = false;
    bool _wantsUpdate = true;
};

}  // namespace frogjump::platform
