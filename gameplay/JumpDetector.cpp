#include "gameplay/JumpDetector.h"

namespace frogjump::gameplay {

using namespace platform;

void JumpDetector::Start() {
    Frog::JumpStart.Add(this, &JumpDetector::OnJumpStart);
}

// Removed with the component: a handler left behind would be called on a destroyed detector at
// the first jump after the scene is loaded again.
void JumpDetector::OnDestroy() {
    Frog::JumpStart.Remove(this, &JumpDetector::OnJumpStart);
}

void JumpDetector::OnJumpStart(Object*, const Frog::JumpEventArgs* e) {
    _detectionEnabled = true;
    _from = e->from;
    _to = e->to;
}

}  // namespace frogjump::gameplay
