#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace frogjump::platform {

class Scene;
class Runtime;

// Scenes are built in code and registered by name. A load replaces the active scene at the end
// of the frame in which it was asked for.
class SceneManager {
  public:
    using Builder = std::function<void(Scene&)>;

    static void Register(const std::string& name, Builder builder);
    static bool IsRegistered(const std::string& name);
    // Fails at once for a name that was never registered.
    static void LoadScene(const std::string& name);
    static Scene& GetActiveScene();

  private:
    friend class Runtime;
    static std::map<std::string, Builder>& Registry();
    // Runs the load asked for during this frame, if any.
    void ApplyPendingLoad(Runtime& runtime);

    std::optional<std::string> _pending;
};

}  // namespace frogjump::platform
