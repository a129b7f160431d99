#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "platform/engine/Scene.h"

namespace frogjump::platform {

class Component;
class GameObject;
class Dispatcher;
class Timers;
class RoutineScheduler;
class PhysicsWorld;
class SceneManager;
class Clock;
class Input;
class AudioDevice;

// The game runtime: scenes, the frame loop and the services the game reaches through static
// facades (Time, Input, SceneManager, ...). One runtime is current at a time; it is made by the
// program (or a test) and driven by a front end, which calls Frame() once per frame.
//
// Frame order:
//   1. input sampled (by the front end, before Frame)
//   2. fixed steps: physics at 50 Hz, each followed by its contact and trigger callbacks
//   3. Start of components that became active
//   4. Update of components
//   5. per-frame routines
//   6. timers and main-thread continuations of tasks
//   7. end-of-frame destruction and scene loads
//   8. render (by the front end, after Frame)
class Runtime {
  public:
    static constexpr float FIXED_STEP_SECONDS = 0.02f;

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The current runtime; fails when there is none.
    static Runtime& Current();
    static bool Exists();

    void Frame(float deltaSeconds);
    uint64_t FrameCount() const { return _frameCount; }

    Scene& ActiveScene() { return *_activeScene; }
    // Objects marked to survive scene loads live here.
    Scene& PersistentScene() { return _persistentScene; }
    // Loaded templates live here; they never wake.
    Scene& TemplateScene() { return _templateScene; }

    Clock& GetClock() { return *_clock; }
    Input& GetInput() { return *_input; }
    PhysicsWorld& GetPhysics() { return *_physics; }
    SceneManager& GetSceneManager() { return *_sceneManager; }
    Timers& GetTimers() { return *_timers; }
    RoutineScheduler& GetRoutines() { return *_routines; }
    const std::shared_ptr<Dispatcher>& GetDispatcher() { return _dispatcher; }
    // Where audio channels play: the headless recorder until the front end sets its output,
    // which it does before any scene plays sound.
    AudioDevice& GetAudio() { return *_audio; }
    void SetAudio(std::shared_ptr<AudioDevice> device);

    void QueueDestroy(GameObject& object);
    void QueueDestroy(Component& component);
    void QueueStart(Component& component);
    void AddUpdatable(Component& component);
    void DontDestroyOnLoad(GameObject& object);

    // Replaces the active scene by a new, empty one and hands it to `build`; used by scene loads.
    template <class Build>
    void ReplaceActiveScene(const std::string& name, Build&& build);

  private:
    void RunFixedSteps(float deltaSeconds);
    void RunStarts();
    void RunUpdates();
    void EndFrame();
    void DestroyQueued();
    void UnloadActiveScene();
    void SetActiveScene(std::unique_ptr<Scene> scene);
    void WakeActiveScene();

    Runtime* _previous;
    uint64_t _frameCount = 0;
    float _fixedTimeDebt = 0;
    std::shared_ptr<Dispatcher> _dispatcher;
    std::unique_ptr<Clock> _clock;
    std::unique_ptr<Input> _input;
    std::shared_ptr<AudioDevice> _audio;
    std::unique_ptr<Timers> _timers;
    std::unique_ptr<RoutineScheduler> _routines;
    std::unique_ptr<PhysicsWorld> _physics;
    std::unique_ptr<SceneManager> _sceneManager;
    Scene _persistentScene{"DontDestroyOnLoad"};
    Scene _templateScene{"Templates"};
    std::unique_ptr<Scene> _activeScene;
    std::vector<Ref<Component>> _pendingStarts;
    std::vector<Ref<Component>> _updatables;
    std::vector<Ref<GameObject>> _destroyObjects;
    std::vector<Ref<Component>> _destroyComponents;
};

template <class Build>
void Runtime::ReplaceActiveScene(const std::string& name, Build&& build) {
    UnloadActiveScene();
    SetActiveScene(std::make_unique<Scene>(name));
    build(*_activeScene);
    WakeActiveScene();
}

}  // namespace frogjump::platform
