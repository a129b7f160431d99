#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace frogjump::platform {

class Component;

// Resumes the per-frame routines of all components once per frame. A routine that waited during
// frame F continues in frame F + 1.
class RoutineScheduler {
  public:
    ~RoutineScheduler();

    void Start(Component& owner, std::coroutine_handle<> routine, uint64_t frame);
    void StopAll(const Component& owner);
    void RunFrame(uint64_t frame);
    size_t Count() const;

  private:
    struct Entry {
        const Component* owner;
        std::coroutine_handle<> routine;
        uint64_t resumeFrame;
    };
    void Compact();

    std::vector<Entry> _entries;
    // The routine being resumed, which must not be freed under its own feet.
    std::coroutine_handle<> _running;
    bool _stopRunning = false;
};

}  // namespace frogjump::platform
