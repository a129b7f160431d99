/*
 * Pins down the order in which components receive Awake, OnEnable, Start, Update, OnDisable and
 * OnDestroy as objects are created, toggled and destroyed. A recorder component appends its
 * callbacks, with the object's name, to one static journal; the tests step frames by hand and
 * compare the journal with an exact sequence. Two small components further down cover cases that
 * need a flag or a counter instead.
 */
#include <gmock/gmock.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/SceneManager.h"
#include "tests/platform/RuntimeFixture.h"
#include "tests/platform/engine/LifecycleRecorder.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::ElementsAre;

class Lifecycle : public RuntimeFixture {
  protected:
    // The journal is static and outlives a test, so without this the entries of an earlier test
    // would lead the next one's sequence.
    Lifecycle() { LifecycleRecorder::journal.clear(); }
    std::vector<std::string>& journal = LifecycleRecorder::journal;
};

TEST_F(Lifecycle, EveryObjectOfALoadedSceneWakesBeforeAnyComponentStarts) {
    SceneManager::Register("Two", [](Scene& scene) {
        scene.CreateObject("a").AddComponent<LifecycleRecorder>();
        scene.CreateObject("b").AddComponent<LifecycleRecorder>();
    });
    SceneManager::LoadScene("Two");
    // The load is carried out at the end of this frame, after its starts and updates, so only the
    // wake calls are recorded; Start and Update follow with the next step.
    driver.Step();
    EXPECT_THAT(journal, ElementsAre("Awake a", "OnEnable a", "Awake b", "OnEnable b"));
    journal.clear();
    driver.Step();
    EXPECT_THAT(journal, ElementsAre("Start a", "Start b", "Update a", "Update b"));
}

TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstUpdateWhenFirstActive) {
    GameObject& object = GameObject::Create("o");
    object.SetActive(false);
    object.AddComponent<LifecycleRecorder>();
    driver.Step();
    EXPECT_TRUE(journal.empty()) << "an inactive object neither wakes nor starts";

    object.SetActive(true);
    driver.Step();
    // Off and on again between two frames gives one OnDisable and one OnEnable, but no second
    // Start: the next frame adds only an Update.
    object.SetActive(false);
    object.SetActive(true);
    driver.Step();
    EXPECT_THAT(journal, ElementsAre("Awake o", "OnEnable o", "Start o", "Update o", "OnDisable o",
                                     "OnEnable o", "Update o"));
}

TEST_F(Lifecycle, EnableAndDisableFollowTheParentsActivity) {
    GameObject& parent = GameObject::Create("parent");
    GameObject& child = GameObject::Create("child");
    child.GetTransform().SetParent(&parent.GetTransform());
    auto& recorder = child.AddComponent<LifecycleRecorder>();

    parent.SetActive(false);
    EXPECT_FALSE(child.IsActiveInHierarchy());
    EXPECT_FALSE(recorder.IsActiveAndEnabled());
    // The inactive parent has already caused OnDisable, so clearing the component's own flag adds
    // no second one. The parent's return then adds no OnEnable, as the flag is still off;
    // SetEnabled(true) brings the fourth entry.
    recorder.SetEnabled(false);
    parent.SetActive(true);
    recorder.SetEnabled(true);
    EXPECT_THAT(journal,
                ElementsAre("Awake child", "OnEnable child", "OnDisable child", "OnEnable child"));
}

TEST_F(Lifecycle, DisabledComponentStillWakesWithItsObject) {
    GameObject& object = GameObject::Create("o");
    object.SetActive(false);
    // Waking depends on the object's activity alone, while OnEnable, Start and Update also need
    // the component's own flag.
    object.AddComponent<LifecycleRecorder>().SetEnabled(false);
    object.SetActive(true);
    driver.Step();
    EXPECT_THAT(journal, ElementsAre("Awake o"));
}

TEST_F(Lifecycle, DestructionWaitsForTheEndOfTheFrameThenDisablesAndDestroys) {
    GameObject& parent = GameObject::Create("parent");
    GameObject& child = GameObject::Create("child");
    child.GetTransform().SetParent(&parent.GetTransform());
    parent.AddComponent<LifecycleRecorder>();
    Ref<LifecycleRecorder> childRecorder = &child.AddComponent<LifecycleRecorder>();
    Ref<GameObject> handle = &parent;
    // Gets Awake, OnEnable and Start out of the way, so that the journal cleared next holds just
    // the destruction frame.
    driver.Step();
    journal.clear();

    Destroy(parent);
    EXPECT_TRUE(handle) << "still alive until the end of the frame";
    // Both objects still get their Update in this frame. The parent is then finished completely,
    // OnDisable before OnDestroy, before the child's turn.
    driver.Step();
    EXPECT_FALSE(handle);
    EXPECT_FALSE(childRecorder);
    EXPECT_THAT(journal, ElementsAre("Update parent", "Update child", "OnDisable parent",
                                     "OnDestroy parent", "OnDisable child", "OnDestroy child"));
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsItsObject) {
    GameObject& object = GameObject::Create("o");
    Ref<LifecycleRecorder> recorder = &object.AddComponent<LifecycleRecorder>();
    // Destroyed before its first frame, the component still gets Start and Update in that frame.
    Destroy(*recorder);
    driver.Step();
    EXPECT_FALSE(recorder);
    EXPECT_EQ(object.GetComponent<LifecycleRecorder>(), nullptr);
    EXPECT_THAT(journal, ElementsAre("Awake o", "OnEnable o", "Start o", "Update o", "OnDisable o",
                                     "OnDestroy o"));
}

// A component that deactivates its own object as soon as it is enabled.
class HidesItself : public Component {
  public:
    bool started = false;

  protected:
    // Runs inside AddComponent, so the object is already inactive again when that call returns.
    void OnEnable() override { GetGameObject().SetActive(false); }
    void Start() override { started = true; }
};

TEST_F(Lifecycle, ObjectDeactivatedWhileEnablingNeverStarts) {
    GameObject& object = GameObject::Create("o");
    auto& component = object.AddComponent<HidesItself>();
    driver.StepFrames(2);
    EXPECT_FALSE(object.IsActiveSelf());
    EXPECT_FALSE(component.started);
}

class CountsUpdates : public Component {
  public:
    int updates = 0;

  protected:
    void Update() override { ++updates; }
};

TEST_F(Lifecycle, ComponentAddedDuringPlayWakesAtOnceAndUpdatesFromTheNextFrame) {
    GameObject& object = GameObject::Create("o");
    driver.Step();
    auto& recorder = object.AddComponent<LifecycleRecorder>();
    EXPECT_THAT(journal, ElementsAre("Awake o", "OnEnable o"));
    auto& counter = object.AddComponent<CountsUpdates>();
    // The first of these three frames already updates the new component, hence 3 and not 2.
    driver.StepFrames(3);
    EXPECT_EQ(counter.updates, 3);
    EXPECT_TRUE(recorder.IsActiveAndEnabled());
}

}  // namespace
}  // namespace frogjump::platform::testing
