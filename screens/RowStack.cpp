/*
 * Places each row by anchoring it to the list's top edge and moving one running offset down past
 * it.
 */
#include "screens/RowStack.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace frogjump::screens {

using namespace platform;

void RowStack::Layout() {
    float top = 0;
    for (Transform* child : GetTransform().Children()) {
        auto* rect = child->GetGameObject().GetComponent<RectTransform>();
        // A skipped child leaves no gap, because `top` moves on only for placed rows.
        if (rect == nullptr || !child->GetGameObject().IsActiveSelf()) {
            continue;
        }
        rect->anchorMin = {0, 1};
        rect->anchorMax = {1, 1};
        // With the defaults, the first row spans 0 to -120 and the second -128 to -248.
        rect->offsetMin = {0, top - rowHeight};
        rect->offsetMax = {0, top};
        top -= rowHeight + spacing;
    }
}

}  // namespace frogjump::screens
