/*
 * Maps scene names to builder functions and postpones loading: LoadScene only notes a name in the
 * current runtime's manager, and ApplyPendingLoad later has the runtime swap scenes.
 */
#include "platform/engine/SceneManager.h"

#include <stdexcept>

#include "platform/engine/Runtime.h"

namespace frogjump::platform {

std::map<std::string, SceneManager::Builder>& SceneManager::Registry() {
    static std::map<std::string, Builder> registry;
    return registry;
}

void SceneManager::Register(const std::string& name, Builder builder) {
    Registry()[name] = std::move(builder);
}

bool SceneManager::IsRegistered(const std::string& name) {
    return Registry().contains(name);
}

void SceneManager::LoadScene(const std::string& name) {
    if (!IsRegistered(name)) {
        throw std::invalid_argument("Scene '" + name +
                                    "' cannot be loaded: no scene has that name");
    }
    // A second request before the load is applied overwrites the first.
    Runtime::Current().GetSceneManager()._pending = name;
}

Scene& SceneManager::GetActiveScene() {
    return Runtime::Current().ActiveScene();
}

void SceneManager::ApplyPendingLoad(Runtime& runtime) {
    if (!_pending) {
        return;
    }
    std::string name = std::move(*_pending);
    // Emptied before the swap, so a LoadScene call made during it stays pending.
    _pending.reset();
    runtime.ReplaceActiveScene(name, Registry().at(name));
}

}  // namespace frogjump::platform
