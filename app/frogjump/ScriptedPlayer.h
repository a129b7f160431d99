#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/frogjump/AutoplayBot.h"
#include "app/frogjump/ScreenTranscript.h"

namespace frogjump::platform {
class HeadlessDriver;
}

namespace frogjump::app {

// Plays the real scenes from start-up as a person would, pressing the screens' buttons: it
// signs in, looks at the leaderboard and the card, plays runs with the bot and at each result
// contributes or goes back. Every dialog is answered OK, except the contribution confirmation,
// which is answered OK only when the player contributes. What the screens show goes to the
// transcript, the player's own steps to the same writer prefixed "player:".
class ScriptedPlayer {
  public:
    ScriptedPlayer(platform::HeadlessDriver& driver, bool contribute,
                   ScreenTranscript::Writer writer);

    // The whole evening; false, with the reason written, as soon as a step does not happen.
    bool PlayEvening(int runs, const RunPlan& plan);

    // From the start-up scene to "Main".
    bool StartUp();
    bool SignIn();
    // Opens the leaderboard, waits until all its rows are in and closes it again; the names
    // on the rows, top first (empty when the board did not come).
    std::vector<std::string> ViewLeaderboard();
    bool ViewCard();
    // From "Main" through one run and its result back to "Main".
    bool PlayRun(const RunPlan& plan, int number);

    // One frame: the transcript looks at the screens, then a dialog on screen is answered.
    void Step();
    // Steps until `done` holds; false (with `what` written as the reason) when it did not
    // within the time a step may take.
    bool StepUntil(const std::function<bool()>& done, const std::string& what);
    // Steps until `done` holds with no dialog or loading indicator up for a while.
    bool SettleUntil(const std::function<bool()>& done, const std::string& what);

  private:
    void Say(const std::string& line) const;
    bool Click(const char* buttonName);
    void AnswerDialog();

    platform::HeadlessDriver& _driver;
    bool _contribute;
    ScreenTranscript::Writer _writer;
    ScreenTranscript _transcript;
    AutoplayBot _bot;
    // The text of the dialog answered last.
    std::string _lastDialog;
};

}  // namespace frogjump::app
