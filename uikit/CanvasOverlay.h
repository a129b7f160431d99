#pragma once

#include <stdexcept>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"

namespace frogjump::uikit {

// The live copy of a UI overlay template (the message box, the loading indicator) in the current
// scene. `live` is reused while its object exists; otherwise the template is loaded once into
// `prefab` and copied under the scene's "Canvas", stretched over the whole UI root. Fails with
// "canvas == null" when the scene has no "Canvas", before anything is made.
platform::GameObject& FindOrCreateOverlayObject(const std::string& path,
                                                platform::Ref<platform::GameObject>& prefab,
                                                platform::Ref<platform::GameObject>& live);

// The same, returning the overlay's component `T` on the copy's root.
template <class T>
T& FindOrCreateOverlay(const std::string& path, platform::Ref<platform::GameObject>& prefab,
                       platform::Ref<platform::GameObject>& live) {
    T* component = FindOrCreateOverlayObject(path, prefab, live).GetComponent<T>();
    if (component == nullptr) {
        throw std::runtime_error("The template at '" + path + "' lacks its overlay component");
    }
    return *component;
}

}  // namespace frogjump::uikit
