/*
 * Plays the game by pressing named buttons and stepping frames until the expected screen is there.
 * Outside the bot's runs, all waiting goes through `Step`, so the transcript is kept and dialogs
 * are answered during any wait. `StepUntil` limits a wait in time, and `SettleUntil` adds that the
 * screen must stay quiet. `PlayEvening` chains the stages, each of which starts on the screen
 * where the one before it ended, so their order matters. `_lastDialog` outlives the dialog it came
 * from, which lets a wait end on a message that has already been answered.
 */
#include "app/frogjump/ScriptedPlayer.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "backend/PlayerData.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneManager.h"
#include "platform/frontend/headless/HeadlessDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "screens/LeaderboardUI.h"
#include "uikit/MessageBox.h"

namespace frogjump::app {

using namespace platform;

namespace {

// Dialogs are told apart by their text, so this must match the message on screen exactly;
// otherwise the confirmation would be answered OK even by a player who does not contribute.
constexpr const char* CONTRIBUTION_CONFIRMATION =
    "续给 Ta 意味着你拥有的时间将会减少，并且需要观看一段广告，继续吗";
constexpr const char* UPGRADE_SERVICES = "需要升级 Google Play 服务";
// Compared as a prefix, so the message may go on with details.
constexpr const char* SIGN_IN_FAILED = "登录失败";
// Long enough for a loaded machine to answer and for a rewarded video to play out.
constexpr auto STEP_TIME_LIMIT = std::chrono::seconds(60);
// Half a second of game time with nothing happening on screen.
constexpr int SETTLED_FRAMES = 30;

bool IsUp(const char* name) {
    return GameObject::Find(name) != nullptr;
}

bool InScene(const char* name) {
    return SceneManager::GetActiveScene().Name() == name;
}

uikit::MessageBox* VisibleDialog() {
    GameObject* dialog = GameObject::Find("MessageBox");
    return dialog ? dialog->GetComponent<uikit::MessageBox>() : nullptr;
}

bool NothingPending() {
    return VisibleDialog() == nullptr && !IsUp("LoadingIndicator");
}

}  // namespace

// Members are initialised in the order of their declaration: `_writer` copies the writer before
// `_transcript` takes it by move.
ScriptedPlayer::ScriptedPlayer(HeadlessDriver& driver, bool contribute,
                               ScreenTranscript::Writer writer)
    : _driver(driver),
      _contribute(contribute),
      _writer(writer),
      _transcript(std::move(writer)),
      _bot(driver) {}

void ScriptedPlayer::Say(const std::string& line) const {
    _writer("player: " + line);
}

void ScriptedPlayer::Step() {
    _driver.Step();
    // Looking before answering gets a dialog's text into the transcript before the click can close
    // it.
    _transcript.Update();
    AnswerDialog();
}

void ScriptedPlayer::AnswerDialog() {
    uikit::MessageBox* dialog = VisibleDialog();
    if (dialog == nullptr) {
        return;
    }
    _lastDialog = dialog->messageBoxText->text;
    if (_lastDialog == CONTRIBUTION_CONFIRMATION && !_contribute) {
        Say("cancels");
        dialog->cancel->Click();
    } else {
        Say("presses OK");
        dialog->ok->Click();
    }
}

bool ScriptedPlayer::StepUntil(const std::function<bool()>& done, const std::string& what) {
    // The limit is real time, not game time. `done` is asked before the first step, so a condition
    // that already holds costs no frame.
    auto deadline = std::chrono::steady_clock::now() + STEP_TIME_LIMIT;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            Say("gave up waiting for " + what);
            return false;
        }
        Step();
        // Answers from the server and the ad service come from other threads.
        if (!Runtime::Current().GetDispatcher()->HasPending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

bool ScriptedPlayer::SettleUntil(const std::function<bool()>& done, const std::string& what) {
    int quiet = 0;
    return StepUntil(
        [&] {
            // Only an unbroken series counts: if a loading indicator shows up after 12 quiet
            // checks, the count falls to 0 and all 30 are needed again.
            quiet = done() && NothingPending() ? quiet + 1 : 0;
            return quiet >= SETTLED_FRAMES;
        },
        what);
}

// Steps no frame itself, so a caller has to wait for whatever the press sets off. A missing object
// and an object without a button are reported alike.
bool ScriptedPlayer::Click(const char* buttonName) {
    GameObject* object = GameObject::Find(buttonName);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    if (button == nullptr) {
        Say(fmt::format("finds no {} to press", buttonName));
        return false;
    }
    Say(fmt::format("presses {}", buttonName));
    button->Click();
    return true;
}

bool ScriptedPlayer::StartUp() {
    SceneManager::LoadScene("Startup");
    bool left = StepUntil([&] { return InScene("Main") || _lastDialog == UPGRADE_SERVICES; },
                          "the start-up checks");
    // The wait also ends on the upgrade dialog, so having left it does not yet mean that "Main"
    // was reached.
    if (left && !InScene("Main")) {
        Say("stays at start-up: the backend is not available");
        return false;
    }
    return left;
}

bool ScriptedPlayer::SignIn() {
    if (!SettleUntil([] { return IsUp("SignInButton"); }, "the sign-in screen") ||
        !Click("SignInButton")) {
        return false;
    }
    bool signedIn = SettleUntil(
        [&] {
            // Success needs both the player's data and the panel gone. A failure dialog ends the
            // wait as well, and the panel still being up then tells the two apart below.
            return (backend::PlayerData::instance().initialized() && !IsUp("SignInPanel")) ||
                   _lastDialog.starts_with(SIGN_IN_FAILED);
        },
        "the sign-in");
    if (signedIn && IsUp("SignInPanel")) {
        Say("could not sign in");
        return false;
    }
    return signedIn;
}

std::vector<std::string> ScriptedPlayer::ViewLeaderboard() {
    if (!Click("LeaderboardButton")) {
        return {};
    }
    GameObject* panel = GameObject::Find("LeaderboardPanel");
    Transform& content = panel->GetComponent<screens::LeaderboardUI>()->content->GetTransform();
    int rows = -1;
    int unchanged = 0;
    // Rows come in one every 50 ms; the list is complete once it stops growing.
    SettleUntil(
        [&] {
            // Starting `rows` at -1 makes the first check count as a change, so an empty list has
            // to hold still too. The 30 unchanged checks come first, and the quiet ones of
            // `SettleUntil` are counted on top.
            unchanged = content.ChildCount() == rows ? unchanged + 1 : 0;
            rows = content.ChildCount();
            return unchanged >= SETTLED_FRAMES;
        },
        "the leaderboard");
    std::vector<std::string> names;
    for (Transform* row : content.Children()) {
        names.push_back(
            row->GetGameObject().GetComponent<screens::LeaderboardUIItem>()->displayName->text);
    }
    Click("LeaderboardCloseButton");
    return names;
}

bool ScriptedPlayer::ViewCard() {
    if (!Click("PersonalInfoButton")) {
        return false;
    }
    // The condition is always true, so this waits only for the screen to be quiet.
    bool shown = SettleUntil([] { return true; }, "the card");
    // The click stands first so that the card is closed even when the wait failed.
    return Click("PersonalInfoCloseButton") && shown;
}

bool ScriptedPlayer::PlayRun(const RunPlan& plan, int number) {
    if (!Click("PlayButton") ||
        !StepUntil([] { return InScene("Game") && IsUp("Frog"); }, "the game")) {
        return false;
    }
    // The bot gets only the driver and this callback, so the transcript takes no look and no
    // dialog is answered until the run returns.
    RunResult run = _bot.PlayLoadedRun(plan, [&](const Landing& landing) {
        Say(fmt::format("run {} lands on stage {}", number, landing.number));
    });
    Say(fmt::format("run {} ends after {} landings with {} s", number, run.landings, run.score));
    // Only a fall leads to the result screen. A run that got stuck, or that reached `maxLandings`
    // without falling, therefore counts as failed here.
    if (!run.fell || !SettleUntil([] { return IsUp("ResultPanel"); }, "the result screen") ||
        !Click("ContributeButton")) {
        return false;
    }
    // The contribute button is pressed in either case. A player who does not contribute has the
    // confirmation cancelled by `AnswerDialog` during this wait and leaves by the back button;
    // otherwise the way back to "Main" is awaited without another press.
    if (!_contribute) {
        if (!SettleUntil([] { return true; }, "the confirmation") || !Click("BackButton")) {
            return false;
        }
    }
    return SettleUntil([] { return InScene("Main") && IsUp("PlayButton"); }, "the way back");
}

bool ScriptedPlayer::PlayEvening(int runs, const RunPlan& plan) {
    if (!StartUp() || !SignIn()) {
        return false;
    }
    ViewLeaderboard();
    bool ok = ViewCard();
    // A failed run ends the loop at once. With zero runs the result of the first look at the card
    // stands, and the closing looks still follow.
    for (int run = 1; ok && run <= runs; ++run) {
        ok = PlayRun(plan, run);
    }
    if (!ok) {
        return false;
    }
    ViewLeaderboard();
    return ViewCard();
}

}  // namespace frogjump::app
