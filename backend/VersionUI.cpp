/*
 * Writes the build's own version into a label when enabled and compares it with the server's after
 * each player initialisation. The subscription to OnInitialized lasts from Start to OnDestroy. The
 * check runs as a detached coroutine and opens a message box only on a mismatch.
 */
#include "backend/VersionUI.h"

#include <fmt/format.h>

#include "backend/FirebaseHelper.h"
#include "backend/PlayerData.h"
#include "backend/Version.h"
#include "platform/services/Log.h"
#include "uikit/MessageBox.h"

namespace frogjump::backend {

using namespace platform;

void VersionUI::OnEnable() {
    if (!text) {
        return;
    }
    try {
        text->text = Version::now().ToString();
    } catch (const std::exception& error) {
        Log::Error(error.what());
    }
}

void VersionUI::Start() {
    PlayerData::OnInitialized.Add(this, &VersionUI::OnPlayerDataInitialized);
}

void VersionUI::OnDestroy() {
    PlayerData::OnInitialized.Remove(this, &VersionUI::OnPlayerDataInitialized);
}

// A failure ends the check; the task's error goes to the log.
void VersionUI::OnPlayerDataInitialized() {
    CheckVersion().Forget();
}

Task<> VersionUI::CheckVersion() {
    std::string serverText = co_await FirebaseHelper::GetVersion(PlayerData::instance().GetApp());
    Version server = Version::Parse(serverText);
    // Comparing the formatted stamps evens out patch padding: "release v2501011" and "release
    // v25010101" count as equal.
    if (server.ToString() != Version::now().ToString()) {
        co_await uikit::MessageBox::Show(
            fmt::format(
                "服务端版本为\n{}，\n与本地版本不一致，建议进行升级。\n虽然只是建议，但我有这个必要"
                "告诉你们一点人生的经验",
                server.ToString()),
            "", uikit::MessageBoxButton::Ok);
    }
}

}  // namespace frogjump::backend
