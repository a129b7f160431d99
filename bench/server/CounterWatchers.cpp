/*
 * Holds many event-stream connections to the counter open and records what each one receives. The
 * constructor starts the sockets from the calling thread, while a few low-priority I/O threads run
 * one chain of callbacks per watch: connect, send the request, then read event after event. The
 * calling thread never waits on a socket; it polls the atomics the callbacks set, both while
 * opening and later in WaitForValue. The list of watches itself is used only by the caller's
 * thread, so it needs no lock.
 */
#include "bench/server/CounterWatchers.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <filesystem>
#include <string>

#include "bench/server/Counter.h"
#include "bench/server/SourceAddresses.h"
#include "protocol/Json.h"

namespace frogjump::bench {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr int IO_THREADS = 4;
constexpr int WATCHING_NICE = 19;
// Connecting in waves keeps the server's listen backlog from overflowing.
constexpr int CONNECTING_AT_ONCE = 256;
// Bounds the opening of all the watches together, not of each one.
constexpr auto OPEN_TIMEOUT = std::chrono::seconds(60);
// Also the precision of WaitForValue, and so of any delay measured with it.
constexpr auto POLL = std::chrono::milliseconds(5);

// The descriptors this tool may still open before `reserve` are left.
int DescriptorsLeft(int reserve) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    auto open = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                              std::filesystem::directory_iterator());
    // The limit is capped at 2^30 so that an unlimited one still fits an int. With a limit of
    // 1024, 10 descriptors open and a reserve of 128, 886 are left; the result can be negative,
    // and then no watch is opened.
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1u << 30)) - static_cast<int>(open) -
           reserve;
}

}  // namespace

// One connection and what it has received. It must be owned by a shared_ptr: each pending callback
// holds a reference, which keeps the socket and buffer alive until that callback is done.
struct CounterWatchers::Watch : std::enable_shared_from_this<Watch> {
    explicit Watch(asio::io_context& io) : socket(io) {}

    // False when the socket cannot be had.
    bool Start(const asio::ip::tcp::endpoint& endpoint, std::size_t index) {
        boost::system::error_code error;
        socket.open(asio::ip::tcp::v4(), error);
        if (error || !BindToSource(socket.native_handle(), index)) {
            return false;
        }
        socket.async_connect(endpoint, [self = shared_from_this()](const auto& error) {
            if (error) {
                self->ended = true;
                return;
            }
            // The write's outcome is not looked at: on a broken connection the read that follows
            // fails and ends the watch.
            asio::async_write(self->socket, asio::buffer(REQUEST),
                              [self](const auto&, std::size_t) { self->ReadEvents(); });
        });
        return true;
    }

    void ReadEvents() {
        // The read may fetch more than one event. `length` ends just after the first blank line,
        // and whatever lies beyond it stays in `pending` for the next round.
        asio::async_read_until(socket, asio::dynamic_buffer(pending), "\n\n",
                               [self = shared_from_this()](const auto& error, std::size_t length) {
                                   if (error) {
                                       // Before `ended`, because the constructor stops waiting for
                                       // a watch once it has ended and then looks for a refusal.
                                       self->NoteRefusal();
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
        // Searched for rather than expected at the start: the response head ends in "\r\n\r\n",
        // which does not contain "\n\n", so the first piece holds the head and the first event
        // together.
        auto put = event.find("event: put\ndata: ");
        if (put == std::string_view::npos) {
            return;
        }
        // 17 is the length of the text searched for: 10 for "event: put", 1 for the line break and
        // 6 for "data: ".
        auto data = protocol::ParseJson(event.substr(put + 17));
        auto value = data ? CounterValue((*data)["data"]) : std::nullopt;
        if (value) {
            // Stored before the count goes up, so that a thread that sees a count above 0 never
            // takes the initial 0 for a received value.
            last = *value;
            values.fetch_add(1);
        }
    }

    // An answer other than the stream, which the server closes after: its status line.
    void NoteRefusal() {
        if (values.load() == 0 && pending.starts_with("HTTP/1.1 ") &&
            !pending.starts_with("HTTP/1.1 200")) {
            refusal = pending.substr(0, pending.find('\r'));
            refused = true;
        }
    }

    static constexpr std::string_view REQUEST =
        "GET /v1/db/totalSeconds HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Accept: text/event-stream\r\n\r\n";
    asio::ip::tcp::socket socket;
    // Needs no lock although several threads run callbacks: a watch has one operation pending at a
    // time, and each starts the next.
    std::string pending;
    std::atomic<long> values{0};
    std::atomic<std::int64_t> last{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> refused{false};
    std::string refusal;  // set before `refused`
};

CounterWatchers::CounterWatchers(std::uint16_t port, int count, int reserve,
                                 const std::atomic<bool>& stop)
    : _work(asio::make_work_guard(_io)) {
    // The work guard keeps run() from returning while there is no watch yet.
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
    // Watches still without a first value; one that has ended no longer counts, or a failed
    // connection would hold up the opening until the deadline.
    auto waiting = [this] {
        int count = 0;
        for (const auto& watch : _watches) {
            count += watch->values.load() == 0 && !watch->ended.load();
        }
        return count;
    };
    auto refusal = [this]() -> const Watch* {
        for (const auto& watch : _watches) {
            if (watch->refused.load()) {
                return watch.get();
            }
        }
        return nullptr;
    };
    // Taken once, before the first watch, and therefore compared with the number of watches below.
    int descriptors = DescriptorsLeft(reserve);
    while (static_cast<int>(_watches.size()) < count && !stop && Clock::now() < deadline) {
        if (waiting() >= CONNECTING_AT_ONCE) {
            std::this_thread::sleep_for(POLL);
            continue;
        }
        if (refusal() != nullptr) {
            break;  // said below
        }
        auto watch = std::make_shared<Watch>(_io);
        if (static_cast<int>(_watches.size()) >= descriptors ||
            !watch->Start(endpoint, _watches.size())) {
            _shortfall =
                fmt::format("this tool's descriptor limit ({} left for its own calls)", reserve);
            break;
        }
        _watches.push_back(std::move(watch));
    }
    // The loop above ends when the last watch is started, not when it is answered.
    while (waiting() > 0 && !stop && Clock::now() < deadline) {
        std::this_thread::sleep_for(POLL);
    }
    if (const Watch* refused = refusal(); refused && _shortfall.empty()) {
        _shortfall = fmt::format("the server's cap: it answered \"{}\"", refused->refusal);
    }
}

// stop() is needed because the reads never run out by themselves. The threads are joined before
// the members they use are destroyed.
CounterWatchers::~CounterWatchers() {
    _work.reset();
    _io.stop();
    for (auto& thread : _threads) {
        thread.join();
    }
}

int CounterWatchers::Open() const {
    int open = 0;
    for (const auto& watch : _watches) {
        // A watch whose stream has ended since still counts, so WaitForValue reports it as missing
        // a value it never got.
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
        // With no watch open, both sides are 0 and the wait ends at once.
        if (holding == Open() || stop || Clock::now() >= deadline) {
            return holding;
        }
        std::this_thread::sleep_for(POLL);
    }
}

}  // namespace frogjump::bench
