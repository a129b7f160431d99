#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/events/Event.h"
#include "platform/ui/Text.h"

namespace frogjump::gameplay {

// Counts the run's successful landings, one second each, and shows them on its label.
class Score : public platform::Component {
  public:
    platform::Ref<platform::Text> label;

    static constexpr auto Settings() { return std::tuple{&Score::label}; }

    // The live score; fails with "instance is not initialized" when there is none.
    static Score& Instance();

    int Value() const { return _score; }
    // Always rewrites the label, as "{0} s".
    void SetValue(int value);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void OnFrogJumpSucceed(platform::Object* sender, const platform::EventArgs* e);

    static inline Score* _inst = nullptr;
    int _score = 0;
};

}  // namespace frogjump::gameplay
