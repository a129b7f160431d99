#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Ref.h"

namespace frogjump::audio {

// A component whose first copy to wake survives every later scene load; copies in scenes
// loaded later destroy their own object as they wake and leave the survivor's instance alone.
template <class T>
class SurvivingSingleton : public platform::Component {
  public:
    // The surviving copy, or none.
    static T* instance() { return _instance.Get(); }

  protected:
    void Awake() override {
        if (T* survivor = instance(); survivor != nullptr && survivor != this) {
            platform::Destroy(GetGameObject());
            return;
        }
        _instance = static_cast<T*>(this);
        platform::DontDestroyOnLoad(GetGameObject());
    }

    void OnDestroy() override {
        if (_instance == static_cast<T*>(this)) {
            _instance = nullptr;
        }
    }

  private:
    static inline platform::Ref<T> _instance;
};

}  // namespace frogjump::audio
