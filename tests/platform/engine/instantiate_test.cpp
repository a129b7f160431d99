/*
 * Checks how objects are copied and how templates and data assets are loaded by path. A small
 * panel with a child button serves both as an object in the scene and as a template, since the
 * same function builds it in either case. The tests then tell apart what a copy takes over, what
 * it redirects into its own tree and what it starts anew.
 */
#include <gmock/gmock.h>

#include "platform/engine/GameObject.h"
#include "platform/engine/Resources.h"
#include "tests/platform/RuntimeFixture.h"

namespace frogjump::platform::testing {
namespace {

using ::testing::HasSubstr;

// A component with two settings, one of them a reference into its own tree, and private state.
class Panel : public Component {
  public:
    float speed = 1;
    Ref<GameObject> button;
    // Not among the settings, so a copy starts again from 0.
    int updates = 0;

    // Lists the members that a copy takes over. A new setting has to be added here, or copies
    // would keep its default value.
    static constexpr auto Settings() { return std::tuple{&Panel::speed, &Panel::button}; }

  protected:
    void Update() override { ++updates; }
};

class Copying : public RuntimeFixture {
  protected:
    // A panel with a child button, placed at (1, 2, 3).
    static void BuildPanel(GameObject& root) {
        // Created in the root's own scene, because a template is built outside the running one and
        // its button must stay with it.
        GameObject& button = root.GetScene().CreateObject("OK");
        button.GetTransform().SetParent(&root.GetTransform());
        button.GetTransform().SetLocalPosition({0, -1, 0});
        auto& panel = root.AddComponent<Panel>();
        panel.speed = 7;
        panel.button = &button;
        // The button is one unit below the root, which puts it at (1, 1, 3) in the world.
        root.GetTransform().SetLocalPosition({1, 2, 3});
    }
};

TEST_F(Copying, CopyTakesSettingsAndChildrenButStartsPrivateStateFresh) {
    GameObject& original = GameObject::Create("Panel");
    BuildPanel(original);
    // Gives the original a count other than 0, so that a copied count would show.
    driver.StepFrames(3);
    ASSERT_EQ(original.GetComponent<Panel>()->updates, 3);

    GameObject& copy = GameObject::Instantiate(original);
    auto* panel = copy.GetComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel, original.GetComponent<Panel>());
    EXPECT_EQ(panel->speed, 7);
    EXPECT_EQ(panel->updates, 0);
    EXPECT_EQ(copy.GetTransform().Position(), (Vector3{1, 2, 3}));
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1);
    GameObject& copiedButton = copy.GetTransform().GetChild(0).GetGameObject();
    EXPECT_EQ(copiedButton.Name(), "OK");
    EXPECT_EQ(copiedButton.GetTransform().Position(), (Vector3{1, 1, 3}));
    // The original's field points to the original's button; the copy must point to its own.
    EXPECT_EQ(panel->button.Get(), &copiedButton) << "references inside the tree follow the copy";
}

TEST_F(Copying, ReferenceOutsideTheCopiedTreeIsKept) {
    GameObject& outside = GameObject::Create("outside");
    GameObject& original = GameObject::Create("Panel");
    original.AddComponent<Panel>().button = &outside;
    GameObject& copy = GameObject::Instantiate(original);
    // The target is not part of the copied tree, so there is no counterpart and the reference
    // stays as it was.
    EXPECT_EQ(copy.GetComponent<Panel>()->button.Get(), &outside);
}

TEST_F(Copying, TemplateIsLoadedByPathAndCopiesWakeInTheScene) {
    // Registers only the builder. The template's name comes from the last part of the path.
    Resources::RegisterTemplate("Prefab/Test/Panel", &BuildPanel);
    GameObject& prefab = Resources::LoadTemplate("Prefab/Test/Panel");
    EXPECT_EQ(prefab.Name(), "Panel");
    EXPECT_EQ(&Resources::LoadTemplate("Prefab/Test/Panel"), &prefab) << "loaded once";
    EXPECT_EQ(GameObject::Find("Panel"), nullptr) << "templates are not in the scene";

    GameObject& copy = GameObject::Instantiate(prefab);
    driver.StepFrames(2);
    // The copy gets both updates while the template, outside the scene, gets none.
    EXPECT_EQ(copy.GetComponent<Panel>()->updates, 2);
    EXPECT_EQ(prefab.GetComponent<Panel>()->updates, 0) << "templates never run";
    EXPECT_EQ(GameObject::Find("Panel"), &copy);
}

TEST_F(Copying, CopyUnderAParentKeepsItsLocalPlacement) {
    GameObject& parent = GameObject::Create("Canvas");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    GameObject& original = GameObject::Create("Panel");
    BuildPanel(original);
    GameObject& copy = GameObject::Instantiate(original, &parent.GetTransform());
    EXPECT_EQ(copy.GetTransform().Parent(), &parent.GetTransform());
    // The local position (1, 2, 3) is kept and added to the parent's (10, 0, 0), giving (11, 2,
    // 3).
    EXPECT_EQ(copy.GetTransform().Position(), (Vector3{11, 2, 3}));
}

// A minimal data asset, enough to show that the loaded object carries the values its factory set.
struct Stamp : Asset {
    std::string text;
};

TEST_F(Copying, DataAssetsLoadByPathAndMissingPathsFailClearly) {
    Resources::RegisterAsset("Stamp", [] {
        auto stamp = std::make_unique<Stamp>();
        stamp->text = "release v25010101";
        return stamp;
    });
    EXPECT_EQ(Resources::Load<Stamp>("Stamp").text, "release v25010101");
    // An unknown path throws with the path in quotes, for assets and templates alike.
    EXPECT_THAT([] { Resources::Load<Stamp>("Missing"); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("'Missing'")));
    EXPECT_THAT([] { Resources::LoadTemplate("Prefab/Missing"); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("'Prefab/Missing'")));
}

}  // namespace
}  // namespace frogjump::platform::testing
