// Copies of UI templates: references, click bindings and settings of the copy are its own.
#include <gtest/gtest.h>

#include "platform/engine/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "tests/platform/ui/UiTree.h"

namespace frogjump::platform {
namespace {

using test::UiTree;

// "成功续了 5 s 🐸" spelled out byte by byte, so the check does not depend on how this file is read.
const std::string CHINESE_TEXT =
    "\xE6\x88\x90\xE5\x8A\x9F\xE7\xBB\xAD\xE4\xBA\x86 5 s \xF0\x9F\x90\xB8";

// A dialog in the way screens build them: references to its own widgets, bound when it wakes.
class Dialog : public Component {
  public:
    // These refer to widgets in the dialog's own tree. In a copy they must point at the copied
    // widgets, not at those of the template.
    Ref<Button> ok;
    Ref<Button> cancel;
    Ref<Text> message;
    int okClicks = 0;
    int cancelClicks = 0;

    // Lists the references as pointers to members, which lets generic code go through them without
    // knowing Dialog. The click counters are left out, as they are running state and not part of
    // the setup.
    static constexpr auto Settings() {
        return std::tuple{&Dialog::ok, &Dialog::cancel, &Dialog::message};
    }

    void OnOkClicked() { ++okClicks; }
    void OnCancelClicked() { ++cancelClicks; }

  protected:
    // Binding happens on waking and with `this`, so each copy connects its own buttons to its own
    // handlers. Both references must be set by then, because they are dereferenced here.
    void Awake() override {
        ok->onClick.Add(this, &Dialog::OnOkClicked);
        cancel->onClick.Add(this, &Dialog::OnCancelClicked);
    }
};

void BuildDialog(GameObject& root) {
    RectTransform& rect = root.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    // The references are filled in only after AddComponent(). That works because the template
    // itself does not wake: Awake() first reads them in a copy, when they are already set.
    Dialog& dialog = root.AddComponent<Dialog>();
    dialog.ok = UiTree::AddChild(root, "Ok").AddComponent<Button>();
    dialog.cancel = UiTree::AddChild(root, "Cancel").AddComponent<Button>();
    Text& message = UiTree::AddChild(root, "Message").AddComponent<Text>();
    message.text = CHINESE_TEXT;
    dialog.message = message;
}

struct DialogTemplate : UiTree {
    // The UiTree base, with its runtime, is constructed before this initialiser loads the
    // template.
    GameObject& original = LoadDialog();

    static GameObject& LoadDialog() {
        // Registration has to come first, since LoadTemplate() is given the same path and needs
        // the builder stored under it.
        Resources::RegisterTemplate("Test/UI/Dialog", &BuildDialog);
        return Resources::LoadTemplate("Test/UI/Dialog");
    }

