/*
 * Checks when Button::Click() reaches the onClick listeners. Each test builds a fresh UiTree,
 * binds a ClickCounter by object and member function, sets the states that matter and compares the
 * number of calls.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "tests/platform/ui/UiTree.h"

namespace frogjump::platform {
namespace {

using test::UiTree;

struct ClickCounter {
    int clicks = 0;
    void OnClick() { ++clicks; }
};

struct ClickCase {
    const char* name;
    bool interactable;
    bool active;
    bool enabled;
    int expectedClicks;
};

// The first row leaves all three conditions on and each other row switches off exactly one, so a
// failing row names the condition that was ignored.
TEST(Button, ClickRaisesOnceOnlyWhenInteractableAndActive) {
    const ClickCase cases[] = {
        {"interactable and active", true, true, true, 1},
        {"not interactable", false, true, true, 0},
        {"object inactive", true, false, true, 0},
        {"component disabled", true, true, false, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        UiTree tree;
        Button& button = UiTree::AddChild(tree.canvasObject, "Button").AddComponent<Button>();
        ClickCounter counter;
        button.onClick.Add(&counter, &ClickCounter::OnClick);
        button.interactable = c.interactable;
        button.GetGameObject().SetActive(c.active);
        button.SetEnabled(c.enabled);

        button.Click();
        EXPECT_EQ(counter.clicks, c.expectedClicks);
    }
}

TEST(Button, InactiveParentStopsTheClick) {
    UiTree tree;
    Button& button = UiTree::AddChild(tree.canvasObject, "Button").AddComponent<Button>();
    ClickCounter counter;
    button.onClick.Add(&counter, &ClickCounter::OnClick);
    tree.canvasObject.SetActive(false);
    button.Click();
    // The click made while the canvas object was inactive is dropped, not saved up: after
    // reactivation one more click brings the count to 1, not 2.
    tree.canvasObject.SetActive(true);
    button.Click();
    EXPECT_EQ(counter.clicks, 1);
}

}  // namespace
}  // namespace frogjump::platform
