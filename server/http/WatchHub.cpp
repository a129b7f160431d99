#include "server/http/WatchHub.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <boost/asio/post.hpp>
#include <chrono>

#include "protocol/Json.h"
#include "protocol/Paths.h"
#include "protocol/WatchEvent.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/TreeReads.h"
#include "server/storage/SqlConnection.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;
using protocol::Status;

constexpr auto KEEP_ALIVE_INTERVAL = std::chrono::seconds(30);
// Writes handed to the I/O threads in one step of the hub: a call that comes meanwhile waits
// for these, not for all of them.
constexpr std::size_t WATCHERS_PER_STEP = 256;
// A client refused for a full server may try again after this.
constexpr int RETRY_AFTER_SECONDS = 30;
// The nodes of the well-known topics, and the share of the watchers kept for those topics.
constexpr ChangeSet WELL_KNOWN_NODES = VERSION_NODE | NEWS_NODE | TOTAL_SECONDS_NODE;
constexpr std::int64_t WELL_KNOWN_WATCHER_SHARE = 4;

bool IsWellKnown(const TreeQuery& query) {
    return !query.ordering && query.segments.size() == 1 && (query.Nodes() & WELL_KNOWN_NODES) != 0;
}

// There is no Content-Length: the stream lasts until the connection closes.
constexpr std::string_view STREAM_HEAD =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/event-stream\r\n"
    "Cache-Control: no-cache\r\n"
    "Connection: close\r\n\r\n";

// One immutable string serves many watchers, so sending an event to a topic copies pointers and
// not text.
Watcher::Text Shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

Watcher::Text RefusalAnswer(unsigned status, Status name, const std::string& message) {
    std::string body = protocol::DumpJson(protocol::ErrorBody(name, message));
    return Shared(
        fmt::format("HTTP/1.1 {} {}\r\nContent-Type: application/json\r\nConnection: close\r\n"
                    "Retry-After: {}\r\nContent-Length: {}\r\n\r\n{}",
                    status, status == 429 ? "Too Many Requests" : "Service Unavailable",
                    RETRY_AFTER_SECONDS, body.size(), body));
}

}  // namespace

WatchHub::WatchHub(asio::io_context& io, Storage& storage, WatchLimits limits)
    : _strand(asio::make_strand(io)),
      _storage(storage),
      _limits(limits),
      _keepAliveTimer(_strand),
      _wellKnown(_strand, std::chrono::milliseconds(limits.eventIntervalMs), WELL_KNOWN_NODES,
                 true),
      _others(_strand, std::chrono::milliseconds(limits.eventIntervalMs), ALL_NODES, false) {
    asio::post(_strand, [this] { ScheduleKeepAlive(); });
}

// The event text is built after Read has returned. Exceptions pass through: callers tell a
// CallError, which refuses the query, from other failures, which they treat as storage trouble.
Watcher::Text WatchHub::EventFor(const TreeQuery& query) {
    protocol::Json value;
    _storage.Read([&](TreeReader& reader) { value = ReadTree(reader, query); });
    return Shared(protocol::PutEvent(value));
}

void WatchHub::Watch(Connection connection, TreeQuery query, std::string client, AccessNote note) {
    asio::post(_strand, [this, connection = std::move(connection), query = std::move(query),
                         client = std::move(client), note]() mutable {
        Admit(std::move(connection), std::move(query), client, note);
    });
}

bool WatchHub::Lane::Idle() const {
    return deliveries.empty() && std::all_of(staleTopics.begin(), staleTopics.end(),
                                             [](const auto& queue) { return queue.empty(); });
}