    // Puts the copy under the active canvas object, so it wakes and its buttons are bound by the
    // time the caller gets it. Further calls give independent copies of the same template.
    Dialog& Copy() {
        GameObject& copy = GameObject::Instantiate(original, &canvasObject.GetTransform());
        return *copy.GetComponent<Dialog>();
    }
};

TEST(TemplateCopy, ReferencesPointAtTheCopysOwnChildren) {
    DialogTemplate ui;
    Dialog& copy = ui.Copy();
    Transform& root = copy.GetTransform();
    // Compares addresses: the widget is looked up by name under the copy's root and must be the
    // very object the reference holds.
    EXPECT_EQ(copy.ok.Get(), root.Find("Ok")->GetGameObject().GetComponent<Button>());
    EXPECT_EQ(copy.cancel.Get(), root.Find("Cancel")->GetGameObject().GetComponent<Button>());
    EXPECT_EQ(copy.message.Get(), root.Find("Message")->GetGameObject().GetComponent<Text>());
    // Also rules out a reference that was copied as it stood and still leads to the template's
    // button.
    EXPECT_NE(copy.ok, ui.original.GetComponent<Dialog>()->ok);
}

TEST(TemplateCopy, EachCopyHearsOnlyItsOwnButtons) {
    DialogTemplate ui;
    Dialog& first = ui.Copy();
    Dialog& second = ui.Copy();

    first.ok->Click();
    second.cancel->Click();
    // Two clicks here against one on the first copy make the counts differ, so a listener bound to
    // the wrong copy or the wrong button shows up as a wrong number.
    second.cancel->Click();

    EXPECT_EQ(first.okClicks, 1);
    EXPECT_EQ(first.cancelClicks, 0);
    EXPECT_EQ(second.okClicks, 0);
    EXPECT_EQ(second.cancelClicks, 2);
}

TEST(TemplateCopy, TemplateButtonsDoNothingSinceTemplatesNeverWake) {
    DialogTemplate ui;
    Dialog& original = *ui.original.GetComponent<Dialog>();
    // The listeners are added in Awake(), which has not run for the template, so the click finds
    // nothing to call.
    original.ok->Click();
    EXPECT_EQ(original.okClicks, 0);
}

TEST(TemplateCopy, TextIsKeptByteForByte) {
    DialogTemplate ui;
    Dialog& copy = ui.Copy();
    EXPECT_EQ(copy.message->text, CHINESE_TEXT);
    // Four Chinese characters of three bytes each, five ASCII characters and a four-byte emoji
    // make 12 + 5 + 4 = 21 bytes.
    EXPECT_EQ(copy.message->text.size(), 21u);

    copy.message->text = CHINESE_TEXT + CHINESE_TEXT;
    // Position 21 counts bytes, so it falls exactly on the join between the two texts and not
    // inside a character.
    EXPECT_EQ(copy.message->text.substr(21), CHINESE_TEXT);
    // Writing to the copy's text must leave the template's text as it was.
    EXPECT_EQ(ui.original.GetComponent<Dialog>()->message->text, CHINESE_TEXT);
}

TEST(TemplateCopy, CopiesKeepEveryWidgetSetting) {
    UiTree tree;
    GameObject& original = UiTree::AddChild(tree.canvasObject, "Widgets");
    RectTransform& rect = original.AddComponent<RectTransform>();
    // The anchors and offsets all get different numbers, so a copy that mixed up two of these
    // fields or axes would fail below.
    rect.anchorMin = {0.1f, 0.2f};
    rect.anchorMax = {0.3f, 0.4f};
    rect.offsetMin = {1, 2};
    rect.offsetMax = {3, 4};
    rect.pivot = {0, 1};
    Text& text = original.AddComponent<Text>();
    text.text = CHINESE_TEXT;
    text.color = Color::Red();
    text.fontSize = 40;
    text.alignment = TextAlignment::MiddleCenter;
    Image& image = UiTree::AddChild(original, "Check").AddComponent<Image>();
    image.color = {0, 1, 0, 0.5f};
    // Four pixels of four bytes each need the 16 bytes given here.
    image.sprite =
        Sprite::Create(std::make_shared<Texture2D>(2, 2, std::vector<std::uint8_t>(16, 255)),
                       {0, 0, 2, 2}, {0, 0});
    Toggle& toggle = original.AddComponent<Toggle>();
    // The toggle refers to an Image on a child object, so the copy has to redirect this reference
    // across objects within the copied tree.
    toggle.graphic = image;
    toggle.SetIsOn(true);
    toggle.interactable = false;
    original.AddComponent<InputField>().text = "42";
    LayoutElement& layout = original.AddComponent<LayoutElement>();
    layout.minHeight = 120;
    layout.preferredWidth = 300;
    MeshRenderer& renderer = original.AddComponent<MeshRenderer>();
    renderer.color = {0.5f, 0.5f, 0.5f, 1};
    renderer.texture = "Textures/Stage";
    Camera& camera = original.AddComponent<Camera>();
    camera.fieldOfView = 45;
    camera.nearClipPlane = 1;
    camera.farClipPlane = 50;

    // The source is an ordinary object in the running scene here, not a registered template, and
    // all its settings must be in place before this call.
    GameObject& copy = GameObject::Instantiate(original, &tree.canvasObject.GetTransform());

    const RectTransform& copiedRect = *copy.GetComponent<RectTransform>();
    EXPECT_EQ(copiedRect.anchorMin, rect.anchorMin);
    EXPECT_EQ(copiedRect.anchorMax, rect.anchorMax);
    EXPECT_EQ(copiedRect.offsetMin, rect.offsetMin);
    EXPECT_EQ(copiedRect.offsetMax, rect.offsetMax);
    EXPECT_EQ(copiedRect.pivot, rect.pivot);
    const Text& copiedText = *copy.GetComponent<Text>();
    EXPECT_EQ(copiedText.text, CHINESE_TEXT);
    EXPECT_EQ(copiedText.color, Color::Red());
    EXPECT_EQ(copiedText.fontSize, 40);
    EXPECT_EQ(copiedText.alignment, TextAlignment::MiddleCenter);
    const Image& copiedImage =
        *copy.GetTransform().Find("Check")->GetGameObject().GetComponent<Image>();
    EXPECT_EQ(copiedImage.color, image.color);
    EXPECT_EQ(copiedImage.sprite, image.sprite);
    const Toggle& copiedToggle = *copy.GetComponent<Toggle>();
    EXPECT_TRUE(copiedToggle.IsOn());
    EXPECT_FALSE(copiedToggle.interactable);
    // The copied toggle must point at the copied "Check" image; the address of the original image
    // would mean that both toggles drive the same checkmark.
    EXPECT_EQ(copiedToggle.graphic.Get(), &copiedImage);
    EXPECT_EQ(copy.GetComponent<InputField>()->text, "42");
    EXPECT_EQ(copy.GetComponent<LayoutElement>()->minHeight, 120);
    EXPECT_EQ(copy.GetComponent<LayoutElement>()->preferredWidth, 300);
    // minWidth was not set on the original, so the copy must still report it as unset and not pick
    // up a value from a neighbouring field.
    EXPECT_EQ(copy.GetComponent<LayoutElement>()->minWidth, LayoutElement::UNSET);
    EXPECT_EQ(copy.GetComponent<MeshRenderer>()->color, renderer.color);
    EXPECT_EQ(copy.GetComponent<MeshRenderer>()->texture, "Textures/Stage");
    EXPECT_EQ(copy.GetComponent<Camera>()->fieldOfView, 45);
    EXPECT_EQ(copy.GetComponent<Camera>()->nearClipPlane, 1);
    EXPECT_EQ(copy.GetComponent<Camera>()->farClipPlane, 50);
}

}  // namespace
}  // namespace frogjump::platform
