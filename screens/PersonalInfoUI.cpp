/*
 * Fills the card anew on every enabling, in a task nobody waits for. The labels are written
 * together after the avatar download has ended, and the loading indicator covers the wait.
 */
#include "screens/PersonalInfoUI.h"

#include <fmt/format.h>

#include "backend/PlayerData.h"
#include "platform/services/Log.h"
#include "screens/AvatarPlaceholder.h"
#include "uikit/LoadingIndicator.h"

namespace frogjump::screens {

using namespace platform;
using backend::PlayerData;
using uikit::LoadingIndicator;

void PersonalInfoUI::OnEnable() {
    Refresh().Forget();
}

Task<> PersonalInfoUI::Refresh() {
    Ref<PersonalInfoUI> self(this);
    LoadingIndicator::Show();
    PlayerData& player = PlayerData::instance();
    // The placeholder is the starting value, so it stays both when there is no address and when
    // the download throws.
    std::shared_ptr<const Sprite> picture = AvatarPlaceholder();
    if (!player.avatarUrl.empty()) {
        try {
            picture = co_await player.GetAvatarAsync();
        } catch (const std::exception& error) {
            // The card still shows the name and figures; the picture is not worth a dialog.
            Log::Warning(fmt::format("The avatar at {} could not be shown: {}", player.avatarUrl,
                                     error.what()));
        }
    }
    // The card may be destroyed during the download, so its labels are touched only after this
    // test.
    if (!self) {
        co_return;
    }
    self->avatar->sprite = picture;
    self->displayName->text = player.displayName;
    self->contribution->text = fmt::format("{}s", player.contributionSeconds);
    self->balance->text = fmt::format("{}s", player.balanceSeconds);
    LoadingIndicator::Hide();
}

}  // namespace frogjump::screens
