/*
 * Checks two scenery components against a headless runtime: one writes a fixed table of texture
 * coordinates onto a cube's mesh, the other shows a list of birds one after another while it turns
 * them. The tests build their objects by hand, advance time with explicit driver steps and then
 * read object state or the captured log. In the seagull tests the flock object stays inactive
 * while its target list is filled, so the list is complete before the component's object becomes
 * active.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/CustomUVS.h"
#include "gameplay/SeagullRevolution.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/render/MeshFilter.h"
#include "platform/services/Log.h"

namespace frogjump::gameplay::testing {
namespace {

using namespace platform;
using ::testing::ElementsAre;

class SceneryTest : public ::testing::Test {
  protected:
    // Declaration order matters: members are built top down and destroyed bottom up, so the
    // capture spans the runtime's whole life, and the driver, which is given the runtime, goes
    // before it.
    LogCapture log;
    Runtime runtime;
    HeadlessDriver driver{runtime};
};

TEST_F(SceneryTest, CustomUvsMapsTheAtlasOntoItsOwnCubeOnly) {
    auto shared = std::make_shared<Mesh>(Mesh::Cube());
    GameObject& cube = GameObject::Create("Cube");
    cube.AddComponent<MeshFilter>().sharedMesh = shared;
    cube.AddComponent<CustomUVS>();
    // The second filter points at the same mesh object, so a component that edited the mesh in
    // place would change this cube too.
    GameObject& other = GameObject::Create("Other");
    other.AddComponent<MeshFilter>().sharedMesh = shared;
    driver.Step();

    // The vectors are compared by length and position, so the 24 pairs must stay in the mesh's
    // vertex order.
    const std::vector<Vector2> expected = {{0.14296351f, 0.037990198f},
                                           {0.7788533f, 0.037990198f},
                                           {0.14370811f, 0.5612745f},
                                           {0.77959794f, 0.5606618f},
                                           {0.25763217f, 0.9117647f},
                                           {0.89352196f, 0.9117647f},
                                           {1, 0},
                                           {0.667f, 0},
                                           {0.14370811f, 0.5612745f},
                                           {0.7788533f, 0.5612745f},
                                           {1, 0.333f},
                                           {0.667f, 0.333f},
                                           {0, 0.334f},
                                           {0, 0.666f},
                                           {0.333f, 0.666f},
                                           {0.333f, 0.334f},
                                           {0.14296351f, 0.037990198f},
                                           {0.14296351f, 0.5606618f},
                                           {0.77959794f, 0.5606618f},
                                           {0.7788533f, 0.037990198f},
                                           {0.334f, 0.334f},
                                           {0.334f, 0.666f},
                                           {0.666f, 0.666f},
                                           {0.666f, 0.334f}};
    EXPECT_EQ(cube.GetComponent<MeshFilter>()->sharedMesh->Uv(), expected);
    // A fresh cube is the reference here: the component must have given its own filter a separate
    // mesh and left the shared one as it was.
    EXPECT_EQ(shared->Uv(), Mesh::Cube().Uv());
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// The two objects fail at different points: the first has no filter at all, the second has a
// filter whose mesh was not set. The errors are expected in the order the objects were made.
TEST_F(SceneryTest, CustomUvsWithoutAMeshReportsWhatItNeeds) {
    GameObject::Create("Bare").AddComponent<CustomUVS>();
    GameObject& empty = GameObject::Create("Empty");
    empty.AddComponent<MeshFilter>();
    empty.AddComponent<CustomUVS>();
    driver.Step();
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre("Script needs MeshFilter component",
                            "Script needs to be attached to built-in cube"));
    EXPECT_TRUE(log.Texts(LogLevel::Information).empty());  // no count without a mesh
}

class SeagullTest : public SceneryTest {
  protected:
    // The birds start at yaws 0, 10, 20 and so on. For a short flock a small positive turn cannot
    // wrap past 360, so the difference of two yaw readings is the turn itself.
    std::vector<GameObject*> Flock(SeagullRevolution& revolution, int count) {
        std::vector<GameObject*> birds;
        for (int i = 0; i < count; ++i) {
            GameObject& bird = GameObject::Create("Bird");
            bird.GetTransform().SetLocalEulerAngles({0, 10.0f * i, 0});
            revolution.targets.emplace_back(&bird);
            birds.push_back(&bird);
        }
        return birds;
    }
    // Reads the bird's own flag, so the result does not depend on whether a parent is active.
    static std::vector<bool> Shown(const std::vector<GameObject*>& birds) {
        std::vector<bool> shown;
        for (GameObject* bird : birds) {
            shown.push_back(bird->IsActiveSelf());
        }
        return shown;
    }
};

TEST_F(SeagullTest, BirdsAppearTwoSecondsApartAndTurnEachAHundredthFaster) {
    GameObject& flock = GameObject::Create("Flock");
    flock.SetActive(false);
    auto& revolution = flock.AddComponent<SeagullRevolution>();
    std::vector<GameObject*> birds = Flock(revolution, 3);
    flock.SetActive(true);
    // The birds are already hidden here, before a frame has run.
    EXPECT_THAT(Shown(birds), ElementsAre(false, false, false));

    driver.Step(0.5f);
    EXPECT_THAT(Shown(birds), ElementsAre(true, false, false));
    // Read after the first step, so whatever that step turned is left out of the difference below.
    std::vector<float> yaws;
    for (GameObject* bird : birds) {
        yaws.push_back(bird->GetTransform().LocalEulerAngles().y);
    }
    driver.Step(0.5f);
    for (int i = 0; i < 3; ++i) {
        float turn = birds[i]->GetTransform().LocalEulerAngles().y - yaws[i];
        // In this one step the turns are 0.01, 0.02 and 0.03 degrees. Birds 1 and 2 are still
        // hidden, so turning does not wait for a bird to appear.
        EXPECT_NEAR(turn, 0.01f * (i + 1), 1e-4f) << "bird " << i;
    }
    driver.Step(1.5f);  // two seconds after the first appeared
    EXPECT_THAT(Shown(birds), ElementsAre(true, true, false));
    driver.Step(2.0f);
    EXPECT_THAT(Shown(birds), ElementsAre(true, true, true));
    driver.Step(2.0f);  // the show ends one interval after the last bird
}

TEST_F(SeagullTest, DestroyingTheFlockStopsFurtherAppearances) {
    GameObject& flock = GameObject::Create("Flock");
    flock.SetActive(false);
    auto& revolution = flock.AddComponent<SeagullRevolution>();
    std::vector<GameObject*> birds = Flock(revolution, 2);
    flock.SetActive(true);
    driver.Step(0.5f);
    // Removes the component and not its object. The steps that follow add up to 6.1 seconds, over
    // three intervals of two, so a sequence still running would have shown the second bird.
    Destroy(revolution);
    driver.Step(0.1f);
    driver.Step(3);
    driver.Step(3);
    EXPECT_THAT(Shown(birds), ElementsAre(true, false));
}

}  // namespace
}  // namespace frogjump::gameplay::testing
