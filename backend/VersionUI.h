#pragma once

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Text.h"

namespace frogjump::backend {

// Shows the local version stamp and, after each sign-in, advises an upgrade when the server's
// version differs.
class VersionUI : public platform::Component {
  public:
    platform::Ref<platform::Text> text;

    static constexpr auto Settings() { return std::tuple{&VersionUI::text}; }

  protected:
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void OnPlayerDataInitialized();
    platform::Task<> CheckVersion();
};

}  // namespace frogjump::backend
