/*
 * Owns the scenes and services and advances them one frame at a time. During a frame, game code
 * only queues starts and destructions; the queues are worked off at fixed points, so objects are
 * not freed in the middle of an update pass. The queues and the update list hold Refs, so an entry
 * whose component or object has died reads as none and is skipped. Construction makes a runtime
 * current, and destruction hands that place back to the one before it.
 */
#include "platform/engine/Runtime.h"

#include <stdexcept>

#include "platform/async/Dispatcher.h"
#include "platform/async/RoutineScheduler.h"
#include "platform/async/Timers.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Clock.h"
#include "platform/services/Input.h"
#include "platform/sound/AudioRecorder.h"

namespace frogjump::platform {

namespace {
Runtime* currentRuntime = nullptr;
}

Runtime::Runtime()
    : _previous(currentRuntime),
      _dispatcher(std::make_shared<Dispatcher>()),
      _clock(std::make_unique<Clock>()),
      _input(std::make_unique<Input>()),
      _audio(std::make_shared<AudioRecorder>()),
      _timers(std::make_unique<Timers>()),
      _routines(std::make_unique<RoutineScheduler>()),
      _sceneManager(std::make_unique<SceneManager>()),
      _activeScene(std::make_unique<Scene>("Untitled")) {
    // From here on Runtime::Current returns this runtime, so the physics world and the scenes
    // below are set up with it in place.
    currentRuntime = this;
    _physics = std::make_unique<PhysicsWorld>();
    _activeScene->Wake();
    _persistentScene.Wake();
}

Runtime::~Runtime() {
    // Lifecycle calls of the last objects may still reach the runtime, so it stays current
    // until they are done.
    UnloadActiveScene();
    for (GameObject* root : _persistentScene.RootObjects()) {
        root->RunDestroy();
    }
    _persistentScene.RemoveDestroyed();
    // Routines go while the runtime is still current and the dispatcher has not yet shut down.
    _routines.reset();
    _dispatcher->Shutdown();
    // Runtimes nest, so the newest must be destroyed first.
    currentRuntime = _previous;
}

Runtime& Runtime::Current() {
    if (currentRuntime == nullptr) {
        throw std::logic_error("no game runtime is running");
    }
    return *currentRuntime;
}

bool Runtime::Exists() {
    return currentRuntime != nullptr;
}

std::shared_ptr<Dispatcher> CurrentDispatcher() {
    return Runtime::Current().GetDispatcher();
}

void Runtime::SetAudio(std::shared_ptr<AudioDevice> device) {
    if (!device) {
        throw std::invalid_argument("the runtime needs an audio device");
    }
    _audio = std::move(device);
}

void Runtime::Frame(float deltaSeconds) {
    ++_frameCount;
    // The clock moves first, so physics, updates and timers of this frame all see the new time.
    _clock->Advance(deltaSeconds);
    RunFixedSteps(deltaSeconds);
    RunStarts();
    RunUpdates();
    _routines->RunFrame(_frameCount);
    _timers->FireDue(_clock->Now());
    // Comes after the timers, so work that a fired timer posts to the dispatcher can still run in
    // this frame.
    _dispatcher->RunPending();
    EndFrame();
}

void Runtime::RunFixedSteps(float deltaSeconds) {
    _fixedTimeDebt += deltaSeconds;
    // Time left over carries into the next frame: a frame of 0.05 seconds runs two steps and keeps
    // about 0.01. A short frame may run none.
    while (_fixedTimeDebt >= FIXED_STEP_SECONDS) {
        _fixedTimeDebt -= FIXED_STEP_SECONDS;
        _physics->Step(FIXED_STEP_SECONDS);
    }
}

void Runtime::RunStarts() {
    // Components enabled by a Start are started in the same pass.
    for (size_t i = 0; i < _pendingStarts.size(); ++i) {
        if (Component* component = _pendingStarts[i].Get()) {
            component->RunStart();
        }
    }
    _pendingStarts.clear();
}

void Runtime::RunUpdates() {
    bool dropped = false;
    for (size_t i = 0; i < _updatables.size(); ++i) {
        Component* component = _updatables[i].Get();
        if (component == nullptr || !component->RunUpdate()) {
            // The slot is only emptied here and erased after the loop, so the components behind it
            // keep their index during the pass.
            _updatables[i] = nullptr;
            dropped = true;
        }
    }
    if (dropped) {
        std::erase_if(_updatables, [](const Ref<Component>& component) { return !component; });
    }
}

void Runtime::EndFrame() {
    DestroyQueued();
    _sceneManager->ApplyPendingLoad(*this);
    // Objects destroyed while the new scene woke (a second copy of a singleton) go at once.
    DestroyQueued();
}

void Runtime::QueueDestroy(GameObject& object) {
    _destroyObjects.emplace_back(&object);
}

void Runtime::QueueDestroy(Component& component) {
    // The object keeps a plain pointer to its Transform, which would dangle if the Transform were
    // removed alone.
    if (&component == &component.GetGameObject().GetTransform()) {
        throw std::invalid_argument("a Transform is destroyed only with its object");
    }
    _destroyComponents.emplace_back(&component);
}

void Runtime::QueueStart(Component& component) {
    _pendingStarts.emplace_back(&component);
}

void Runtime::AddUpdatable(Component& component) {
    _updatables.emplace_back(&component);
}

void Runtime::DontDestroyOnLoad(GameObject& object) {
    // Persistence applies to the whole tree, so asking for a child moves its root and everything
    // beneath it.
    Transform& root = object.GetTransform().Root();
    root.GetGameObject().GetScene().Adopt(root.GetGameObject(), _persistentScene);
}

void Runtime::DestroyQueued() {
    // OnDisable and OnDestroy may queue further destructions; the loop runs until both queues stay
    // empty.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        // The batch is moved out first, so callbacks add to a fresh queue and not to the one being
        // walked.
        std::vector<Ref<Component>> components = std::move(_destroyComponents);
        _destroyComponents.clear();
        for (Ref<Component>& handle : components) {
            if (Component* component = handle.Get()) {
                component->RunDestroy();
                // This frees the component, so a second handle to it in the same batch reads as
                // none.
                std::erase_if(component->GetGameObject()._components,
                              [&](const auto& owned) { return owned.get() == component; });
            }
        }
        std::vector<Ref<GameObject>> objects = std::move(_destroyObjects);
        _destroyObjects.clear();
        std::vector<Scene*> touched;
        for (Ref<GameObject>& handle : objects) {
            // The flag is already set for an object queued twice or one whose parent went earlier
            // in this batch.
            if (GameObject* object = handle.Get(); object != nullptr && !object->_destroyQueued) {
                object->RunDestroy();
                if (Transform* parent = object->GetTransform().Parent()) {
                    // The parent may live on, so it must not keep a pointer to the child about to
                    // be freed.
                    std::erase(parent->_children, &object->GetTransform());
                }
                touched.push_back(&object->GetScene());
            }
        }
        // Freeing waits until the whole batch has had its callbacks, so objects destroyed together
        // can still reach each other in OnDestroy.
        for (Scene* scene : touched) {
            scene->RemoveDestroyed();
        }
    }
}

void Runtime::UnloadActiveScene() {
    for (GameObject* root : _activeScene->RootObjects()) {
        root->RunDestroy();
    }
    _activeScene->RemoveDestroyed();
}

void Runtime::SetActiveScene(std::unique_ptr<Scene> scene) {
    _activeScene = std::move(scene);
}

void Runtime::WakeActiveScene() {
    _activeScene->Wake();
}

}  // namespace frogjump::platform
