#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/ServerLimits.h"
#include "server/TreeQuery.h"
#include "server/http/AccessLog.h"
#include "server/http/ChangeCoalescer.h"
#include "server/http/Watcher.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Live watches. Watchers of the same query form a topic; after a change the hub reads each
// affected topic once and hands the same event text to all its watchers, so the cost of a
// change is one read per topic plus one write per watcher, with no thread per watcher. Changes
// are read at most once per event interval (the limits' setting), all those of the interval in
// one read, so a topic that changes thousands of times a second still costs one event per
// interval, the last of them holding its latest value.
//
// Topics are refreshed a few at a time, one per top-level node in turn, so that a node with
// thousands of topics (rankings of every length) does not hold up the others. Within a node, the
// topics with the most watchers go first. Events, too, go out a few hundred watchers at a time,
// so that new watches and changes are taken in between; the next read waits for the last one's
// events to be sent.
//
// The well-known topics that every game client watches (`/totalSeconds`, `/version`, `/news`)
// have a lane of their own: their changes are read and sent at their own pace, ahead of any
// other topic's refresh, rather than after a round of thousands of rankings. Nor can the other
// topics lock them out: they never count against the topic limits, and a quarter of the
// watchers is kept for them.
//
// The hub and its watchers run on `io`, which should be run by threads of their own at a lower
// CPU priority than those that answer the calls: the writes to every watcher of the counter
// then use the time the CPUs have to spare, and never hold up a call or the storage's writer.
class WatchHub {
  public:
    WatchHub(boost::asio::io_context& io, Storage& storage, WatchLimits limits);

    // Takes over the connection of a watch request: the current value, then every change; or
    // a refusal when a limit is reached. `client` names the peer's address; `note` logs the
    // outcome.
    void Watch(Connection connection, TreeQuery query, std::string client, AccessNote note);
    // Called by the storage after a commit, on any thread.
    void OnChanged(ChangeSet changes);
    // Ends every watch and the keep-alives.
    void Close();

  private:
    static constexpr int NODE_COUNT = 6;

    struct Topic {
        std::uint64_t id;  // tells a topic from a later one of the same query
        TreeQuery query;
        bool wellKnown;
        Watcher::Text event;
        std::vector<std::weak_ptr<Watcher>> watchers;  // some may be gone already
        std::int64_t liveWatchers = 0;
        bool stale = false;
    };
    // What one client address holds: its watchers, and how many of them each topic has.
    struct ClientUse {
        std::int64_t watchers = 0;
        std::unordered_map<std::string, std::int64_t> topics;
    };
    // An event on its way to the watchers its topic had when it was read.
    struct Delivery {
        Watcher::Text event;
        std::vector<std::weak_ptr<Watcher>> watchers;
        std::size_t next = 0;
    };
    struct Refusal {
        unsigned status;
        protocol::Status name;
        std::string message;
    };
    // The topics whose changes are read and sent at one pace: the well-known ones, or all the
    // others.
    struct Lane {
        Lane(boost::asio::strand<boost::asio::io_context::executor_type>& strand,
             std::chrono::milliseconds window, ChangeSet nodes, bool wellKnown)
            : coalescer(window), readTimer(strand), nodes(nodes), wellKnown(wellKnown) {}

        ChangeCoalescer coalescer;
        boost::asio::steady_timer readTimer;  // when the coalesced changes are read
        ChangeSet nodes;                      // those its topics may read
        bool wellKnown;
        // Stale topics by the first node they read, each queue in the order to refresh.
        std::array<std::deque<std::string>, NODE_COUNT> staleTopics;
        std::deque<Delivery> deliveries;  // oldest first
        // Set while a post of noted changes is queued or this lane's read is due: the
        // committing thread leaves it the changes of its nodes (see OnChanged).
        std::atomic<bool> changeQueued{false};

        bool Idle() const;
    };

    void Admit(Connection connection, TreeQuery query, const std::string& client,
               const AccessNote& note);
    std::optional<Refusal> CheckLimits(const std::string& key, bool wellKnown,
                                       const std::string& client);
    std::int64_t OrdinaryTopics() const;
    void Forget(const std::string& key, std::uint64_t topicId, bool wellKnown,
                const std::string& client);
    void CountWatches() const;
    void TakeNotedChanges();
    void HoldChangesForDueReads();
    void Coalesce(ChangeSet changes);
    void Coalesce(Lane& lane, ChangeSet changes);
    void MarkStale(Lane& lane, ChangeSet changes);
    void QueueStep();
    void RefreshStep();
    void RefreshSome(Lane& lane);
    void Refresh(Lane& lane, const std::string& key);
    std::size_t DeliverSome(Lane& lane, std::size_t budget);
    void FinishSending(Lane& lane);
    void DropTopic(const std::string& key, const protocol::CallError& refusal);
    void ScheduleKeepAlive();
    Watcher::Text EventFor(const TreeQuery& query);
    template <typename Action>
    void ForEachWatcher(Topic& topic, Action action);

    boost::asio::strand<boost::asio::io_context::executor_type> _strand;
    Storage& _storage;
    WatchLimits _limits;
    boost::asio::steady_timer _keepAliveTimer;
    Lane _wellKnown;
    Lane _others;
    std::unordered_map<std::string, Topic> _topics;
    // Watchers of dropped topics that still hand over their last event: a stop closes them too.
    std::vector<std::weak_ptr<Watcher>> _ending;
    std::unordered_map<std::string, ClientUse> _clients;
    std::int64_t _watcherCount = 0;
    std::int64_t _ordinaryWatcherCount = 0;  // those of topics other than the well-known ones
    std::int64_t _ordinaryTopicCount = 0;
    std::uint64_t _nextTopicId = 0;
    // Changes noted on the committing thread for the strand to take (see OnChanged).
    std::atomic<ChangeSet> _pendingChanges{0};
    bool _stepQueued = false;
    bool _closed = false;
};

}  // namespace frogjump::server
