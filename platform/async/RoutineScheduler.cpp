/*
 * Keeps the suspended routines of all components in one list, owns their frames and resumes each
 * at most once per RunFrame. Stopping a routine only blanks its entry; the list is compacted after
 * the pass, so indexes stay valid while routines start and stop others. A routine that ends with
 * an exception is logged and then freed like any finished one.
 */
#include "platform/async/RoutineScheduler.h"

#include <algorithm>

#include "platform/async/Routine.h"
#include "platform/services/Log.h"

namespace frogjump::platform {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Unhandled error in a routine: ") + e.what());
    } catch (...) {
        Log::Error("Unhandled error in a routine");
    }
}

RoutineScheduler::~RoutineScheduler() {
    for (Entry& entry : _entries) {
        if (entry.routine) {
            entry.routine.destroy();
        }
    }
}

void RoutineScheduler::Start(Component& owner, std::coroutine_handle<> routine, uint64_t frame) {
    // A routine has already run to its first wait when it arrives here; one that never waited is
    // finished and needs no entry.
    if (routine.done()) {
        routine.destroy();
        return;
    }
    _entries.push_back(Entry{&owner, routine, frame + 1});
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (Entry& entry : _entries) {
        if (entry.owner != &owner || !entry.routine) {
            continue;
        }
        // A routine stopping its own component is still executing, so its frame is only marked
        // here and RunFrame destroys it once it has suspended.
        if (entry.routine == _running) {
            _stopRunning = true;
        } else {
            entry.routine.destroy();
        }
        entry.routine = nullptr;
    }
}

void RoutineScheduler::RunFrame(uint64_t frame) {
    // Routines started during this phase are appended and wait for the next frame.
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (!_entries[i].routine || _entries[i].resumeFrame > frame) {
            continue;
        }
        // The handle is copied and the entry indexed afresh afterwards, because a routine that
        // starts another may make the vector reallocate. In frame 7 the new entry gets resumeFrame
        // 8, so this pass reaches it but skips it.
        std::coroutine_handle<> routine = _entries[i].routine;
        _entries[i].resumeFrame = frame + 1;
        _running = routine;
        _stopRunning = false;
        routine.resume();
        _running = nullptr;
        if (_stopRunning || routine.done()) {
            routine.destroy();
            _entries[i].routine = nullptr;
        }
    }
    Compact();
}

size_t RoutineScheduler::Count() const {
    return std::count_if(_entries.begin(), _entries.end(),
                         [](const Entry& entry) { return static_cast<bool>(entry.routine); });
}

void RoutineScheduler::Compact() {
    std::erase_if(_entries, [](const Entry& entry) { return !entry.routine; });
}

}  // namespace frogjump::platform
