#pragma once

#include <string>

#include "platform/engine/Ref.h"
#include "platform/ui/LayoutController.h"

namespace frogjump::platform {
class LayoutElement;
class RectTransform;
class Text;
}  // namespace frogjump::platform

namespace frogjump::uikit {

// Sizes a dialog to what it shows: its panel grows with the text (or with the content's minimum
// height) up to the screen less `screenMargin` above and below, and below that the body scrolls.
// The body sits in the panel at fixed distances from the panel's edges (the title bar above it,
// the buttons below), so growing the panel never lets them cover the text.
class DialogFit : public platform::LayoutController {
  public:
    platform::Ref<platform::RectTransform> panel;
    // The body's viewport, stretched over the panel less its bars.
    platform::Ref<platform::RectTransform> body;
    // What scrolls in the body: hung from its top, the text and the content inside it.
    platform::Ref<platform::RectTransform> scrolled;
    platform::Ref<platform::Text> text;
    platform::Ref<platform::LayoutElement> content;
    float minPanelHeight = 600;
    float screenMargin = 60;

    static constexpr auto Settings() {
        return std::tuple{&DialogFit::panel,       &DialogFit::body,    &DialogFit::scrolled,
                          &DialogFit::text,        &DialogFit::content, &DialogFit::minPanelHeight,
                          &DialogFit::screenMargin};
    }

    void Layout() override;

  private:
    // What the last text measured was, so that a dialog on screen is not measured each frame.
    struct Measured {
        std::string text;
        int fontSize = 0;
        float width = 0;
        float scale = 0;
        float height = 0;
    };

    float BodyHeightWanted(float bodyWidth);

    Measured _measured;
};

}  // namespace frogjump::uikit
