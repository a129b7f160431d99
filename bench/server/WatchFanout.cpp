/*
 * Measures what idle event-stream watchers cost a server in resident memory, and how long one
 * counter change takes to reach them. Four threads run a shared io_context on which each Watch
 * connects, sends its request and keeps reading events, while the calling thread opens the
 * watches, samples memory and makes the changing call through a separate HttpClient. The two sides
 * meet in a mutex-guarded ready count during set-up and in each watch's atomic event count
 * afterwards. Baseline memory must be read before the first watch opens, and the timed call must
 * follow the wait for first values.
 */
#include "bench/server/WatchFanout.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench/server/ResidentMemory.h"
#include "tests/server/support/HttpClient.h"

namespace frogjump::bench {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;
using server::testing::HttpClient;

constexpr int CONNECTING_AT_ONCE = 256;
constexpr auto TIMEOUT = std::chrono::seconds(60);

// One watch connection: counts the put events it reads and notes when each arrived.
struct Watch : std::enable_shared_from_this<Watch> {
    explicit Watch(asio::io_context& io) : socket(io) {}

    // Needs the Watch to be owned by a shared_ptr already: each handler captures `self`, which
    // keeps the socket and buffers alive while an operation is pending.
    void Start(const asio::ip::tcp::endpoint& endpoint, std::function<void()> connected) {
        socket.async_connect(endpoint, [self = shared_from_this(),
                                        connected](const boost::system::error_code& error) {
            if (error) {
                // A failed connect reports too, so the set-up wait doesn't stall on it; with no
                // events, the watch later counts as missed.
                connected();
                return;
            }
            self->request =
                "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                "Accept: text/event-stream\r\n\r\n";
            asio::async_write(self->socket, asio::buffer(self->request),
                              [self, connected](const boost::system::error_code&, std::size_t) {
                                  // The write's error is not looked at here; on a broken
                                  // connection the read that follows fails and reports it.
                                  self->ReadEvents(connected);
                              });
        });
    }

    void ReadEvents(std::function<void()> firstEvent) {
        asio::async_read_until(socket, asio::dynamic_buffer(pending), "\n\n",
                               [self = shared_from_this(), firstEvent](
                                   const boost::system::error_code& error, std::size_t length) {
                                   if (error) {
                                       if (self->events.load() == 0) {
                                           firstEvent();
                                       }
                                       return;
                                   }
                                   // `find` gives npos, which is never below `length`, when there
                                   // is no match, and a match at or past `length` belongs to a
                                   // later event. The search covers the whole block because the
                                   // HTTP headers end in "\r\n\r\n", which doesn't contain "\n\n",
                                   // so they arrive joined to the first event.
                                   bool put = self->pending.find("event: put") < length;
                                   // A read may bring in bytes past the delimiter; erasing just
                                   // `length` keeps the start of the next event.
                                   self->pending.erase(0, length);
                                   if (put) {
                                       // Stored before the count goes up, so a thread that sees
                                       // the new count also sees this time.
                                       self->lastEvent = Clock::now();
                                       if (self->events.fetch_add(1) == 0) {
                                           firstEvent();
                                       }
                                   }
                                   self->ReadEvents([] {});
                               });
    }

    asio::ip::tcp::socket socket;
    // A member because `asio::buffer` doesn't copy: the text must outlive the asynchronous write.
    std::string request;
    std::string pending;
    std::atomic<int> events{0};
    Clock::time_point lastEvent;
};

}  // namespace

FanoutResult MeasureFanout(std::uint16_t port, int serverPid, int watcherCount) {
    asio::io_context io;
    // The threads start before any socket work exists; without this guard `run()` would return at
    // once.
    auto work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&io] { io.run(); });
    }
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);

    HttpClient client(port);
    auto player = server::testing::SignUp(client, "fanout");
    // Done once before the baseline, so that the player and the client's earlier calls aren't
    // charged to the watchers.
    client.Call("contribute", {{"value", 1}, {"testUid", player.uid}}, player.sessionToken);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the server settle
    long before = ResidentBytes(serverPid);

    std::vector<std::shared_ptr<Watch>> watches;
    std::mutex mutex;
    std::condition_variable changed;
    int ready = 0;
    // One deadline covers the whole set-up, not each watch.
    auto deadline = Clock::now() + TIMEOUT;
    for (int i = 0; i < watcherCount; ++i) {
        {
            // Connect in waves so that the listen backlog never overflows.
            std::unique_lock lock(mutex);
            // With none ready, i = 255 passes and i = 256 waits until one watch reports. Past the
            // deadline the wait ends and the loop carries on.
            changed.wait_until(lock, deadline, [&] { return i - ready < CONNECTING_AT_ONCE; });
        }
        auto watch = std::make_shared<Watch>(io);
        watches.push_back(watch);
        watch->Start(endpoint, [&] {
            std::lock_guard lock(mutex);
            ++ready;
            changed.notify_all();
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait_until(lock, deadline, [&] { return ready == watcherCount; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long after = ResidentBytes(serverPid);

    Clock::time_point start = Clock::now();
    client.Call("contribute", {{"value", 1}, {"testUid", player.uid}}, player.sessionToken);
    auto allReceived = [&] {
        for (const auto& watch : watches) {
            // Two events: the initial value, then the change.
            if (watch->events.load() < 2) {
                return false;
            }
        }
        return true;
    };
    // The 5 ms polling doesn't coarsen the results, since each watch stamps its own arrivals.
    while (!allReceived() && Clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    FanoutResult result;
    result.watchers = watcherCount;
    result.bytesPerIdleWatcher = static_cast<double>(after - before) / watcherCount;
    std::vector<Duration> received;
    for (const auto& watch : watches) {
        if (watch->events.load() >= 2) {
            received.push_back(watch->lastEvent - start);
        } else {
            ++result.missed;
        }
    }
    result.lastReceivedMs = Percentile(received, 1.0);
    result.medianReceivedMs = Percentile(received, 0.5);
    work.reset();
    // Reads are still pending on open streams, so dropping the guard alone wouldn't end `run()`.
    // The joins must come before the return, because the callbacks refer to this function's
    // locals.
    io.stop();
    for (auto& thread : threads) {
        thread.join();
    }
    return result;
}

}  // namespace frogjump::bench
