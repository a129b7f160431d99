/*
 * Runs the simulation around one Bullet world and keeps each collider's body in step with its
 * components. Colliders enter through Add and leave through Remove; both end up in RefreshBodies,
 * which decides which collider is dynamic and rebuilds those whose role has changed. Dynamic
 * bodies are held by the Bullet world and listed in _dynamic, while static ones exist only as
 * broadphase proxies. Step drains the _moved queue that MarkMoved fills, runs one Bullet tick
 * framed by BeforeTick and AfterTick, copies poses out and only then delivers contacts.
 */
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TwoTreeBroadphase.h"

namespace frogjump::platform {

namespace {

// For example, a friction of 0.6 against ice at 0 gives 0.3, where a product would give 0.
btScalar AverageFriction(const btCollisionObject* first, const btCollisionObject* second) {
    return (first->getFriction() + second->getFriction()) / 2;
}

btScalar AverageRestitution(const btCollisionObject* first, const btCollisionObject* second) {
    return (first->getRestitution() + second->getRestitution()) / 2;
}

// The static group bit also tells TwoTreeBroadphase which tree a proxy belongs to. The mask clears
// that same bit, so the pair filter keeps static colliders apart from each other.
constexpr int STATIC_GROUP = btBroadphaseProxy::StaticFilter;
constexpr int STATIC_MASK = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;

}  // namespace

// Member order matters: the dispatcher takes the address of the configuration, and the world takes
// the addresses of all four members above it. Destruction runs in reverse, so the world goes while
// its parts still exist.
struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    TwoTreeBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

PhysicsWorld::PhysicsWorld()
    : _bullet(std::make_unique<Bullet>()), _contacts(std::make_unique<ContactTracker>()) {
    // Bullet multiplies the two surfaces' values by default, so a bouncy body would never bounce
    // off a plain floor; materials are averaged instead.
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    // Only moving bodies need their bounds refreshed every step; moved static colliders are
    // refreshed when they move.
    _bullet->world.setForceUpdateAllAabbs(false);
    // The last argument selects the moment: true runs the callback before the tick, false after
    // it. Both calls store `this` as the world's user info, which the callbacks cast back, so the
    // object must stay at one address.
    _bullet->world.setInternalTickCallback(&BeforeTick, this, true);
    _bullet->world.setInternalTickCallback(&AfterTick, this, false);
    SetGravity({0, -9.81f, 0});
}

// Defined here because the unique_ptr members need the complete Bullet and ContactTracker types to
// destroy them.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float seconds) {
    ApplyMoves();
    _contacts->BeginStep();
    // With zero substeps allowed, Bullet runs a single tick of exactly `seconds` instead of
    // dividing the time into fixed steps, so the tick callbacks run once per Step, or not at all
    // when the time is zero.
    _bullet->world.stepSimulation(seconds, 0, seconds);
    WriteBackPoses();
    _contacts->Deliver();
}

Vector3 PhysicsWorld::Gravity() const {
    return FromBullet(_bullet->world.getGravity());
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    _bullet->world.setGravity(ToBullet(gravity));
}

void PhysicsWorld::Add(Collider& collider) {
    collider._world = this;
    // A collider that is removed and added again gets a new, higher number.
    collider._serial = _nextSerial++;
    RefreshBodies(collider.GetGameObject());
}

void PhysicsWorld::Remove(Collider& collider) {
    // Makes removal harmless for a collider that was never added or has already been removed.
    if (collider._world != this) {
        return;
    }
    // Extract reads the body and its rigid body link, so it has to come before both are cleared.
    // Bullet holds plain pointers to the body, so it must let go of it before the reset frees it.
    Extract(collider);
    collider._body.reset();
    collider._rigidbody = nullptr;
    collider._world = nullptr;
    if (collider._moved) {
        // The queue holds plain pointers, and ApplyMoves would otherwise use a collider that no
        // longer has a body.
        std::erase(_moved, &collider);
        collider._moved = false;
    }
    // With _world cleared, this collider is skipped, so the next one on the object can take over
    // the rigid body and the Transform listener.
    RefreshBodies(collider.GetGameObject());
    // Last: the end callbacks may do anything, including enabling the collider again.
    _contacts->Forget(collider);
}

void PhysicsWorld::MarkMoved(Collider& collider) {
    // The flag keeps a collider from being queued twice, however often its Transform changes
    // between steps.
    if (!collider._moved) {
        collider._moved = true;
        _moved.push_back(&collider);
    }
}

