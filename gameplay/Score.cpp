/*
 * Keeps a count that rises by one per successful jump event, with SetValue as the single path that
 * changes it and its label, and publishes the live component through a static pointer set in
 * Awake.
 */
#include "gameplay/Score.h"

#include <fmt/format.h>

#include <stdexcept>

#include "gameplay/Frog.h"

namespace frogjump::gameplay {

using namespace platform;

Score& Score::Instance() {
    if (_inst == nullptr) {
        throw std::logic_error("instance is not initialized");
    }
    return *_inst;
}

void Score::SetValue(int value) {
    _score = value;
    if (label) {
        label->text = fmt::format("{} s", value);
    }
}

void Score::Awake() {
    _inst = this;
    Frog::JumpSucceed.Add(this, &Score::OnFrogJumpSucceed);
}

void Score::OnDestroy() {
    // A later Score may have taken over the pointer, and its registration must survive this one's
    // end.
    if (_inst == this) {
        _inst = nullptr;
    }
    Frog::JumpSucceed.Remove(this, &Score::OnFrogJumpSucceed);
}

void Score::OnFrogJumpSucceed(Object*, const EventArgs*) {
    SetValue(_score + 1);
}

}  // namespace frogjump::gameplay
