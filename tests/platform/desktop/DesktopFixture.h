/*
 * Sets up a scene in a real SDL window and gives desktop tests the means to drive it. SetUp opens
 * the window and then builds the scene, keeping plain pointers to the parts that tests look at.
 * Input goes through the SDL event queue by way of the Push helpers and reaches the game when
 * Frames runs the frontend. The two small components count what arrives, and further helpers find
 * click positions and measure screenshots.
 */
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/frontend/desktop/DesktopFrontend.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "tests/platform/desktop/SdlEvents.h"

namespace frogjump::platform::test {

// Game time passed in for one frame, whatever the real time between frames.
constexpr float FRAME = 1.0f / 60.0f;

// Jumps its body whenever the game sees the pointer released, and counts what the game saw.
class JumpOnRelease : public Component {
  public:
    int presses = 0;
    int releases = 0;

  protected:
    void Update() override {
        presses += Input::GetPointerDown() ? 1 : 0;
        if (Input::GetPointerUp()) {
            ++releases;
            // The body is used unchecked, so the object needs a Rigidbody before the first release
            // arrives.
            GetComponent<Rigidbody>()->AddForce({0, 6, 0}, ForceMode::Impulse);
        }
    }
};

// Counts the clicks of the button on its object.
class ClickCounter : public Component {
  public:
    int clicks = 0;

  protected:
    // The button must already be on the object when this wakes; BuildScene adds it first.
    void Awake() override {
        _button = GetComponent<Button>();
        _button->onClick.Add(this, &ClickCounter::OnClick);
    }
    void OnDestroy() override {
        // The reference is still empty if Awake has not run.
        if (_button) {
            _button->onClick.Remove(this, &ClickCounter::OnClick);
        }
    }

  private:
    void OnClick() { ++clicks; }

