#pragma once

#include "platform/ui/LayoutController.h"

namespace frogjump::screens {

// Lays the children of its list out as rows from the top down, each `rowHeight` canvas units
// high and as wide as the list, in sibling order.
class RowStack : public platform::LayoutController {
  public:
    float rowHeight = 120;
    float spacing = 8;

    static constexpr auto Settings() {
        return std::tuple{&RowStack::rowHeight, &RowStack::spacing};
    }

    void Layout() override;
};

}  // namespace frogjump::screens