std::optional<WatchHub::Refusal> WatchHub::CheckLimits(const std::string& key, bool wellKnown,
                                                       const std::string& client) {
    auto use = _clients.find(client);
    bool newForClient = use == _clients.end() || !use->second.topics.contains(key);
    if (use != _clients.end() && use->second.watchers >= _limits.watchersPerClient) {
        return Refusal{
            429, Status::ResourceExhausted,
            fmt::format("this address holds {} live watches already", _limits.watchersPerClient)};
    }
    if (wellKnown) {
        // Never counted against the topic limits: at most three topics.
        if (_watcherCount >= _limits.watchers) {
            return Refusal{503, Status::Unavailable,
                           "the server holds all the live watches it can"};
        }
        return std::nullopt;
    }
    auto ordinaryTopicsOfClient = [&] {
        return std::count_if(use->second.topics.begin(), use->second.topics.end(),
                             [this](const auto& entry) {
                                 auto topic = _topics.find(entry.first);
                                 return topic == _topics.end() || !topic->second.wellKnown;
                             });
    };
    if (newForClient && use != _clients.end() &&
        ordinaryTopicsOfClient() >= _limits.topicsPerClient) {
        return Refusal{429, Status::ResourceExhausted,
                       fmt::format("this address watches {} different paths already",
                                   _limits.topicsPerClient)};
    }
    std::int64_t ordinaryWatchers = _limits.watchers - _limits.watchers / WELL_KNOWN_WATCHER_SHARE;
    if (_watcherCount >= _limits.watchers || _ordinaryWatcherCount >= ordinaryWatchers ||
        (!_topics.contains(key) && _ordinaryTopicCount >= _limits.topics)) {
        return Refusal{503, Status::Unavailable, "the server holds all the live watches it can"};
    }
    return std::nullopt;
}

void WatchHub::Admit(Connection connection, TreeQuery query, const std::string& client,
                     const AccessNote& note) {
    if (_closed) {
        boost::system::error_code ignored;
        connection.Socket().close(ignored);
        return;
    }
    std::string key = query.Canonical();
    bool wellKnown = IsWellKnown(query);
    std::optional<Refusal> refusal = CheckLimits(key, wellKnown, client);
    auto found = _topics.find(key);
    if (!refusal && found == _topics.end()) {
        try {
            Watcher::Text event = EventFor(query);
            found = _topics
                        .emplace(
                            key,
                            Topic{_nextTopicId++, std::move(query), wellKnown, event, {}, 0, false})
                        .first;
            _ordinaryTopicCount += wellKnown ? 0 : 1;
        } catch (const protocol::CallError& error) {
            refusal = Refusal{protocol::HttpCode(error.status), error.status, error.what()};
        } catch (const std::exception& error) {
            LogLine(LogLevel::Error, std::string("storage failed: ") + error.what());
            refusal = Refusal{503, Status::Unavailable, std::string(STORAGE_UNAVAILABLE)};
        }
    }
    if (refusal) {
        note.Write(refusal->status, {}, refusal->message, protocol::StatusName(refusal->name));
        auto watcher =
            std::make_shared<Watcher>(std::move(connection), _strand, _limits.unsentBytes, nullptr);
        watcher->Refuse(RefusalAnswer(refusal->status, refusal->name, refusal->message));
        return;
    }
    note.Write(200);
    Topic& topic = found->second;
    auto watcher = std::make_shared<Watcher>(
        std::move(connection), _strand, _limits.unsentBytes,
        [this, key, id = topic.id, wellKnown, client] {
            asio::post(_strand,
                       [this, key, id, wellKnown, client] { Forget(key, id, wellKnown, client); });
        });
    topic.watchers.push_back(watcher);
    ++topic.liveWatchers;
    ClientUse& use = _clients[client];
    ++use.watchers;
    ++use.topics[key];
    ++_watcherCount;
    _ordinaryWatcherCount += wellKnown ? 0 : 1;
    CountWatches();
    // Last: the first value may be written at once, and a client that has it sees the watch
    // counted.
    watcher->Start(Shared(std::string(STREAM_HEAD) + *topic.event));
}

void WatchHub::Forget(const std::string& key, std::uint64_t topicId, bool wellKnown,
                      const std::string& client) {
    --_watcherCount;
    _ordinaryWatcherCount -= wellKnown ? 0 : 1;
    auto use = _clients.find(client);
    if (use != _clients.end()) {
        if (--use->second.topics[key] == 0) {
            use->second.topics.erase(key);
        }
        if (--use->second.watchers == 0) {
            _clients.erase(use);
        }
    }
    auto topic = _topics.find(key);
    if (topic != _topics.end() && topic->second.id == topicId &&
        --topic->second.liveWatchers == 0) {
        _ordinaryTopicCount -= wellKnown ? 0 : 1;
        _topics.erase(topic);
    }
    CountWatches();
}

void WatchHub::CountWatches() const {
    Metrics::Shared().SetWatches(_watcherCount, static_cast<std::int64_t>(_topics.size()));
}

