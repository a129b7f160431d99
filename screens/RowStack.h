#pragma once

#include "platform/engine/Component.h"

namespace frogjump::screens {

// Lays the children of its list out as rows from the top down, each `rowHeight` canvas units
// high and as wide as the list, in sibling order.
class RowStack : public platform::Component {
  public:
    float rowHeight = 120;
    float spacing = 8;

    static constexpr auto Settings() {
        return std::tuple{&RowStack::rowHeight, &RowStack::spacing};
    }

  protected:
    void Update() override;
};

}  // namespace frogjump::screens
