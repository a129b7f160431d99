/*
 * Turns the live object trees into transcript lines by scanning them afresh on each call. The scan
 * starts at the roots of the persistent and the active scene, recognises a screen by a component
 * on its root object, gathers its texts into one line and compares that with the line kept from
 * the previous scan. The seconds counter takes another path: its labels are turned back into a
 * number, and a line is due only when that number leaves the expected countdown and then holds.
 * Steadiness is counted in calls, so the scan has to run once per frame.
 */
#include "app/frogjump/ScreenTranscript.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "backend/VersionUI.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Scene.h"
#include "platform/services/Clock.h"
#include "platform/ui/Text.h"
#include "screens/LeaderboardUI.h"
#include "screens/LeaderboardUIItem.h"
#include "screens/PersonalInfoUI.h"
#include "screens/ResultUI.h"
#include "screens/SignInUI.h"
#include "screens/TotalSecondsUI.h"
#include "uikit/EasingNumber.h"
#include "uikit/MessageBox.h"

namespace frogjump::app {

using namespace platform;

namespace {

// A counter value counts as settled once it has kept its distance from the countdown for
// longer than an eased update takes (half a second).
constexpr int COUNTER_STEADY_FRAMES = 40;

// The name of the screen whose root `object` is, or none.
std::optional<std::string> ScreenName(const GameObject& object) {
    // The first match names the object, so one that carries several of these components goes by
    // the earliest test.
    if (object.GetComponent<uikit::MessageBox>())
        return "MessageBox";
    if (object.GetComponent<screens::SignInUI>())
        return "SignInUI";
    if (object.GetComponent<screens::LeaderboardUI>())
        return "LeaderboardUI";
    if (object.GetComponent<screens::LeaderboardUIItem>())
        return "LeaderboardUIItem";
    if (object.GetComponent<screens::PersonalInfoUI>())
        return "PersonalInfoUI";
    if (object.GetComponent<screens::ResultUI>())
        return "ResultUI";
    if (object.GetComponent<screens::TotalSecondsUI>())
        return "TotalSecondsUI";
    if (object.GetComponent<backend::VersionUI>())
        return "VersionUI";
    return std::nullopt;
}

// The visible texts under a screen's root in drawing order, leaving out screens nested in it.
void CollectTexts(const GameObject& object, bool isRoot, std::vector<std::string>& texts) {
    // A nested screen is left out because `Visit` reaches it separately and writes its texts under
    // its own name. Without the exception for the root, the screen being collected would leave
    // itself out.
    if (!object.IsActiveSelf() || (!isRoot && ScreenName(object))) {
        return;
    }
    if (const auto* label = object.GetComponent<Text>();
        label != nullptr && label->IsEnabled() && !label->text.empty()) {
        texts.push_back(label->text);
    }
    for (const Transform* child : object.GetTransform().Children()) {
        CollectTexts(child->GetGameObject(), false, texts);
    }
}

std::string Join(const std::vector<std::string>& texts) {
    std::string line;
    for (const std::string& text : texts) {
        line += (line.empty() ? "" : " | ") + text;
    }
    return line;
}

// Reads the leading number only: "07" gives 7, and a text that does not start with a number leaves
// the initial 0.
std::int64_t LabelNumber(const Ref<uikit::EasingNumber>& label) {
    const std::string& text = label->GetComponent<Text>()->text;
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The seconds the six labels show, by the display's own breakdown rule.
std::int64_t ShownSeconds(const screens::TotalSecondsUI& display) {
    constexpr std::int64_t DAY = 86400;
    // A month counts as 30 days: 1 month, 2 days and 3 hours, with the rest at zero, give 2592000
    // + 172800 + 10800 = 2775600.
    return LabelNumber(display.yearEasingNumber) * screens::TotalSecondsUI::YEAR_DAYS * DAY +
           LabelNumber(display.monthEasingNumber) * 30 * DAY +
           LabelNumber(display.dayEasingNumber) * DAY +
           LabelNumber(display.hourEasingNumber) * 3600 +
           LabelNumber(display.minuteEasingNumber) * 60 + LabelNumber(display.secondEasingNumber);
}

}  // namespace

void ScreenTranscript::Update() {
    std::map<const void*, std::string> seen;
    Runtime& runtime = Runtime::Current();
    for (Scene* scene : {&runtime.PersistentScene(), &runtime.ActiveScene()}) {
        for (GameObject* root : scene->RootObjects()) {
            Visit(*root, seen);
        }
    }
    // Replacing the whole map forgets screens that were gone or had no text in this scan, so they
    // are written again on their return, even with the same line. The addresses serve only as keys
    // and are never followed.
    _shown = std::move(seen);
}

void ScreenTranscript::Visit(GameObject& object, std::map<const void*, std::string>& seen) {
    if (!object.IsActiveSelf()) {
        return;
    }
    if (std::optional<std::string> screen = ScreenName(object)) {
        std::vector<std::string> texts;
        CollectTexts(object, true, texts);
        if (!texts.empty()) {
            if (*screen == "TotalSecondsUI") {
                FollowCounter(object, Join(texts));
            } else {
                WriteIfChanged(&object, *screen, Join(texts), seen);
            }
        }
    }
    for (Transform* child : object.GetTransform().Children()) {
        Visit(child->GetGameObject(), seen);
    }
}

void ScreenTranscript::WriteIfChanged(const void* key, const std::string& screen,
                                      const std::string& line,
                                      std::map<const void*, std::string>& seen) {
    auto previous = _shown.find(key);
    if (previous == _shown.end() || previous->second != line) {
        _writer(screen + ": " + line);
    }
    seen[key] = line;
}

void ScreenTranscript::FollowCounter(GameObject& display, const std::string& line) {
    // With 1000 written at 10 s, the countdown alone gives 995 at 15 s. If the labels show 1055 at
    // that moment, the deviation is 60, and it stays near 60 for as long as the display merely
    // ticks down.
    std::int64_t shown = ShownSeconds(*display.GetComponent<screens::TotalSecondsUI>());
    float now = Time::Now();
    // What the countdown alone would show now, starting from the value written last.
    std::int64_t deviation = _counter.lastWritten
                                 ? shown - (*_counter.lastWritten -
                                            static_cast<std::int64_t>(now - _counter.lastWrittenAt))
                                 : 1 + std::abs(shown);
    // One second of slack covers the elapsed time being cut to whole seconds. Before anything has
    // been written the deviation is 1 plus the shown value, so a display at 0 stays unwritten,
    // while one at 5 gives 6 and goes on.
    if (std::abs(deviation) <= 1) {
        _counter.steadyFrames = 0;
        return;
    }
    // The comparison is with the frame before, so a number that is still easing by more than a
    // second per frame restarts the count.
    bool steady = std::abs(deviation - _counter.deviation) <= 1;
    _counter.deviation = deviation;
    _counter.steadyFrames = steady ? _counter.steadyFrames + 1 : 0;
    if (_counter.steadyFrames >= COUNTER_STEADY_FRAMES) {
        _writer("TotalSecondsUI: " + line);
        _counter = {shown, now, 0, 0};
    }
}

}  // namespace frogjump::app