// Changes arriving while one is queued, or while the read of each lane they concern is due,
// are folded into it: the read takes them all. The committing thread thus wakes this one once
// per read rather than once per commit.
void WatchHub::OnChanged(ChangeSet changes) {
    _pendingChanges |= changes;
    bool queued = _others.changeQueued.exchange(true);
    if ((changes & _wellKnown.nodes) != 0) {
        queued = _wellKnown.changeQueued.exchange(true) && queued;
    }
    if (!queued) {
        asio::post(_strand, [this] {
            TakeNotedChanges();
            HoldChangesForDueReads();
        });
    }
}

// From here on, a change OnChanged notes is posted again (or folded into one posted already).
void WatchHub::TakeNotedChanges() {
    _wellKnown.changeQueued = false;
    _others.changeQueued = false;
    if (ChangeSet changes = _pendingChanges.exchange(0)) {
        Coalesce(changes);
    }
}

// Every read that is due starts with TakeNotedChanges, so OnChanged may leave it what comes.
void WatchHub::HoldChangesForDueReads() {
    for (Lane* lane : {&_wellKnown, &_others}) {
        if (lane->coalescer.ReadDue()) {
            lane->changeQueued = true;
        }
    }
}

void WatchHub::Coalesce(ChangeSet changes) {
    for (Lane* lane : {&_wellKnown, &_others}) {
        if ((changes & lane->nodes) != 0) {
            Coalesce(*lane, changes & lane->nodes);
        }
    }
}

void WatchHub::Coalesce(Lane& lane, ChangeSet changes) {
    std::optional<ChangeCoalescer::Clock::time_point> readAt =
        lane.coalescer.Add(changes, ChangeCoalescer::Clock::now());
    if (!readAt || _closed) {
        return;
    }
    lane.readTimer.expires_at(*readAt);
    lane.readTimer.async_wait([this, &lane](const boost::system::error_code& error) {
        if (error || _closed) {
            return;
        }
        TakeNotedChanges();
        if (auto changes = lane.coalescer.Take(ChangeCoalescer::Clock::now())) {
            MarkStale(lane, *changes);
        }
        HoldChangesForDueReads();
    });
}

void WatchHub::MarkStale(Lane& lane, ChangeSet changes) {
    std::array<std::vector<std::pair<std::int64_t, std::string>>, NODE_COUNT> fresh;
    for (auto& [key, topic] : _topics) {
        ChangeSet nodes = topic.query.Nodes();
        if (topic.wellKnown == lane.wellKnown && !topic.stale && (nodes & changes) != 0) {
            topic.stale = true;
            fresh[std::countr_zero(nodes)].emplace_back(topic.liveWatchers, key);
        }
    }
    for (int node = 0; node < NODE_COUNT; ++node) {
        std::sort(fresh[node].begin(), fresh[node].end(), std::greater<>());
        for (auto& [watchers, key] : fresh[node]) {
            lane.staleTopics[node].push_back(std::move(key));
        }
    }
    if (lane.Idle()) {
        FinishSending(lane);  // nothing to refresh: this read is done
    } else {
        QueueStep();
    }
}

void WatchHub::QueueStep() {
    if (!_stepQueued) {
        _stepQueued = true;
        asio::post(_strand, [this] { RefreshStep(); });
    }
}

// The well-known topics first, whole, then a step's share of the others.
void WatchHub::RefreshStep() {
    _stepQueued = false;
    if (_closed) {
        return;
    }
    RefreshSome(_wellKnown);
    std::size_t budget = DeliverSome(_wellKnown, WATCHERS_PER_STEP);
    RefreshSome(_others);
    DeliverSome(_others, budget);
    // Other work of the hub (new watches, the next change) goes between the steps.
    if (!_wellKnown.Idle() || !_others.Idle()) {
        QueueStep();
    }
    for (Lane* lane : {&_wellKnown, &_others}) {
        if (lane->Idle()) {
            FinishSending(*lane);
        }
    }
}

// The lane's events have all been sent: a read that waited for them goes now.
void WatchHub::FinishSending(Lane& lane) {
    TakeNotedChanges();
    if (auto changes = lane.coalescer.Sent(ChangeCoalescer::Clock::now())) {
        MarkStale(lane, *changes);
    }
    HoldChangesForDueReads();
}

