#pragma once

#include <functional>
#include <thread>

namespace frogjump::server {

// Starts the thread that runs the watch hub and its watchers, named "watchers", and runs `run`
// on it at a lower CPU priority than the threads that answer the calls: the fan-out of each
// change then takes the time the CPUs have to spare and steps aside at once when a call or the
// storage's writer needs a CPU. On a busy server it still gets a share of a CPU, so events come
// further apart but keep coming.
std::thread StartWatchThread(std::function<void()> run);

}  // namespace frogjump::server
