#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace frogjump::platform {

class RectTransform;

// A viewport onto a column of content taller than itself. Its children are drawn and hit only
// inside its own rectangle; `content` (one of them) moves up under it as the list is scrolled.
// The front end scrolls it with the mouse wheel and with drags of the pointer or a finger; a
// press that turns into a drag clicks nothing. Scrolling starts at the top each time the view
// is enabled and stays within the content: from the top of the content down to its lowest
// child's bottom at the viewport's bottom edge.
class ScrollRect : public Component {
  public:
    Ref<RectTransform> content;
    // Canvas units that one notch of the mouse wheel scrolls.
    float scrollSensitivity = 150;

    static constexpr auto Settings() {
        return std::tuple{&ScrollRect::content, &ScrollRect::scrollSensitivity};
    }

    // Canvas units scrolled down from the top, 0 to MaxScroll().
    float ScrollPosition() const { return _position; }
    float MaxScroll() const;
    // Moves down the content by `units` (up when negative), kept within the content.
    void ScrollBy(float units);

  protected:
    void OnEnable() override;
    // Keeps the position within the content as rows come and go.
    void Update() override;

  private:
    void Apply(float position);

    float _position = 0;
};

}  // namespace frogjump::platform
