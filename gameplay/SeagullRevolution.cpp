/*
 * Hides the listed birds in Awake, reveals them through a delayed task begun in Start, and turns
 * them in Update. The angles saved before hiding are what a bird is reset to after a full turn.
 */
#include "gameplay/SeagullRevolution.h"

#include "platform/async/Delay.h"

namespace frogjump::gameplay {

using namespace platform;

void SeagullRevolution::Awake() {
    for (const Ref<GameObject>& bird : targets) {
        if (bird) {
            originalRotaionY[bird.Get()] = bird->GetTransform().LocalEulerAngles();
            bird->SetActive(false);
        }
    }
}

void SeagullRevolution::Start() {
    ShowBirds(this).Forget();
}

Task<> SeagullRevolution::ShowBirds(Ref<SeagullRevolution> self) {
    // The component may go during a delay, so `self` is tested before its list is touched again.
    // An empty slot still costs its delay: index 2 is reached after 4000 ms.
    for (size_t i = 0; self && i < self->targets.size(); ++i) {
        if (GameObject* bird = self->targets[i].Get()) {
            bird->SetActive(true);
        }
        co_await Delay(self->_millisecondsActiveInterval);
    }
}

void SeagullRevolution::Update() {
    float extraStep = 0;
    for (const Ref<GameObject>& bird : targets) {
        if (bird) {
            Transform& transform = bird->GetTransform();
            Vector3 original = originalRotaionY[bird.Get()];
            if (transform.LocalEulerAngles().y > original.y + 360) {
                transform.SetLocalEulerAngles(original);
            }
            transform.Rotate({0, _rotaionStep + extraStep, 0});
        }
        // Grows for empty slots too, so a bird's speed depends on its index: 0.01, 0.02, 0.03 per
        // Update.
        extraStep += 0.01f;
    }
}

}  // namespace frogjump::gameplay
