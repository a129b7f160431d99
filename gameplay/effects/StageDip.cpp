#include "gameplay/effects/StageDip.h"

#include <cmath>
#include <numbers>

#include "platform/services/Clock.h"

namespace frogjump::gameplay {

using namespace platform;

void StageDip::Start() {
    Frog::JumpSucceed.Add(this, &StageDip::OnFrogLanded);
    Frog::JumpSame.Add(this, &StageDip::OnFrogLanded);
    Frog::JumpStart.Add(this, &StageDip::OnFrogJumpStart);
}

void StageDip::OnDestroy() {
    Frog::JumpSucceed.Remove(this, &StageDip::OnFrogLanded);
    Frog::JumpSame.Remove(this, &StageDip::OnFrogLanded);
    Frog::JumpStart.Remove(this, &StageDip::OnFrogJumpStart);
}

void StageDip::OnFrogLanded(Object*, const EventArgs* e) {
    GameObject* stage = static_cast<const Frog::CollisionEventArgs*>(e)->collision.gameObject.Get();
    Settle();
    if (stage == nullptr) {
        return;
    }
    AddLooksOf(*stage);
    if (rider) {
        AddLooksOf(*rider);
    }
    _startTime = Time::Now();
}

// A jump leaves the stage: the frog's look must fly with its collider.
void StageDip::OnFrogJumpStart(Object*, const Frog::JumpEventArgs*) {
    Settle();
}

void StageDip::AddLooksOf(GameObject& object) {
    for (Transform* child : object.GetTransform().Children()) {
        _looks.push_back({&child->GetGameObject(), child->LocalPosition()});
    }
}

void StageDip::Update() {
    if (_looks.empty()) {
        return;
    }
    float progress = (Time::Now() - _startTime) / SECONDS;
    if (progress >= 1) {
        Settle();
        return;
    }
    // Down and back up in one smooth swing.
    float depth = DEPTH * std::sin(std::numbers::pi_v<float> * progress);
    for (const Look& look : _looks) {
        if (look.object) {
            // In the parent's units: stages and the frog stand at a height scale of about 1.
            look.object->GetTransform().SetLocalPosition(look.rest - Vector3{0, depth, 0});
        }
    }
}

void StageDip::Settle() {
    for (const Look& look : _looks) {
        if (look.object) {
            look.object->GetTransform().SetLocalPosition(look.rest);
        }
    }
    _looks.clear();
}

}  // namespace frogjump::gameplay
