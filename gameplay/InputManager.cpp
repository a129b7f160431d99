#include "gameplay/InputManager.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/services/Clock.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"

namespace frogjump::gameplay {

using namespace platform;

void InputManager::Start() {
    Frog::JumpSucceed.Add(this, &InputManager::OnFrogJumpSucceed);
    Frog::JumpSame.Add(this, &InputManager::OnFrogJumpSucceed);
    Frog::JumpStart.Add(this, &InputManager::OnFrogCollisionExit);
    Frog::JumpFail.Add(this, &InputManager::OnFrogJumpFail);
}

void InputManager::OnDestroy() {
    Frog::JumpSucceed.Remove(this, &InputManager::OnFrogJumpSucceed);
    Frog::JumpSame.Remove(this, &InputManager::OnFrogJumpSucceed);
    Frog::JumpStart.Remove(this, &InputManager::OnFrogCollisionExit);
    Frog::JumpFail.Remove(this, &InputManager::OnFrogJumpFail);
}

void InputManager::OnFrogJumpSucceed(Object*, const EventArgs*) {
    _enableInput = true;
}

void InputManager::OnFrogCollisionExit(Object*, const Frog::JumpEventArgs*) {
    _enableInput = false;
}

// A landing may come before the fall (touching the side of the next stage, then sliding off),
// so the fall switches input off again; the frog announces no landing after it.
void InputManager::OnFrogJumpFail(Object*, const EventArgs*) {
    _enableInput = false;
}

void InputManager::Update() {
    if (!_enableInput || !frog) {
        return;
    }
    if (Input::GetPointerDown()) {
        _isHold = true;
        _startTime = Time::Now();
    }
    float charge = (Time::Now() - _startTime) * 2;
    if (_isHold && charge <= maxChannelTime) {
        Squash(charge);
    }
    if (Input::GetPointerUp()) {
        Release(charge);
    }
}

float InputManager::Charge() const {
    return std::clamp((Time::Now() - _startTime) * 2, 0.0f, maxChannelTime);
}

void InputManager::Squash(float charge) {
    // Cuts short a landing or take-off effect still running on the frog.
    frog->StopAllRoutines();
    frog->GetTransform().SetLocalScale({1, Lerp(1, 0.5f, charge / maxChannelTime), 1});
}

void InputManager::Release(float charge) {
    frog->GetTransform().SetLocalScale(Vector3::One());
    _isHold = false;
    _enableInput = false;
    Log::Info("跳");
    if (charge < minChannelTime) {
        frog->Jump(minChannelTime);
        Log::Info("minChannelTime");
    } else {
        frog->Jump(charge <= maxChannelTime ? charge : maxChannelTime);
    }
}

}  // namespace frogjump::gameplay