    Ref<Button> _button;
};

// A small scene in a real window: a camera over a floor with a few boxes, one of them a body
// that jumps on the game's releases, and a canvas with a Chinese label on a white panel and a
// button.
class DesktopFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions options;
        // Without vsync a frame does not wait for the display, so tests can run many frames
        // quickly.
        options.vsync = false;
        frontend.Open(options);
        BuildScene();
    }

    static GameObject& AddBox(const std::string& name, Vector3 position, Vector3 scale,
                              Color color) {
        GameObject& box = GameObject::Create(name);
        box.GetTransform().SetPosition(position);
        box.GetTransform().SetLocalScale(scale);
        box.AddComponent<MeshFilter>().sharedMesh = cube;
        box.AddComponent<MeshRenderer>().color = color;
        return box;
    }

    // Both anchors are the same point and the offsets are half the size to either side, which
    // centres a box of fixed size on it. A size of 900 by 200 gives offsets of (-450, -100) and
    // (450, 100).
    static RectTransform& AddElement(GameObject& parent, const std::string& name, Vector2 anchor,
                                     Vector2 size) {
        GameObject& element = GameObject::Create(name);
        element.GetTransform().SetParent(&parent.GetTransform(), false);
        auto& rect = element.AddComponent<RectTransform>();
        rect.anchorMin = anchor;
        rect.anchorMax = anchor;
        rect.offsetMin = size * -0.5f;
        rect.offsetMax = size * 0.5f;
        return rect;
    }

    void BuildScene() {
        GameObject& camera = GameObject::Create("Camera");
        camera.GetTransform().SetPosition({0, 7, -11});
        // Pitched down by 30 degrees, the view drops about 6.35 over the 11 units to the middle of
        // the scene and meets it at a height of about 0.65, just above the floor's top.
        camera.GetTransform().SetRotation(Quaternion::Euler(30, 0, 0));
        camera.AddComponent<Camera>();
        AddBox("Floor", {0, 0, 0}, {6, 1, 6}, {0.3f, 0.75f, 0.35f, 1}).AddComponent<BoxCollider>();
        AddBox("Left", {-2.5f, 1, 2}, {1, 1, 1}, {0.9f, 0.6f, 0.2f, 1});
        AddBox("Right", {2.5f, 1, 2}, {1, 2, 1}, {0.6f, 0.3f, 0.8f, 1});
        // The floor's top is at 0.5 and this box reaches half a unit below its centre at 1, so it
        // starts out resting on the floor.
        GameObject& body = AddBox("Jumper", {0, 1.0f, 0}, {1, 1, 1}, {0.9f, 0.2f, 0.2f, 1});
        body.AddComponent<BoxCollider>();
        // Keeps the box from tipping over, so a jump moves it without turning it.
        body.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
        jumper = &body.AddComponent<JumpOnRelease>();

        GameObject& canvasObject = GameObject::Create("Canvas");
        canvas = &canvasObject.AddComponent<Canvas>();
        auto& root = canvasObject.AddComponent<RectTransform>();
        // Anchors from 0 to 1 with no offsets stretch the root over the whole canvas, so the
        // anchors of the panel and button are fractions of the canvas.
        root.anchorMin = {0, 0};
        root.anchorMax = {1, 1};
        root.offsetMin = {0, 0};
        root.offsetMax = {0, 0};
        panel = &AddElement(canvasObject, "Panel", {0.5f, 0.85f}, {900, 200});
        panel->GetGameObject().AddComponent<Image>();
        // A child of the panel, so it moves along with it, and at 700 by 150 it fits inside the
        // panel's 900 by 200.
        label = &AddElement(panel->GetGameObject(), "Label", {0.5f, 0.5f}, {700, 150})
                     .GetGameObject()
                     .AddComponent<Text>();
        label->text = "登录失败";
        label->fontSize = 100;
        label->alignment = TextAlignment::MiddleCenter;
        label->color = Color::Black();
        button = &AddElement(canvasObject, "Button", {0.5f, 0.15f}, {500, 160})
                      .GetGameObject()
                      .AddComponent<Button>();
        button->GetGameObject().AddComponent<Image>().color = {0.2f, 0.5f, 0.9f, 1};
        clicks = &button->GetGameObject().AddComponent<ClickCounter>();
    }

    // The qualified name is needed: inside the class, plain PushMouse finds this member and hides
    // the free function.
    void PushMouse(Uint32 type, Vector2 pixel) { test::PushMouse(frontend, type, pixel); }
    // Press and release are queued with no frame between them, so the next frame finds both.
    void PushClick(Vector2 pixel) {
        PushMouse(SDL_MOUSEBUTTONDOWN, pixel);
        PushMouse(SDL_MOUSEBUTTONUP, pixel);
    }
    void PushText(Uint32 type, const std::string& utf8) {
        SDL_Event event{};
        event.type = type;
        char* target = type == SDL_TEXTINPUT ? event.text.text : event.edit.text;
        // The copy adds no terminator. Leaving the last byte of the zeroed event untouched
        // supplies it, and longer text is cut at that byte count, even in the middle of a
        // character.
        utf8.copy(target, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Queues a key press without a release and fills in the key symbol but no scancode.
    void PushKey(SDL_Keycode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // A failed assertion leaves this helper but not the calling test, which runs on unless
            // it checks for the failure.
            ASSERT_TRUE(frontend.RunFrame(runtime, FRAME));
        }
    }

    static Vector2 Center(const RectTransform& rect) {
        auto corners = rect.ScreenCorners();
        // Corners 0 and 2 lie opposite each other, so (100, 50) and (500, 210) give (300, 130).
        return (corners[0] + corners[2]) * 0.5f;
    }

    static int DistinctColors(const Screenshot& shot) {
        std::set<std::tuple<int, int, int>> colors;
        // Pixels are three bytes each, and the bound skips an incomplete one at the end. Colours
        // must match exactly to count as one, so smoothed edges add their in-between shades.
        for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
            colors.emplace(shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]);
        }
        return static_cast<int>(colors.size());
    }

    // Shared by the boxes of all tests and built before the first runtime. Being inline, it may be
    // defined in a header that several sources include.
    static inline std::shared_ptr<Mesh> cube = std::make_shared<Mesh>(Mesh::Cube());

    Runtime runtime;
    // Declared after the runtime, so it is destroyed first.
    DesktopFrontend frontend;
    // These pointers are filled by BuildScene and own nothing; they dangle once their objects are
    // destroyed.
    JumpOnRelease* jumper = nullptr;
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
    Text* label = nullptr;
    Button* button = nullptr;
    ClickCounter* clicks = nullptr;
};

}  // namespace frogjump::platform::test
