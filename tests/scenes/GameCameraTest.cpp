#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "gameplay/Frog.h"
#include "gameplay/SKCamera.h"
#include "gameplay/StageManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/services/Random.h"
#include "scenes/GameScene.h"

namespace frogjump::scenes::testing {
namespace {

using namespace platform;
using gameplay::Frog;
using gameplay::SKCamera;
using gameplay::Stage;
using gameplay::StageManager;

// The frog flies 2.75 d^2 units for a charge d, rising (4.5 d)^2 / (2 g): 0.375 units per unit
// of distance (see GameScene's frog). It is 0.4 units tall.
constexpr float RISE_PER_UNIT = 0.375f;
constexpr float FROG_SIDE = 0.4f;

struct ScreenShape {
    const char* name;
    float aspect;  // width / height
};

// Where the camera at rest on a screen of `aspect` shows world points: x and y in -1..1 across
// the screen.
class View {
  public:
    View(const Camera& camera, Vector3 position, float aspect)
        : _rotation(camera.GetTransform().Rotation()), _position(position) {
        _halfHeight =
            std::tan(camera.VerticalFieldOfView(aspect) * std::numbers::pi_v<float> / 360);
        _halfWidth = _halfHeight * aspect;
    }

    // How far from the screen's middle the point lies, as a fraction of the way to the farther
    // edge: above 1 it is off the screen.
    float Reach(Vector3 world) const {
        Vector3 local = _rotation.Inverse() * (world - _position);
        if (local.z <= 0) {
            return INFINITY;
        }
        return std::max(std::abs(local.x / (local.z * _halfWidth)),
                        std::abs(local.y / (local.z * _halfHeight)));
    }

  private:
    Quaternion _rotation;
    Vector3 _position;
    float _halfHeight;
    float _halfWidth;
};

void AddBoxCorners(std::vector<Vector3>& points, Vector3 lower, Vector3 upper) {
    for (float x : {lower.x, upper.x}) {
        for (float y : {lower.y, upper.y}) {
            for (float z : {lower.z, upper.z}) {
                points.push_back({x, y, z});
            }
        }
    }
}

// The corners of a stage's box, and of the frog's box along its flight from the middle of one
// stage's top to the middle of the other's.
std::vector<Vector3> JumpPoints(const Stage& from, const Stage& to) {
    std::vector<Vector3> points;
    for (const Stage* stage : {&from, &to}) {
        const Transform& place = stage->collider->GetTransform();
        Vector3 half = place.LossyScale() * 0.5f;
        AddBoxCorners(points, place.Position() - half, place.Position() + half);
    }
    Vector3 start = from.collider->GetTransform().Position();
    Vector3 end = to.collider->GetTransform().Position();
    float top = start.y + from.collider->GetTransform().LossyScale().y / 2;
    float rise = RISE_PER_UNIT * (end - start).Magnitude();
    for (int step = 0; step <= 20; ++step) {
        float t = static_cast<float>(step) / 20;
        Vector3 feet = Vector3::Lerp(start, end, t);
        feet.y = top + 4 * rise * t * (1 - t);
        Vector3 half{FROG_SIDE / 2, 0, FROG_SIDE / 2};
        AddBoxCorners(points, feet - half, feet + half + Vector3{0, FROG_SIDE, 0});
    }
    return points;
}

class GameCameraTest : public ::testing::TestWithParam<ScreenShape> {
  protected:
    void SetUp() override {
        Random::InitState(7);
        RegisterGameScene();
        StageManager::StageSpawn.Add(this, &GameCameraTest::OnStageSpawn);
        SceneManager::LoadScene(GAME_SCENE);
        driver.StepFrames(2);
        spawns = 0;  // the first next stage
    }
    void TearDown() override {
        StageManager::StageSpawn.Remove(this, &GameCameraTest::OnStageSpawn);
    }

    void OnStageSpawn(Object*, const EventArgs*) { ++spawns; }

    Runtime runtime;
    HeadlessDriver driver{runtime};
    int spawns = 0;
};

TEST_P(GameCameraTest, BothStagesAndTheWholeJumpStayOnScreenOverAThousandSpawns) {
    const float aspect = GetParam().aspect;
    GameObject& cameraObject = *GameObject::Find("Main Camera");
    const Camera& camera = *cameraObject.GetComponent<Camera>();
    const SKCamera& mover = *cameraObject.GetComponent<SKCamera>();
    GameObject& frog = *GameObject::Find("Frog");
    float widest = 0;
    for (int landing = 0; landing < 1000; ++landing) {
        // A landing as the frog reports it: the manager spawns the next stage.
        Frog::CollisionEventArgs landed;
        Frog::JumpSucceed.Raise(&frog, &landed);
        Stage& current = *StageManager::CurrentStage();
        Stage& next = *StageManager::NextStage();
        View view(camera, mover.CurrentTarget(), aspect);
        for (Vector3 point : JumpPoints(current, next)) {
            widest = std::max(widest, view.Reach(point));
        }
        ASSERT_LT(widest, 1) << "landing " << landing << " at " << GetParam().name;
    }
    EXPECT_EQ(spawns, 1000);
    // Not lost in the middle either: the widest jump reaches a fair way towards the edges.
    EXPECT_GT(widest, 0.4f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, GameCameraTest,
                         ::testing::Values(ScreenShape{"Tall9x21", 9.0f / 21},
                                           ScreenShape{"Phone9x16", 9.0f / 16},
                                           ScreenShape{"Tablet3x4", 3.0f / 4},
                                           ScreenShape{"Wide21x9", 21.0f / 9}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace frogjump::scenes::testing
