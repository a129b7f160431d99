/*
 * Holds event-stream connections to the counter open on a few low-priority threads, while other
 * threads poll what has arrived. Each connection is a chain of callbacks: connect, send the
 * request, then read an event, take its value and read again until an error ends the chain. The
 * callbacks own their connection through a shared pointer and report to the polling side through
 * three atomics.
 */
#include "bench/server/CounterWatchers.h"

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <string>

#include "bench/server/Counter.h"
#include "protocol/Json.h"

namespace frogjump::bench {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr int IO_THREADS = 4;
constexpr int WATCHING_NICE = 19;
// Connecting in waves keeps the server's listen backlog from overflowing.
constexpr int CONNECTING_AT_ONCE = 256;
constexpr auto OPEN_TIMEOUT = std::chrono::seconds(60);
constexpr auto POLL = std::chrono::milliseconds(5);

}  // namespace

struct CounterWatchers::Watch : std::enable_shared_from_this<Watch> {
    explicit Watch(asio::io_context& io) : socket(io) {}

    void Start(const asio::ip::tcp::endpoint& endpoint) {
        socket.async_connect(endpoint, [self = shared_from_this()](const auto& error) {
            if (error) {
                self->ended = true;
                return;
            }
            // REQUEST is static, so its bytes outlive the asynchronous write, which does not copy
            // them.
            asio::async_write(self->socket, asio::buffer(REQUEST),
                              [self](const auto&, std::size_t) { self->ReadEvents(); });
        });
    }

    void ReadEvents() {
        // One read may bring in several events: `length` ends just after the first blank line, and
        // the bytes beyond it stay in `pending` for the next call.
        asio::async_read_until(socket, asio::dynamic_buffer(pending), "\n\n",
                               [self = shared_from_this()](const auto& error, std::size_t length) {
                                   if (error) {
                                       self->ended = true;
                                       return;
                                   }
                                   self->Take(std::string_view(self->pending).substr(0, length));
                                   self->pending.erase(0, length);
                                   self->ReadEvents();
                               });
    }

    // Notes the value of a put event; the response head and keep-alive comments carry none.
    void Take(std::string_view event) {
        // The HTTP head ends in "\r\n\r\n", which holds no "\n\n", so it arrives in one piece with
        // the first event; hence a search rather than a test of the start. The 17 skipped below
        // are 10 characters of "event: put", a line feed and 6 of "data: ".
        auto put = event.find("event: put\ndata: ");
        if (put == std::string_view::npos) {
            return;
        }
        auto data = protocol::ParseJson(event.substr(put + 17));
        auto value = data ? CounterValue((*data)["data"]) : std::nullopt;
        if (value) {
            // Stored before `values` grows, so that a thread which sees a count above 0 also finds
            // a received value in `last`.
            last = *value;
            values.fetch_add(1);
        }
    }

    static constexpr std::string_view REQUEST =
        "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Accept: text/event-stream\r\n\r\n";
    asio::ip::tcp::socket socket;
    std::string pending;
    std::atomic<long> values{0};
    std::atomic<std::int64_t> last{0};
    std::atomic<bool> ended{false};
};

CounterWatchers::CounterWatchers(std::uint16_t port, int count, const std::atomic<bool>& stop)
    : _work(asio::make_work_guard(_io)) {
    for (int i = 0; i < IO_THREADS; ++i) {
        _threads.emplace_back([this] {
            // The watchers stand for phones of their own: reading their events must not take
            // the CPU from the load they watch, which shares this tool's CPUs.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), WATCHING_NICE);
            _io.run();
        });
    }
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    auto deadline = Clock::now() + OPEN_TIMEOUT;
    auto waiting = [this] {
        int count = 0;
        for (const auto& watch : _watches) {
            count += watch->values.load() == 0 && !watch->ended.load();
        }
        return count;
    };
    while (static_cast<int>(_watches.size()) < count && !stop && Clock::now() < deadline) {
        // Watches that have ended no longer count as waiting, so refused connections do not block
        // the rest. With 1000 asked for, the 257th starts once one of the first 256 has its value
        // or has ended.
        if (waiting() >= CONNECTING_AT_ONCE) {
            std::this_thread::sleep_for(POLL);
            continue;
        }
        _watches.push_back(std::make_shared<Watch>(_io));
        _watches.back()->Start(endpoint);
    }
    while (waiting() > 0 && !stop && Clock::now() < deadline) {
        std::this_thread::sleep_for(POLL);
    }
}

CounterWatchers::~CounterWatchers() {
    _work.reset();
    // Without the stop, run() would go on for as long as a watch has a read pending. Callbacks
    // that never ran keep their Watch alive until `_io` is destroyed, after the threads are
    // joined.
    _io.stop();
    for (auto& thread : _threads) {
        thread.join();
    }
}

int CounterWatchers::Open() const {
    int open = 0;
    for (const auto& watch : _watches) {
        open += watch->values.load() > 0;
    }
    return open;
}

long CounterWatchers::Values() const {
    long values = 0;
    for (const auto& watch : _watches) {
        values += watch->values.load();
    }
    return values;
}

int CounterWatchers::WaitForValue(std::int64_t value, std::chrono::seconds timeout,
                                  const std::atomic<bool>& stop) const {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int holding = 0;
        for (const auto& watch : _watches) {
            holding += watch->values.load() > 0 && watch->last.load() == value;
        }
        // With no open watch this compares 0 with 0 and returns at once.
        if (holding == Open() || stop || Clock::now() >= deadline) {
            return holding;
        }
        std::this_thread::sleep_for(POLL);
    }
}

}  // namespace frogjump::bench