// One stale topic of each node; the well-known lane's topics are few, so they all go at once.
void WatchHub::RefreshSome(Lane& lane) {
    for (auto& queue : lane.staleTopics) {
        std::size_t count = lane.wellKnown ? queue.size() : std::min<std::size_t>(1, queue.size());
        for (std::size_t i = 0; i < count; ++i) {
            std::string key = std::move(queue.front());
            queue.pop_front();
            Refresh(lane, key);
        }
    }
}

void WatchHub::Refresh(Lane& lane, const std::string& key) {
    auto found = _topics.find(key);
    if (found == _topics.end() || !found->second.stale) {
        return;
    }
    Topic& topic = found->second;
    topic.stale = false;
    try {
        Watcher::Text event = EventFor(topic.query);
        if (*event != *topic.event) {
            topic.event = event;
            std::erase_if(topic.watchers, [](const auto& watcher) { return watcher.expired(); });
            lane.deliveries.push_back({event, topic.watchers});
        }
    } catch (const protocol::CallError& refusal) {
        DropTopic(key, refusal);
    } catch (const std::exception&) {
        // The storage failed for now; the next change reads again.
    }
}

// Hands the lane's oldest events to `budget` of their watchers; what is left of the budget.
// Each watcher gets the events of its topic in the order they were read.
std::size_t WatchHub::DeliverSome(Lane& lane, std::size_t budget) {
    while (budget > 0 && !lane.deliveries.empty()) {
        Delivery& delivery = lane.deliveries.front();
        std::size_t end = std::min(delivery.watchers.size(), delivery.next + budget);
        budget -= end - delivery.next;
        for (; delivery.next < end; ++delivery.next) {
            if (auto watcher = delivery.watchers[delivery.next].lock()) {
                watcher->Send(delivery.event);
            }
        }
        if (delivery.next == delivery.watchers.size()) {
            lane.deliveries.pop_front();
        }
    }
    return budget;
}

// The query can no longer be answered (the collection has grown past what a watch may read):
// its watchers hear why and are closed, so that they ask again and get the refusal itself.
void WatchHub::DropTopic(const std::string& key, const protocol::CallError& refusal) {
    auto cancel = Shared(protocol::CancelEvent(refusal.status, refusal.what()));
    auto topic = _topics.find(key);
    ForEachWatcher(topic->second, [&](Watcher& watcher) { watcher.Close(cancel); });
    std::erase_if(_ending, [](const std::weak_ptr<Watcher>& weak) { return weak.expired(); });
    _ending.insert(_ending.end(), topic->second.watchers.begin(), topic->second.watchers.end());
    _ordinaryTopicCount -= topic->second.wellKnown ? 0 : 1;
    _topics.erase(topic);
    CountWatches();
}

// Drops expired entries while visiting the rest, so the action must not add or remove watchers of
// this topic.
template <typename Action>
void WatchHub::ForEachWatcher(Topic& topic, Action action) {
    std::erase_if(topic.watchers, [&](const std::weak_ptr<Watcher>& weak) {
        auto watcher = weak.lock();
        if (watcher) {
            action(*watcher);
        }
        return !watcher;
    });
}

void WatchHub::ScheduleKeepAlive() {
    _keepAliveTimer.expires_after(KEEP_ALIVE_INTERVAL);
    _keepAliveTimer.async_wait([this](const boost::system::error_code& error) {
        if (error || _closed) {
            return;
        }
        auto comment = Shared(std::string(protocol::KEEP_ALIVE_COMMENT));
        for (auto& [key, topic] : _topics) {
            ForEachWatcher(topic, [&](Watcher& watcher) { watcher.SendKeepAlive(comment); });
        }
        ScheduleKeepAlive();
    });
}

void WatchHub::Close() {
    asio::post(_strand, [this] {
        _closed = true;
        _keepAliveTimer.cancel();
        for (Lane* lane : {&_wellKnown, &_others}) {
            lane->readTimer.cancel();
            lane->deliveries.clear();
        }
        for (auto& [key, topic] : _topics) {
            ForEachWatcher(topic, [](Watcher& watcher) { watcher.Close(); });
        }
        for (const auto& weak : _ending) {
            if (auto watcher = weak.lock()) {
                watcher->Close();
            }
        }
    });
}

}  // namespace frogjump::server
