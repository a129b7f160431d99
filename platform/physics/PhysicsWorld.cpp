#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace frogjump::platform {

namespace {

Collider& ColliderOf(const btCollisionObject* object) {
    return *static_cast<Collider*>(object->getUserPointer());
}

Vector3 ToVector(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

Vector3 VelocityOf(const btCollisionObject* object) {
    const btRigidBody* body = btRigidBody::upcast(object);
    return body ? ToVector(body->getLinearVelocity()) : Vector3::Zero();
}

// The same contact as seen from the other side.
Collision Mirrored(const Collision& contact, Collider& receiverCollider) {
    Collision mirrored{&receiverCollider, &receiverCollider.GetGameObject(), contact.contacts,
                       -contact.relativeVelocity};
    for (ContactPoint& point : mirrored.contacts) {
        point.normal = -point.normal;
    }
    return mirrored;
}

}  // namespace

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

PhysicsWorld::PhysicsWorld() : _bullet(std::make_unique<Bullet>()) {
    SetGravity({0, -9.81f, 0});
    // Only moving bodies get new bounds each step; a moved static object updates its own.
    _bullet->world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::Gravity() const {
    return ToVector(_bullet->world.getGravity());
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    _bullet->world.setGravity(btVector3(gravity.x, gravity.y, gravity.z));
}

void PhysicsWorld::Add(btCollisionObject& object, bool isBody) {
    if (isBody) {
        _bullet->world.addRigidBody(static_cast<btRigidBody*>(&object));
    } else {
        // Static objects are never paired with each other.
        object.setCollisionFlags(object.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        // Asleep, so that the step does not refresh its bounds; bodies still collide with it.
        object.forceActivationState(ISLAND_SLEEPING);
        _bullet->world.addCollisionObject(
            &object, btBroadphaseProxy::StaticFilter,
            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
}

void PhysicsWorld::Remove(btCollisionObject& object) {
    std::vector<Pair> ended;
    for (const auto& [pair, contact] : _touching) {
        if (pair.first == &object || pair.second == &object) {
            ended.push_back(pair);
        }
    }
    Collider* collider = &ColliderOf(&object);
    std::erase(_moved, collider);
    if (btRigidBody* body = btRigidBody::upcast(&object)) {
        _bullet->world.removeRigidBody(body);
    } else {
        _bullet->world.removeCollisionObject(&object);
    }
    for (const Pair& pair : ended) {
        End(pair);
        _touching.erase(pair);
    }
}

void PhysicsWorld::MarkMoved(Collider& collider) {
    if (std::find(_moved.begin(), _moved.end(), &collider) == _moved.end()) {
        _moved.push_back(&collider);
    }
}

void PhysicsWorld::SyncMoved() {
    std::vector<Collider*> moved = std::move(_moved);
    _moved.clear();
    for (Collider* collider : moved) {
        collider->SyncFromTransform();
        _bullet->world.updateSingleAabb(collider->BulletObject());
    }
}

void PhysicsWorld::Step(float seconds) {
    SyncMoved();
    _bullet->world.stepSimulation(seconds, 1, seconds);
    btAlignedObjectArray<btRigidBody*>& bodies = _bullet->world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        if (bodies[i]->isActive()) {
            ColliderOf(bodies[i])._body->WritePoseToTransform();
        }
    }
    Deliver(TouchingPairs());
}

std::map<PhysicsWorld::Pair, Collision> PhysicsWorld::TouchingPairs() const {
    std::map<Pair, Collision> touching;
    btDispatcher& dispatcher = *_bullet->world.getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* a = manifold.getBody0();
        const btCollisionObject* b = manifold.getBody1();
        if (a > b) {
            std::swap(a, b);
        }
        Collision contact{
            &ColliderOf(b), &ColliderOf(b).GetGameObject(), {}, VelocityOf(a) - VelocityOf(b)};
        // Contacts are collected as seen from `a`.
        float towardsA = manifold.getBody0() == a ? 1.0f : -1.0f;
        for (int p = 0; p < manifold.getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            if (point.getDistance() <= 0) {
                contact.contacts.push_back({ToVector(point.getPositionWorldOnB()),
                                            ToVector(point.m_normalWorldOnB) * towardsA,
                                            point.getDistance()});
            }
        }
        if (!contact.contacts.empty()) {
            touching.emplace(Pair{a, b}, std::move(contact));
        }
    }
    return touching;
}

void PhysicsWorld::Deliver(const std::map<Pair, Collision>& now) {
    std::map<Pair, Collision> previous = std::move(_touching);
    _touching = now;
    for (const auto& [pair, contact] : previous) {
        if (!now.contains(pair)) {
            End(pair);
        }
    }
    for (const auto& [pair, contact] : now) {
        if (!previous.contains(pair)) {
            Begin(pair, contact);
        } else {
            Stay(pair);
        }
    }
}

// Callbacks may disable a collider, which removes it and ends its contacts at once; every
// delivery therefore checks that the pair is still known.
void PhysicsWorld::Begin(const Pair& pair, const Collision& contact) {
    if (!_touching.contains(pair)) {
        return;
    }
    Collider& a = ColliderOf(pair.first);
    Collider& b = ColliderOf(pair.second);
    if (a.isTrigger || b.isTrigger) {
        a.GetGameObject().SendTriggerEnter(b);
        if (_touching.contains(pair)) {
            b.GetGameObject().SendTriggerEnter(a);
        }
        return;
    }
    a.GetGameObject().SendCollisionEnter(contact);
    if (_touching.contains(pair)) {
        b.GetGameObject().SendCollisionEnter(Mirrored(contact, a));
    }
}

void PhysicsWorld::Stay(const Pair& pair) {
    if (!_touching.contains(pair)) {
        return;
    }
    Collider& a = ColliderOf(pair.first);
    Collider& b = ColliderOf(pair.second);
    if (a.isTrigger || b.isTrigger) {
        a.GetGameObject().SendTriggerStay(b);
        if (_touching.contains(pair)) {
            b.GetGameObject().SendTriggerStay(a);
        }
    }
}

void PhysicsWorld::End(const Pair& pair) {
    Collider& a = ColliderOf(pair.first);
    Collider& b = ColliderOf(pair.second);
    if (a.isTrigger || b.isTrigger) {
        a.GetGameObject().SendTriggerExit(b);
        b.GetGameObject().SendTriggerExit(a);
        return;
    }
    Collision contact{&b, &b.GetGameObject(), {}, VelocityOf(pair.first) - VelocityOf(pair.second)};
    a.GetGameObject().SendCollisionExit(contact);
    b.GetGameObject().SendCollisionExit(Mirrored(contact, a));
}

}  // namespace frogjump::platform
