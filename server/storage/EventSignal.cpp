#include "server/storage/EventSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace frogjump::server {

EventSignal::EventSignal() : _descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (_descriptor < 0) {
        throw std::runtime_error(std::string("cannot make an event descriptor: ") +
                                 std::strerror(errno));
    }
}

EventSignal::~EventSignal() {
    close(_descriptor);
}

// A counter that cannot overflow from one add is the only failure, and it stays readable then.
void EventSignal::Raise() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(_descriptor, &one, sizeof one);
}

void EventSignal::Clear() {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t read = ::read(_descriptor, &count, sizeof count);  // EAGAIN: clear
}

}  // namespace frogjump::server
