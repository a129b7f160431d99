/*
 * Turns Bullet's contact manifolds into enter, stay and exit callbacks. Collect records the
 * touching pairs in _seen, Deliver compares them with _announced, and Begin, Stay and End pass
 * each change to Send, which calls the receivers on one side. Both maps are keyed by collider
 * serials, so a pair has one entry whichever way round Bullet reports it. A callback can lead back
 * into Forget and erase entries, so the loops that send callbacks run over copied keys and look
 * each one up again.
 */
#include "platform/physics/ContactTracker.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Rigidbody.h"

namespace frogjump::platform {

namespace {

Vector3 CurrentVelocity(const Collider* collider) {
    Rigidbody* body = collider != nullptr ? collider->AttachedRigidbody() : nullptr;
    return body != nullptr ? body->Velocity() : Vector3::Zero();
}

// The same points as seen from the other collider.
std::vector<ContactPoint> Mirrored(const std::vector<ContactPoint>& contacts) {
    std::vector<ContactPoint> mirrored;
    mirrored.reserve(contacts.size());
    for (const ContactPoint& contact : contacts) {
        // Moves the point along the normal onto the opposite surface. Point (0, 1, 0) with normal
        // (0, 1, 0) and separation -0.1 becomes (0, 0.9, 0) with normal (0, -1, 0); mirroring that
        // again restores the original.
        mirrored.push_back({contact.point + contact.normal * contact.separation, -contact.normal,
                            contact.separation});
    }
    return mirrored;
}

}  // namespace

void PhysicsWorld::ContactTracker::Collect(const btPersistentManifold& manifold) {
    auto* first = static_cast<Collider*>(manifold.getBody0()->getUserPointer());
    auto* second = static_cast<Collider*>(manifold.getBody1()->getUserPointer());
    // Bullet's normal lies on body 1 and points towards body 0.
    std::vector<ContactPoint> contacts;
    for (int i = 0; i < manifold.getNumContacts(); ++i) {
        const btManifoldPoint& point = manifold.getContactPoint(i);
        // Bullet also keeps points whose surfaces are still slightly apart; those do not count as
        // touching.
        if (point.getDistance() <= 0) {
            contacts.push_back({FromBullet(point.getPositionWorldOnB()),
                                FromBullet(point.m_normalWorldOnB), point.getDistance()});
        }
    }
    if (contacts.empty()) {
        return;
    }
    // Points must lie on the collider with the higher serial, so swapping the pair also means
    // mirroring its contacts.
    if (first->_serial > second->_serial) {
        std::swap(first, second);
        contacts = Mirrored(contacts);
    }
    Key key{first->_serial, second->_serial};
    if (_seen.contains(key)) {
        return;
    }
    _seen.emplace(key,
                  Touch{first, second, first->_isTrigger || second->_isTrigger, std::move(contacts),
                        VelocityBeforeStep(*second) - VelocityBeforeStep(*first)});
}

void PhysicsWorld::ContactTracker::ScalePoints(btDispatcher& dispatcher,
                                               const btCollisionObject& body,
                                               const btVector3& ratio) {
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        // Each point is stored once in either body's frame, and just the copy in the rescaled
        // body's frame may change. A ratio of (1, 0.5, 1) takes a local point (0, 0.5, 0) to (0,
        // 0.25, 0).
        bool onFirst = manifold.getBody0() == &body;
        if (!onFirst && manifold.getBody1() != &body) {
            continue;
        }
        for (int j = 0; j < manifold.getNumContacts(); ++j) {
            btManifoldPoint& point = manifold.getContactPoint(j);
            (onFirst ? point.m_localPointA : point.m_localPointB) *= ratio;
        }
    }
}

void PhysicsWorld::ContactTracker::Deliver() {
    std::vector<Key> ended;
    for (const auto& [key, touch] : _announced) {
        if (!_seen.contains(key)) {
            ended.push_back(key);
        }
    }
    // Ends go out before any begin or stay of the same step. A key that an earlier callback has
    // already ended is ignored by End.
    for (const Key& key : ended) {
        End(key);
    }
    std::vector<Key> seen;
    for (const auto& [key, touch] : _seen) {
        seen.push_back(key);
    }
    for (const Key& key : seen) {
        auto found = _seen.find(key);
        if (found == _seen.end()) {
            continue;  // a callback has taken one of the colliders out of the world
        }
        if (Announced(key) != nullptr) {
            Stay(key);
        } else {
            // The entry must be in place before Begin, which looks it up there, and so that Forget
            // can end the pair during its first callback. It keeps the contacts of this first
            // step; later sightings do not replace them.
            _announced.emplace(key, found->second);
            Begin(key);
        }
    }
}

void PhysicsWorld::ContactTracker::Forget(const Collider& collider) {
    auto involves = [&](const Key& key) {
        return key.first == collider._serial || key.second == collider._serial;
    };
    // Erased before any callback runs, so that a Deliver in progress skips these pairs. The
    // collider must still have the serial under which its pairs were recorded.
    std::erase_if(_seen, [&](const auto& entry) { return involves(entry.first); });
    std::vector<Key> ended;
    for (const auto& [key, touch] : _announced) {
        if (involves(key)) {
            ended.push_back(key);
        }
    }
    for (const Key& key : ended) {
        End(key);
    }
}

