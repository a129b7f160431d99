#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace frogjump::bench {

// Live watches of "/totalSeconds" held open on I/O threads of their own, as every signed-in
// client holds one, from several loopback addresses: each counts the values it is sent and keeps
// the last.
class CounterWatchers {
  public:
    // Opens `count` watches in waves and waits (bounded) until each has its first value, or
    // until `stop` is set. Opens fewer when this tool's descriptors would run short (`reserve`
    // of them are left for its other connections) or the server refuses a watch as one past
    // its cap; Shortfall says which.
    CounterWatchers(std::uint16_t port, int count, int reserve, const std::atomic<bool>& stop);
    ~CounterWatchers();
    CounterWatchers(const CounterWatchers&) = delete;
    CounterWatchers& operator=(const CounterWatchers&) = delete;

    // The watches that have had at least their first value.
    int Open() const;
    // Why fewer watches were opened than asked for; empty when none were missing.
    std::string Shortfall() const { return _shortfall; }
    // Values received by all the watches together.
    long Values() const;
    // Waits until every open watch holds `value`, at most `timeout`; returns how many do.
    int WaitForValue(std::int64_t value, std::chrono::seconds timeout,
                     const std::atomic<bool>& stop) const;

  private:
    struct Watch;

    boost::asio::io_context _io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> _work;
    std::vector<std::thread> _threads;
    std::vector<std::shared_ptr<Watch>> _watches;
    std::string _shortfall;
};

}  // namespace frogjump::bench
