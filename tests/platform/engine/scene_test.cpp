/*
 * Checks how a scene load swaps the objects of one scene for those of the next. Scenes are
 * registered under a name with a function that builds their objects; LoadScene only requests the
 * change and the driver's step carries it out at the end of the frame, so the tests look at the
 * state around a step. Ref handles tell whether an old object is gone, and the journal tells which
 * callbacks it received.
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
using ::testing::HasSubstr;

class Scenes : public RuntimeFixture {
  protected:
    Scenes() {
        LifecycleRecorder::journal.clear();
        SceneManager::Register("Home", [](Scene& scene) {
            scene.CreateObject("Canvas");
            scene.CreateObject("home").AddComponent<LifecycleRecorder>();
        });
        SceneManager::Register("Play", [](Scene& scene) { scene.CreateObject("play"); });
    }
};

TEST_F(Scenes, LoadReplacesTheActiveSceneAtTheEndOfTheFrame) {
    SceneManager::LoadScene("Home");
    driver.Step();
    Ref<GameObject> home = GameObject::Find("home");
    ASSERT_TRUE(home);

    SceneManager::LoadScene("Play");
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Home") << "the load waits for the frame end";
    driver.Step();
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Play");
    EXPECT_FALSE(home);
    EXPECT_EQ(GameObject::Find("home"), nullptr);
    EXPECT_NE(GameObject::Find("play"), nullptr);
    // One Start and one Update: the first frame ended with Home being loaded, and the second ran
    // it once before Play replaced it.
    EXPECT_THAT(LifecycleRecorder::journal,
                ElementsAre("Awake home", "OnEnable home", "Start home", "Update home",
                            "OnDisable home", "OnDestroy home"));
}

TEST_F(Scenes, ObjectsMarkedToSurviveKeepLiving) {
    SceneManager::LoadScene("Home");
    driver.Step();
    GameObject& survivor = *GameObject::Find("home");
    // Has to come before the frame that loads Play ends, since objects still in the old scene are
    // destroyed with it.
    DontDestroyOnLoad(survivor);
    Ref<GameObject> handle = &survivor;

    SceneManager::LoadScene("Play");
    // The first frame ends with the load; the second shows the survivor being updated under the
    // new scene.
    driver.StepFrames(2);
    ASSERT_TRUE(handle);
    EXPECT_EQ(GameObject::Find("home"), handle.Get());
    EXPECT_EQ(LifecycleRecorder::journal.back(), "Update home") << "it keeps running";
}

TEST_F(Scenes, LoadingTheSameSceneAgainMakesFreshObjects) {
    SceneManager::LoadScene("Home");
    driver.Step();
    Ref<GameObject> first = GameObject::Find("home");
    SceneManager::LoadScene("Home");
    driver.Step();
    Ref<GameObject> second = GameObject::Find("home");
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
}

// Moves its own object out of the scene as it wakes, as a surviving singleton does.
class SurvivesLoads : public Component {
  protected:
    // Takes the object out of its scene while that scene is still waking its objects.
    void Awake() override { DontDestroyOnLoad(GetGameObject()); }
};

TEST_F(Scenes, ObjectThatLeavesTheSceneAsItWakesDoesNotSkipTheNextOne) {
    SceneManager::Register("Singletons", [](Scene& scene) {
        GameObject& survivor = scene.CreateObject("survivor");
        survivor.AddComponent<SurvivesLoads>();
        survivor.AddComponent<LifecycleRecorder>();
        scene.CreateObject("next").AddComponent<LifecycleRecorder>();
    });
    SceneManager::LoadScene("Singletons");
    driver.Step();
    // A superset match, because the OnEnable entries are in the journal as well.
    EXPECT_THAT(LifecycleRecorder::journal,
                ::testing::IsSupersetOf({"Awake survivor", "Awake next"}));
}

TEST_F(Scenes, UnknownSceneFailsWithAClearError) {
    try {
        // The name is checked in the call itself, so the error comes before a load is requested;
        // the step further down would reveal one that had been queued.
        SceneManager::LoadScene("Nowhere");
        FAIL() << "expected an error";
    } catch (const std::invalid_argument& error) {
        EXPECT_THAT(error.what(), HasSubstr("'Nowhere'"));
    }
    driver.Step();
    EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Untitled") << "nothing changed";
}

TEST_F(Scenes, FindSeesOnlyActiveObjects) {
    SceneManager::LoadScene("Home");
    driver.Step();
    GameObject* canvas = GameObject::Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    // The lookup reflects this at once, with no frame in between.
    canvas->SetActive(false);
    EXPECT_EQ(GameObject::Find("Canvas"), nullptr);
}

}  // namespace
}  // namespace frogjump::platform::testing
