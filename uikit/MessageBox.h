#pragma once

#include <deque>
#include <optional>
#include <string>
#include <variant>

#include "platform/async/Task.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "uikit/MessageBoxButton.h"
#include "uikit/MessageBoxResult.h"

namespace frogjump::uikit {

// The one modal dialog of the program. Any code asks for a dialog with the static Show and may
// await the answer. Requests wait in one line owned by the class (it outlives the dialog and
// the scene) and are shown one at a time in the order they were made. The dialog is copied
// from its template under the scene's "Canvas" on first use in each scene.
class MessageBox : public platform::Component {
  public:
    // The dialog's widgets, filled in by its template and never assigned elsewhere.
    MessageBoxButton button = MessageBoxButton::Ok;
    platform::Ref<platform::Button> ok;
    platform::Ref<platform::Button> cancel;
    platform::Ref<platform::Text> messageBoxText;
    // Carries a LayoutElement whose minimum height follows the element shown in it.
    platform::Ref<platform::RectTransform> messageBoxContent;
    // Optional: without a title label, captions are ignored.
    platform::Ref<platform::Text> caption;
    platform::Ref<platform::Image> captionBanner;

    static constexpr auto Settings() {
        return std::tuple{&MessageBox::button,
                          &MessageBox::ok,
                          &MessageBox::cancel,
                          &MessageBox::messageBoxText,
                          &MessageBox::messageBoxContent,
                          &MessageBox::caption,
                          &MessageBox::captionBanner};
    }

    // Queues a dialog with a text message; completes with the user's answer. Pass "" as the
    // caption for no title.
    static platform::Task<MessageBoxResult> Show(std::string messageBoxText, std::string caption,
                                                 MessageBoxButton button);
    // Queues a dialog that shows `messageBoxContent` in its content area instead of a text.
    static platform::Task<MessageBoxResult> Show(
        platform::Ref<platform::RectTransform> messageBoxContent, std::string caption,
        MessageBoxButton button);

    // Answer the request on screen; bound to the OK and Cancel buttons when the dialog wakes.
    void OnOkClicked();
    void OnCancelClicked();

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    using Body = std::variant<std::string, platform::Ref<platform::RectTransform>>;

    static platform::Task<MessageBoxResult> ShowRequest(Body body, std::string caption,
                                                        MessageBoxButton button);
    // Fills and shows the dialog for the request at the head of the line. The task ends when
    // that display ends: the request was answered, or the dialog was destroyed before that.
    static platform::Task<> Display(const Body& body, const std::string& caption,
                                    MessageBoxButton button);
    // Takes a request whose display failed out of the line and fails it, so that the requests
    // behind it go on.
    static void Leave(const platform::Completion<MessageBoxResult>& request,
                      std::exception_ptr error);
    static MessageBox& _inst();

    void SetMessageBoxText(const std::string& text);
    void SetMessageBoxContent(platform::RectTransform& content);
    void Hide();
    void Answer(MessageBoxResult result);
    void EndDisplay();

    static inline const std::string _messageBoxPrefabPath = "Prefab/UI/MessageBox";
    static inline platform::Ref<platform::GameObject> _prefab;
    static inline platform::Ref<platform::GameObject> _tmp;
    // Pending requests; the head is the one on screen, or about to be.
    static inline std::deque<platform::Completion<MessageBoxResult>> _tcses;

    // Set while a request is on screen in this dialog.
    std::optional<platform::Completion<>> _display;
};

}  // namespace frogjump::uikit
