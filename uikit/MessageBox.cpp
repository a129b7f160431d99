/*
 * Shows one dialog at a time for a shared line of requests. ShowRequest joins the line, waits
 * until its request is at the front, and calls Display, which fills the scene's dialog and returns
 * a task for that one showing. A click goes through Answer, which removes the front request, gives
 * it the result and ends the showing. When the dialog is destroyed instead, only the showing ends,
 * and the request, still in front, is shown again.
 */
#include "uikit/MessageBox.h"

#include <stdexcept>

#include "platform/ui/LayoutElement.h"
#include "uikit/CanvasOverlay.h"

namespace frogjump::uikit {

using namespace platform;

Task<MessageBoxResult> MessageBox::Show(std::string messageBoxText, std::string caption,
                                        MessageBoxButton button) {
    return ShowRequest(std::move(messageBoxText), std::move(caption), button);
}

Task<MessageBoxResult> MessageBox::Show(Ref<RectTransform> messageBoxContent, std::string caption,
                                        MessageBoxButton button) {
    return ShowRequest(std::move(messageBoxContent), std::move(caption), button);
}

Task<MessageBoxResult> MessageBox::ShowRequest(Body body, std::string caption,
                                               MessageBoxButton button) {
    Completion<MessageBoxResult> request;
    _tcses.push_back(request);
    // The front is read anew after each wait: with A, B and C in line, C waits for A, then finds B
    // in front and waits for B.
    while (_tcses.front() != request) {
        Task<MessageBoxResult> head = _tcses.front().GetTask();
        try {
            co_await head;
        } catch (...) {
            // A request ahead of this one failed; its own caller hears of it.
        }
    }
    // Shown again when its dialog goes with its scene before it is answered, so that the line
    // never waits on a dialog that no longer exists.
    while (!request.IsCompleted()) {
        // Declared outside the try block so that only an error thrown by Display itself makes the
        // request leave the line; the wait for the showing comes after it.
        std::optional<Task<>> display;
        try {
            display.emplace(Display(body, caption, button));
        } catch (...) {
            Leave(request, std::current_exception());
            break;
        }
        co_await *display;
    }
    // After a failed display the request already holds the error, so this await passes it on to
    // the caller.
    co_return co_await request.GetTask();
}

// A plain function rather than a coroutine, so its errors are thrown at the call, where
// ShowRequest catches them, and are not stored in the task.
Task<> MessageBox::Display(const Body& body, const std::string& caption, MessageBoxButton button) {
    const auto* content = std::get_if<Ref<RectTransform>>(&body);
    if (content != nullptr && !*content) {
        throw std::invalid_argument("The message box content no longer exists");
    }
    MessageBox& dialog = _inst();
    if (content != nullptr) {
        dialog.SetMessageBoxContent(**content);
    } else {
        dialog.SetMessageBoxText(std::get<std::string>(body));
    }
    if (dialog.caption) {
        if (dialog.captionBanner) {
            dialog.captionBanner->SetEnabled(!caption.empty());
        }
        dialog.caption->text = caption;
    }
    // Set both ways because the dialog is reused: an earlier Ok request may have left Cancel
    // hidden.
    if (button == MessageBoxButton::OkCancel) {
        dialog.cancel->GetGameObject().SetActive(true);
    } else if (button == MessageBoxButton::Ok) {
        dialog.cancel->GetGameObject().SetActive(false);
    }
    dialog.GetGameObject().SetActive(true);
    // A fresh completion for each showing; the one from the previous request is already completed,
    // and Answer would ignore clicks on it.
    dialog._display.emplace();
    return dialog._display->GetTask();
}

void MessageBox::Leave(const Completion<MessageBoxResult>& request, std::exception_ptr error) {
    // Removed before it fails, as in Answer: a waiter woken by the error would otherwise find this
    // same request still in front.
    std::erase(_tcses, request);
    request.SetException(std::move(error));
}

MessageBox& MessageBox::_inst() {
    return FindOrCreateOverlay<MessageBox>(_messageBoxPrefabPath, _prefab, _tmp);
}

void MessageBox::SetMessageBoxText(const std::string& text) {
    messageBoxContent->GetGameObject().SetActive(false);
    messageBoxText->GetGameObject().SetActive(true);
    messageBoxText->text = text;
}

void MessageBox::SetMessageBoxContent(RectTransform& content) {
    messageBoxText->GetGameObject().SetActive(false);
    messageBoxContent->GetGameObject().SetActive(true);
    Transform& placement = content.GetTransform();
    placement.SetParent(&messageBoxContent->GetTransform(), true);
    placement.SetLocalPosition(Vector3::Zero());
    placement.SetLocalScale(Vector3::One());
    if (auto* layout = messageBoxContent->GetComponent<LayoutElement>()) {
        layout->minHeight = content.Size().y;
    }
}

void MessageBox::Hide() {
    GetGameObject().SetActive(false);
}

void MessageBox::OnOkClicked() {
    Answer(MessageBoxResult::Ok);
}

void MessageBox::OnCancelClicked() {
    Answer(MessageBoxResult::Cancel);
}

void MessageBox::Answer(MessageBoxResult result) {
    // Only a request on screen can be answered; a stray click between requests is ignored.
    if (!_display || _display->IsCompleted()) {
        return;
    }
    Hide();
    // Removed before it completes, so that every request waiting on it finds the next head.
    Completion<MessageBoxResult> head = _tcses.front();
    _tcses.pop_front();
    head.SetResult(result);
    // Comes after the result is set: ShowRequest wakes when the showing ends and would display the
    // request again if it were still unanswered.
    EndDisplay();
}

void MessageBox::EndDisplay() {
    if (_display && !_display->IsCompleted()) {
        _display->SetResult();
    }
}

void MessageBox::Awake() {
    // Click handlers are not copied with the template, so each dialog binds its own buttons.
    if (ok) {
        ok->onClick.Add(this, &MessageBox::OnOkClicked);
    }
    if (cancel) {
        cancel->onClick.Add(this, &MessageBox::OnCancelClicked);
    }
}

void MessageBox::OnDestroy() {
    if (ok) {
        ok->onClick.Remove(this, &MessageBox::OnOkClicked);
    }
    if (cancel) {
        cancel->onClick.Remove(this, &MessageBox::OnCancelClicked);
    }
    // Wakes ShowRequest when the dialog goes with a request still on screen; after an answer the
    // showing has already ended and this does nothing.
    EndDisplay();
}

}  // namespace frogjump::uikit
