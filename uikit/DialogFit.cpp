#include "uikit/DialogFit.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMetrics.h"

namespace frogjump::uikit {

using namespace platform;

float DialogFit::BodyHeightWanted(float bodyWidth) {
    if (text && text->IsActiveAndEnabled()) {
        const Canvas* canvas = GetComponent<RectTransform>()->FindCanvas();
        float scale = canvas != nullptr ? canvas->ScaleFactor() : 1;
        if (_measured.text != text->text || _measured.fontSize != text->fontSize ||
            _measured.width != bodyWidth || _measured.scale != scale) {
            _measured = {text->text, text->fontSize, bodyWidth, scale,
                         TextHeight(*text, bodyWidth)};
        }
        return _measured.height;
    }
    return content ? std::max(content->minHeight, 0.0f) : 0;
}

void DialogFit::Layout() {
    const auto* screen = GetComponent<RectTransform>();
    if (!panel || !body || !scrolled || screen == nullptr) {
        return;
    }
    // The bars' share of the panel: what the body's offsets keep from its top and bottom.
    float bars = body->offsetMin.y - body->offsetMax.y;
    float wanted = BodyHeightWanted(body->LayoutRect().width);
    float highest = screen->LayoutRect().height - 2 * screenMargin;
    float height = std::min(std::max(wanted + bars, minPanelHeight), highest);
    panel->offsetMin.y = -height / 2;
    panel->offsetMax.y = height / 2;
    // Short texts sit in the middle of the body; longer ones scroll from their top line.
    float shown = std::max(wanted, height - bars);
    scrolled->anchorMin = {0, 1};
    scrolled->anchorMax = {1, 1};
    scrolled->offsetMin = {0, -shown};
    scrolled->offsetMax = {0, 0};
}

}  // namespace frogjump::uikit
