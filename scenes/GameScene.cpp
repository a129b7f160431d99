#include "scenes/GameScene.h"

#include <memory>

#include "gameplay/CustomUVS.h"
#include "gameplay/Frog.h"
#include "gameplay/Game.h"
#include "gameplay/Ground.h"
#include "gameplay/InputManager.h"
#include "gameplay/JumpDetector.h"
#include "gameplay/SKCamera.h"
#include "gameplay/Score.h"
#include "gameplay/SeagullRevolution.h"
#include "gameplay/Stage.h"
#include "gameplay/StageManager.h"
#include "gameplay/TransformFollower.h"
#include "gameplay/effects/JumpSounds.h"
#include "gameplay/effects/ScorePopup.h"
#include "gameplay/effects/SinkBeforeResult.h"
#include "gameplay/effects/StageDip.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scenes/CanvasRoot.h"
#include "scenes/ResultPanel.h"
#include "scenes/StageAtlas.h"
#include "scenes/UiElement.h"

namespace frogjump::scenes {

using namespace platform;
using namespace gameplay;

namespace {

// Stages are boxes one unit high with their top at y = 0.5. Their sides are small enough that
// two stages at the smallest spawn distance (2) leave a gap the frog can fall through.
constexpr float STAGE_HEIGHT = 1;
constexpr float STAGE_TOP = STAGE_HEIGHT / 2;
constexpr float LARGE_STAGE_SIDE = 1.4f;
constexpr float SMALL_STAGE_SIDE = 1.0f;
// Grippy and dead: averaged with the frog's surface the friction is 1, so the landing impact
// stops the horizontal slide in the step that lands (the friction impulse may reach the normal
// one, and a jump's horizontal speed is 2/3 of its vertical one), and nothing bounces.
constexpr PhysicsMaterial STAGE_MATERIAL{1.0f, 0.0f};

// The frog: a 0.4 cube of mass 1 with its pivot at its feet. With Frog::factor 3 a charge of
// d seconds gives a launch speed of (3d, 4.5d) horizontally and vertically, so under gravity
// 9.81 the frog flies 2 * 3d * 4.5d / 9.81 = 2.75 d^2 units: the spawn distances 2 to 5 need
// charges of about 0.85 to 1.35, well inside the charge range [0.2, 2].
constexpr float FROG_SIDE = 0.4f;
constexpr float FROG_MASS = 1;
constexpr PhysicsMaterial FROG_MATERIAL{1.0f, 0.0f};

// The fall volume: a thick slab whose top lies a quarter unit below the stage tops, deeper than
// a landing frog sinks into a stage during one physics step, and wide enough that it stays
// under the frog wherever the frog is, since it follows the frog in x and z. Bullet loses
// precision on one huge box, so it moves instead of covering the whole course.
constexpr float GROUND_TOP = STAGE_TOP - 0.25f;
constexpr Vector3 GROUND_SIZE{60, 20, 60};

// Behind and above the midpoint of the two stages of the coming jump, looking down on it at
// 25 degrees; far enough that on a 9:16 screen the widest jump (5 units), both stages whole and
// the frog's arc between them keep clear of the edges.
constexpr Vector3 CAMERA_OFFSET{-5.6f, 3.71f, -5.6f};
constexpr float CAMERA_FIELD_OF_VIEW = 75;

std::shared_ptr<Mesh> CubeMesh() {
    return std::make_shared<Mesh>(Mesh::Cube());
}

void AddCube(GameObject& object, Color color, const std::string& texture = "") {
    object.AddComponent<MeshFilter>().sharedMesh = CubeMesh();
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.color = color;
    renderer.texture = texture;
}

GameObject& CreateChild(Scene& scene, const std::string& name, GameObject& parent) {
    GameObject& child = scene.CreateObject(name);
    child.GetTransform().SetParent(&parent.GetTransform(), false);
    return child;
}

// A stage: a box whose collider is on the stage's own object and whose textured look is its
// child, which may move (a landing's dip) while the collider stays.
void BuildStage(GameObject& root, float side) {
    root.GetTransform().SetLocalScale({side, STAGE_HEIGHT, side});
    auto& box = root.AddComponent<BoxCollider>();
    box.SetMaterial(STAGE_MATERIAL);
    root.AddComponent<Stage>().collider = &box;
    GameObject& look = CreateChild(root.GetScene(), "Look", root);
    AddCube(look, Color::White(), STAGE_ATLAS_PATH);
    look.AddComponent<CustomUVS>();
}

GameObject& AddCamera(Scene& scene) {
    GameObject& camera = scene.CreateObject("Main Camera");
    camera.GetTransform().SetPosition(CAMERA_OFFSET);
    // Looking down at the course along the diagonal between +x and +z, where it grows.
    camera.GetTransform().SetRotation(Quaternion::Euler(25, 45, 0));
    // Wide enough on a portrait screen to hold both stages of the coming jump side by side, and
    // as wide on narrower ones.
    auto& view = camera.AddComponent<Camera>();
    view.fieldOfView = CAMERA_FIELD_OF_VIEW;
    view.narrowestFullWidthAspect = 9.0f / 16;
    camera.AddComponent<SKCamera>().offset = CAMERA_OFFSET;
    return camera;
}

void AddBirds(Scene& scene, GameObject& camera) {
    GameObject& flock = scene.CreateObject("Seagulls");
    auto& revolution = flock.AddComponent<SeagullRevolution>();
    const Vector3 places[] = {{-1.6f, 1.4f, 5}, {0.2f, 1.8f, 6}, {1.8f, 1.2f, 5.5f}};
    for (int i = 0; i < 3; ++i) {
        GameObject& bird = CreateChild(scene, "Seagull " + std::to_string(i + 1), camera);
        bird.GetTransform().SetLocalPosition(places[i]);
        bird.GetTransform().SetLocalScale({0.35f, 0.05f, 0.15f});
        AddCube(bird, Color::White());
        revolution.targets.emplace_back(&bird);
    }
}

// Two bulging eyes on top of the front (+z, the way the frog faces), so that it reads as a frog.
void AddEyes(Scene& scene, GameObject& frog) {
    for (float side : {-1.0f, 1.0f}) {
        GameObject& eye = CreateChild(scene, "Eye", frog);
        eye.GetTransform().SetLocalPosition({side * 0.1f, FROG_SIDE, FROG_SIDE * 0.3f});
        eye.GetTransform().SetLocalScale({0.13f, 0.13f, 0.13f});
        AddCube(eye, Color::White());
        GameObject& pupil = CreateChild(scene, "Pupil", frog);
        pupil.GetTransform().SetLocalPosition(
            {side * 0.1f, FROG_SIDE + 0.01f, FROG_SIDE * 0.3f + 0.06f});
        pupil.GetTransform().SetLocalScale({0.06f, 0.06f, 0.03f});
        AddCube(pupil, Color::Black());
    }
}

GameObject& AddFrog(Scene& scene) {
    GameObject& frog = scene.CreateObject("Frog");
    // A little above the stage: its first contact then comes after the stage manager has
    // started, so it is judged a landing on the current stage rather than an unknown contact
    // (which would free its rotation).
    frog.GetTransform().SetPosition({0, STAGE_TOP + 0.05f, 0});
    auto& box = frog.AddComponent<BoxCollider>();
    box.SetSize({FROG_SIDE, FROG_SIDE, FROG_SIDE});
    box.SetCenter({0, FROG_SIDE / 2, 0});
    box.SetMaterial(FROG_MATERIAL);
    auto& body = frog.AddComponent<Rigidbody>();
    body.SetMass(FROG_MASS);
    // Standing upright from the start; the first jump would freeze rotation anyway.
    body.SetConstraints(RigidbodyConstraints::FreezeRotation);
    frog.AddComponent<Frog>();
    GameObject& look = CreateChild(scene, "Body", frog);
    look.GetTransform().SetLocalPosition({0, FROG_SIDE / 2, 0});
    look.GetTransform().SetLocalScale({FROG_SIDE, FROG_SIDE, FROG_SIDE});
    AddCube(look, Color{0.35f, 0.75f, 0.3f, 1});
    AddEyes(scene, frog);
    return frog;
}

BoxCollider& AddGround(Scene& scene, GameObject& frog) {
    GameObject& ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({0, GROUND_TOP - GROUND_SIZE.y / 2, 0});
    auto& volume = ground.AddComponent<BoxCollider>();
    volume.SetSize(GROUND_SIZE);
    volume.SetTrigger(true);
    ground.AddComponent<Ground>();
    auto& follower = ground.AddComponent<TransformFollower>();
    follower.target = &frog.GetTransform();
    follower.followY = false;
    return volume;
}

void Place(GameObject& element, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
           Vector2 offsetMax) {
    auto& rect = element.AddComponent<RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.offsetMin = offsetMin;
    rect.offsetMax = offsetMax;
}

Text& AddScoreLabel(Scene& scene, GameObject& canvas) {
    GameObject& label = CreateChild(scene, "Score", canvas);
    Place(label, {0.5f, 1}, {0.5f, 1}, {-300, -250}, {300, -110});
    auto& text = label.AddComponent<Text>();
    text.text = "0 s";
    text.fontSize = 96;
    text.alignment = TextAlignment::MiddleCenter;
    return text;
}

// The feel of a run: sounds, the landing's dip, the "+1"s and the pause to see a fall.
void AddRunEffects(GameObject& manager, GameObject& frog, GameObject& camera,
                   RectTransform& popupLayer, GameObject& resultPanel) {
    manager.AddComponent<JumpSounds>().input = manager.GetComponent<InputManager>();
    manager.AddComponent<StageDip>().rider = &frog;
    auto& popup = manager.AddComponent<ScorePopup>();
    popup.frog = &frog;
    popup.camera = camera.GetComponent<Camera>();
    popup.layer = &popupLayer;
    manager.AddComponent<SinkBeforeResult>().resultPanel = &resultPanel;
}

void BuildGameScene(Scene& scene) {
    GameObject& canvas = AddCanvas(scene);
    Text& scoreLabel = AddScoreLabel(scene, canvas);
    // Under every control and panel that comes after it.
    RectTransform& popupLayer = AddStretchedUiElement(canvas, "ScorePopups");
    ResultPanel result = AddResultPanel(canvas);
    // Made before the stage manager, so that it starts first and catches the first spawn.
    GameObject& camera = AddCamera(scene);
    AddBirds(scene, camera);

    GameObject& firstStage = scene.CreateObject("Stage");
    BuildStage(firstStage, LARGE_STAGE_SIDE);
    GameObject& frog = AddFrog(scene);
    frog.GetComponent<Frog>()->ground = &AddGround(scene, frog);

    GameObject& manager = scene.CreateObject("GameManager");
    auto& stages = manager.AddComponent<StageManager>();
    stages.firstStage = firstStage.GetComponent<Stage>();
    for (const char* path : {SMALL_STAGE_PATH, LARGE_STAGE_PATH}) {
        stages.stagePrefabs.emplace_back(Resources::LoadTemplate(path).GetComponent<Stage>());
    }
    manager.AddComponent<InputManager>().frog = frog.GetComponent<Frog>();
    manager.AddComponent<Score>().label = &scoreLabel;
    auto& game = manager.AddComponent<Game>();
    game.resultUI = &result.panel;
    result.back.onClick.Add(&game, &Game::OnBackToMain);
    manager.AddComponent<JumpDetector>();
    AddRunEffects(manager, frog, camera, popupLayer, result.panel);
}

}  // namespace

void RegisterGameScene() {
    RegisterStageAtlas();
    Resources::RegisterTemplate(SMALL_STAGE_PATH,
                                [](GameObject& root) { BuildStage(root, SMALL_STAGE_SIDE); });
    Resources::RegisterTemplate(LARGE_STAGE_PATH,
                                [](GameObject& root) { BuildStage(root, LARGE_STAGE_SIDE); });
    SceneManager::Register(GAME_SCENE, &BuildGameScene);
}

}  // namespace frogjump::scenes
