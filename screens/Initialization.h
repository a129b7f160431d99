#pragma once

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/hosted/DependencyStatus.h"

namespace frogjump::screens {

// The start-up sequence, run once per process when the first scene starts: the ads are
// initialised and requested, the backend's dependency check must pass, then "Main" loads.
class Initialization : public platform::Component {
  public:
    // What the check found of the services the backend needs; a check that cannot even start
    // finds them unreachable. The check's continuation runs on a worker thread and only logs
    // and completes the result.
    static platform::Task<platform::DependencyStatus> CheckAndroidGooglePlayServices();

  protected:
    void Start() override;

  private:
    static platform::Task<> StartUp();
};

}  // namespace frogjump::screens