void PhysicsWorld::RefreshBodies(GameObject& object) {
    Rigidbody* rigidbody = object.GetComponent<Rigidbody>();
    if (rigidbody != nullptr && !rigidbody->IsActiveAndEnabled()) {
        rigidbody = nullptr;
    }
    Collider* first = nullptr;
    for (const auto& component : object.Components()) {
        auto* collider = dynamic_cast<Collider*>(component.get());
        if (collider == nullptr || collider->_world != this) {
            continue;
        }
        // Only the first collider in component order is paired with the rigid body. With colliders
        // A and B and an enabled Rigidbody, A is dynamic and B static; when A is removed, B
        // becomes first, no longer matches what is wanted and is rebuilt as dynamic.
        Rigidbody* wanted = first == nullptr ? rigidbody : nullptr;
        if (!collider->_body || collider->_rigidbody != wanted) {
            Rebuild(*collider, wanted);
        }
        if (first == nullptr) {
            first = collider;
        }
    }
    // Passes null when the object has no collider left in this world, which ends the listening.
    object.GetTransform().SetListener(first);
}

void PhysicsWorld::Rebuild(Collider& collider, Rigidbody* rigidbody) {
    if (collider._body) {
        Extract(collider);
    }
    collider.Build(rigidbody);
    if (rigidbody != nullptr) {
        rigidbody->_collider = &collider;
    }
    Insert(collider);
}

void PhysicsWorld::Insert(Collider& collider) {
    btDiscreteDynamicsWorld& world = _bullet->world;
    if (btRigidBody* body = collider.DynamicBody()) {
        world.addRigidBody(body);
        _dynamic.push_back(&collider);
        return;
    }
    // A static collider goes into the broadphase only, not into the world's list of objects:
    // Bullet walks that list several times per step, so a long course of static boxes would
    // slow every step down. Static objects need nothing from those walks.
    btCollisionObject& object = *collider._body;
    btVector3 lower;
    btVector3 upper;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lower, upper);
    object.setBroadphaseHandle(
        _bullet->broadphase.createProxy(lower, upper, object.getCollisionShape()->getShapeType(),
                                        &object, STATIC_GROUP, STATIC_MASK, &_bullet->dispatcher));
    // Recomputes the bounds with Bullet's contact margin, the same way ApplyMoves refreshes them
    // later.
    world.updateSingleAabb(&object);
}

void PhysicsWorld::Extract(Collider& collider) {
    if (btRigidBody* body = collider.DynamicBody()) {
        _bullet->world.removeRigidBody(body);
        std::erase(_dynamic, &collider);
        collider._rigidbody->_collider = nullptr;
        return;
    }
    btBroadphaseProxy* proxy = collider._body->getBroadphaseHandle();
    // Overlapping pairs own collision data that refers to this object, so that data is released
    // through the dispatcher before the proxy is destroyed.
    _bullet->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &_bullet->dispatcher);
    _bullet->broadphase.destroyProxy(proxy, &_bullet->dispatcher);
    collider._body->setBroadphaseHandle(nullptr);
}

void PhysicsWorld::ApplyMoves() {
    for (Collider* collider : _moved) {
        collider->_moved = false;
        // Copied before the sync, which may change it. The ratio of new to old scaling is passed
        // on for the stored contact points: growing from 1 to 2 along an axis gives a factor of 2
        // there.
        btVector3 scaling = collider->_shape->getLocalScaling();
        collider->SyncFromTransform();
        if (collider->_shape->getLocalScaling() != scaling) {
            ContactTracker::ScalePoints(_bullet->dispatcher, *collider->_body,
                                        collider->_shape->getLocalScaling() / scaling);
        }
        _bullet->world.updateSingleAabb(collider->_body.get());
    }
    _moved.clear();
}

void PhysicsWorld::WriteBackPoses() {
    for (Collider* collider : _dynamic) {
        // Sleeping bodies have not moved, so their Transforms are left alone.
        if (collider->_body->isActive()) {
            collider->WritePoseToTransform();
        }
    }
}

void PhysicsWorld::BeforeTick(btDynamicsWorld* world, float) {
    auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
    for (Collider* collider : self->_dynamic) {
        // Taken before the solver runs, because by AfterTick a collision has already changed the
        // velocity.
        collider->_rigidbody->_velocityBeforeStep =
            FromBullet(collider->DynamicBody()->getLinearVelocity());
    }
}

void PhysicsWorld::AfterTick(btDynamicsWorld* world, float) {
    auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
    btDispatcher& dispatcher = *world->getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        // Contacts are only gathered here, inside Bullet's tick; Step delivers them once the poses
        // have been written back.
        self->_contacts->Collect(*dispatcher.getManifoldByIndexInternal(i));
    }
}

}  // namespace frogjump::platform
