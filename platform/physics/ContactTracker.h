#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"

class btCollisionObject;
class btDispatcher;
class btPersistentManifold;
class btVector3;

namespace frogjump::platform {

// Which pairs of colliders touch, and the callbacks that follow from it. Pairs seen touching
// during a step are compared with the pairs announced before: new pairs begin (enter), missing
// ones end (exit), trigger pairs that go on stay. Callbacks may disable or destroy objects, so
// every callback is followed by a fresh look-up, and each side hears an end only after it has
// heard the begin.
class PhysicsWorld::ContactTracker {
  public:
    void BeginStep() { _seen.clear(); }
    // Records a pair touching in an internal step (some point at distance <= 0); the first
    // sighting in a step is kept.
    void Collect(const btPersistentManifold& manifold);
    void Deliver();
    // Ends every announced contact of a collider that leaves the world.
    void Forget(const Collider& collider);
    // Bullet keeps contact points in each body's own frame, so a shape rescaled about its centre
    // would leave them where its old surface was: a frog squashing on a stage would seem to
    // float off it and sink into it by turns. Its points are scaled with the shape instead, and
    // the contact holds.
    static void ScalePoints(btDispatcher& dispatcher, const btCollisionObject& body,
                            const btVector3& ratio);

  private:
    // Serials of the two colliders, lower first.
    using Key = std::pair<uint64_t, uint64_t>;
    struct Touch {
        // `first` has the lower serial.
        Ref<Collider> first;
        Ref<Collider> second;
        bool trigger = false;
        // As seen by `first`: points on `second`, normals towards `first`.
        std::vector<ContactPoint> contacts;
        Vector3 secondRelativeToFirst;
        bool firstHeardBegin = false;
        bool secondHeardBegin = false;
    };
    enum class Side { First, Second };
    enum class Phase { Begin, Stay, End };

    void Begin(const Key& key);
    void Stay(const Key& key);
    void End(const Key& key);
    Touch* Announced(const Key& key);
    // Stays are sent for triggers only.
    static void Send(const Touch& touch, Side side, Phase phase);
    static Collision RecordFor(const Touch& touch, Side side);
    static Vector3 VelocityBeforeStep(const Collider& collider);
    // Calls `call` on each enabled component of the collider's object while it stays active.
    template <class Call>
    static void ForEachReceiver(Collider& collider, Call call);

    std::map<Key, Touch> _seen;
    std::map<Key, Touch> _announced;
};

}  // namespace frogjump::platform
