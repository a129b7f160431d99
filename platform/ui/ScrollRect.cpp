/*
 * Turns a scroll position into an upward shift of the content's Transform. ScrollBy, OnEnable and
 * Update all go through Apply, which clamps the position and writes it out. The limit is worked
 * out afresh each time, so rows added or hidden take effect at the next Update.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::platform {

float ScrollRect::MaxScroll() const {
    const auto* viewport = GetGameObject().GetComponent<RectTransform>();
    if (!content || viewport == nullptr) {
        return 0;
    }
    // Laid-out rectangles leave the scrolling itself out, so the extent does not move with it.
    float lowest = content->LayoutRect().y;
    for (Transform* child : content->GetTransform().Children()) {
        const auto* rect = child->GetGameObject().GetComponent<RectTransform>();
        if (rect != nullptr && child->GetGameObject().IsActiveSelf()) {
            lowest = std::min(lowest, rect->LayoutRect().y);
        }
    }
    // With y up, a viewport bottom at 100 and a lowest bottom at -250 give 350; content that ends
    // above the viewport's bottom gives 0.
    return std::max(0.0f, viewport->LayoutRect().y - lowest);
}

void ScrollRect::ScrollBy(float units) {
    Apply(_position + units);
}

void ScrollRect::OnEnable() {
    Apply(0);
}

void ScrollRect::Update() {
    Apply(_position);
}

void ScrollRect::Apply(float position) {
    _position = std::clamp(position, 0.0f, MaxScroll());
    if (content) {
        Vector3 place = content->GetTransform().LocalPosition();
        content->GetTransform().SetLocalPosition({place.x, _position, place.z});
    }
}

}  // namespace frogjump::platform