void PhysicsWorld::ContactTracker::Begin(const Key& key) {
    if (Touch* touch = Announced(key)) {
        // Set before sending, so that a side which ends the contact inside its own enter callback
        // still hears the exit.
        touch->firstHeardBegin = true;
        Send(*touch, Side::First, Phase::Begin);
    }
    // If the first side's callback ended the pair, the entry is gone and the second side hears
    // neither enter nor exit.
    if (Touch* touch = Announced(key)) {
        touch->secondHeardBegin = true;
        Send(*touch, Side::Second, Phase::Begin);
    }
}

void PhysicsWorld::ContactTracker::Stay(const Key& key) {
    if (Touch* touch = Announced(key);
        touch != nullptr && touch->trigger && touch->firstHeardBegin) {
        Send(*touch, Side::First, Phase::Stay);
    }
    // Looked up again because the first side's callback may have erased the entry.
    if (Touch* touch = Announced(key);
        touch != nullptr && touch->trigger && touch->secondHeardBegin) {
        Send(*touch, Side::Second, Phase::Stay);
    }
}

void PhysicsWorld::ContactTracker::End(const Key& key) {
    auto found = _announced.find(key);
    if (found == _announced.end()) {
        return;
    }
    Touch touch = std::move(found->second);
    // Removed before the callbacks, so that one leading back here for the same pair finds nothing
    // and no exit is sent twice.
    _announced.erase(found);
    if (touch.firstHeardBegin) {
        Send(touch, Side::First, Phase::End);
    }
    if (touch.secondHeardBegin) {
        Send(touch, Side::Second, Phase::End);
    }
}

Vector3 PhysicsWorld::ContactTracker::VelocityBeforeStep(const Collider& collider) {
    Rigidbody* body = collider.AttachedRigidbody();
    // A collider without a rigid body counts as standing still.
    return body != nullptr ? body->_velocityBeforeStep : Vector3::Zero();
}

PhysicsWorld::ContactTracker::Touch* PhysicsWorld::ContactTracker::Announced(const Key& key) {
    auto found = _announced.find(key);
    return found == _announced.end() ? nullptr : &found->second;
}

void PhysicsWorld::ContactTracker::Send(const Touch& touch, Side side, Phase phase) {
    Collider* self = side == Side::First ? touch.first.Get() : touch.second.Get();
    Collider* other = side == Side::First ? touch.second.Get() : touch.first.Get();
    // Once either collider is destroyed, neither side is told anything more, not even the end.
    if (self == nullptr || other == nullptr) {
        return;
    }
    if (touch.trigger) {
        ForEachReceiver(*self, [&](Component& receiver) {
            switch (phase) {
                case Phase::Begin:
                    receiver.OnTriggerEnter(*other);
                    break;
                case Phase::Stay:
                    receiver.OnTriggerStay(*other);
                    break;
                case Phase::End:
                    receiver.OnTriggerExit(*other);
                    break;
            }
        });
        return;
    }
    // Copied before any receiver runs, because a callback may erase the map entry that `touch`
    // refers to.
    Collision record = RecordFor(touch, side);
    if (phase == Phase::End) {
        record.contacts.clear();
        // The stored velocity is that of the impact, so an ending contact takes the present one.
        record.relativeVelocity = CurrentVelocity(other) - CurrentVelocity(self);
    }
    ForEachReceiver(*self, [&](Component& receiver) {
        phase == Phase::Begin ? receiver.OnCollisionEnter(record)
                              : receiver.OnCollisionExit(record);
    });
}

Collision PhysicsWorld::ContactTracker::RecordFor(const Touch& touch, Side side) {
    bool first = side == Side::First;
    // Send has checked that both handles are alive; this is dereferenced without a further test.
    Collider* other = first ? touch.second.Get() : touch.first.Get();
    Collision record;
    record.collider = other;
    record.gameObject = &other->GetGameObject();
    record.rigidbody = other->AttachedRigidbody();
    // If the second collider falls at (0, -3, 0) onto a still first one, the first is given (0,
    // -3, 0) and the second (0, 3, 0).
    record.relativeVelocity = first ? touch.secondRelativeToFirst : -touch.secondRelativeToFirst;
    record.contacts = first ? touch.contacts : Mirrored(touch.contacts);
    return record;
}

template <class Call>
void PhysicsWorld::ContactTracker::ForEachReceiver(Collider& collider, Call call) {
    GameObject& object = collider.GetGameObject();
    // By index: a callback may add components. An object on its way out hears nothing more,
    // even while its components are still being switched off one by one.
    for (size_t i = 0; i < object._components.size(); ++i) {
        if (object._destroyQueued || !object.IsActiveInHierarchy()) {
            return;
        }
        Component& component = *object._components[i];
        // Tested just before each call, so a component that an earlier receiver switched off is
        // passed over.
        if (component.IsActiveAndEnabled()) {
            call(component);
        }
    }
}

}  // namespace frogjump::platform
