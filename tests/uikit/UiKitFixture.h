#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/SceneManager.h"
#include "scenes/CanvasRoot.h"
#include "scenes/UiTemplates.h"
#include "tests/platform/RuntimeFixture.h"
#include "uikit/MessageBox.h"

namespace frogjump::uikit::testing {

// A running scene with a "Canvas" and the UI templates registered. Two scenes can be loaded
// by name: one with a "Canvas" and one without.
class UiKitFixture : public platform::testing::RuntimeFixture {
  protected:
    static constexpr const char* SCENE_WITH_CANVAS = "UiKitTest.WithCanvas";
    static constexpr const char* SCENE_WITHOUT_CANVAS = "UiKitTest.WithoutCanvas";

    UiKitFixture() {
        scenes::RegisterUiTemplates();
        platform::SceneManager::Register(SCENE_WITH_CANVAS,
                                         [](platform::Scene& scene) { scenes::AddCanvas(scene); });
        platform::SceneManager::Register(SCENE_WITHOUT_CANVAS, [](platform::Scene&) {});
        scenes::AddCanvas(runtime.ActiveScene());
    }

    // The message box line belongs to the class and outlives this runtime: whatever a test left
    // on screen is answered here, so that the next test starts with an empty line.
    void TearDown() override {
        for (int frame = 0; frame < 100; ++frame) {
            driver.Step();
            MessageBox* dialog = VisibleDialog();
            if (dialog == nullptr) {
                return;
            }
            dialog->OnOkClicked();
        }
        FAIL() << "message box requests were still waiting after 100 answers";
    }

    void LoadScene(const char* name) {
        platform::SceneManager::LoadScene(name);
        driver.Step();
    }

    static platform::GameObject* Canvas() { return platform::GameObject::Find("Canvas"); }

    // The dialog on screen, or none.
    static MessageBox* VisibleDialog() {
        platform::GameObject* dialog = platform::GameObject::Find("MessageBox");
        return dialog ? dialog->GetComponent<MessageBox>() : nullptr;
    }

    // The dialog on screen; fails the test when there is none.
    static MessageBox& Dialog() {
        MessageBox* dialog = VisibleDialog();
        if (dialog == nullptr) {
            throw std::runtime_error("no message box on screen");
        }
        return *dialog;
    }
};

}  // namespace frogjump::uikit::testing
