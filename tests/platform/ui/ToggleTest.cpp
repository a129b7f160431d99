/*
 * Checks that a Toggle keeps its state, its checkmark and its listeners in step. ToggleUi connects
 * a toggle to a checkmark image and to a recorder; the tests then change the state by SetIsOn(),
 * SetIsOnWithoutNotify() or Click() and compare all three. The checkmark is shown and hidden by
 * enabling the Image component, not by activating its object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"
#include "tests/platform/ui/UiTree.h"

namespace frogjump::platform {
namespace {

using test::UiTree;

struct ChangeRecorder {
    // Holds the reported values in order, which shows the number of reports as well as their
    // direction.
    std::vector<bool> changes;
    void OnValueChanged(bool isOn) { changes.push_back(isOn); }
};

struct ToggleUi : UiTree {
    GameObject& toggleObject = AddChild(canvasObject, "Toggle");
    Image& checkmark = AddChild(toggleObject, "Checkmark").AddComponent<Image>();
    // MakeToggle() uses toggleObject and checkmark, so both must be declared above this member.
    Toggle& toggle = MakeToggle();
    ChangeRecorder recorder;

    ToggleUi() { toggle.onValueChanged.Add(&recorder, &ChangeRecorder::OnValueChanged); }

    Toggle& MakeToggle() {
        Toggle& made = toggleObject.AddComponent<Toggle>();
        made.graphic = &checkmark;
        return made;
    }
};

TEST(Toggle, SetIsOnReportsEachChangeOnce) {
    ToggleUi ui;
    ui.toggle.SetIsOn(true);
    // Asking for the state the toggle already has is no change and adds no report.
    ui.toggle.SetIsOn(true);
    ui.toggle.SetIsOn(false);
    EXPECT_EQ(ui.recorder.changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(ui.toggle.IsOn());
}

TEST(Toggle, SetIsOnWithoutNotifyChangesTheStateSilently) {
    ToggleUi ui;
    ui.toggle.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(ui.toggle.IsOn());
    EXPECT_TRUE(ui.checkmark.IsEnabled());
    EXPECT_TRUE(ui.recorder.changes.empty());

    // A later real change is still reported against the silently set state.
    ui.toggle.SetIsOn(false);
    // The single `false` shows that the silent change was really stored; otherwise switching off
    // would have changed nothing and reported nothing.
    EXPECT_EQ(ui.recorder.changes, (std::vector<bool>{false}));
    EXPECT_FALSE(ui.checkmark.IsEnabled());
}

TEST(Toggle, ClickFlipsTheStateOnlyWhenInteractable) {
    ToggleUi ui;
    ui.toggle.Click();
    EXPECT_TRUE(ui.toggle.IsOn());
    EXPECT_TRUE(ui.checkmark.IsEnabled());

    ui.toggle.interactable = false;
    ui.toggle.Click();
    EXPECT_TRUE(ui.toggle.IsOn());
    // The one entry comes from the first click; the refused click changes neither the state nor
    // the record.
    EXPECT_EQ(ui.recorder.changes, (std::vector<bool>{true}));
}

TEST(Toggle, CheckmarkShowsTheStateTheToggleWakesWith) {
    UiTree tree;
    GameObject& toggleObject = UiTree::AddChild(tree.canvasObject, "Toggle");
    // Keeps the toggle from waking until its graphic is assigned, so that waking is what sets the
    // checkmark.
    toggleObject.SetActive(false);
    Image& checkmark = UiTree::AddChild(toggleObject, "Checkmark").AddComponent<Image>();
    Toggle& toggle = toggleObject.AddComponent<Toggle>();
    toggle.graphic = &checkmark;

    toggleObject.SetActive(true);
    // The toggle starts off, and its checkmark must be hidden without SetIsOn() having been
    // called.
    EXPECT_FALSE(checkmark.IsEnabled());
}

}  // namespace
}  // namespace frogjump::platform
