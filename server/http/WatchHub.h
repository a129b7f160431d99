#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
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
// thousands of topics (rankings of every length) does not hold up the counter's watchers.
// Within a node, the topics with the most watchers go first. Events, too, go out a few hundred
// watchers at a time, so that new watches and changes are taken in between; the next read
// waits for the last one's events to be sent.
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

    void Admit(Connection connection, TreeQuery query, const std::string& client,
               const AccessNote& note);
    std::optional<Refusal> CheckLimits(const std::string& key, const std::string& client);
    void Forget(const std::string& key, std::uint64_t topicId, const std::string& client);
    void CountWatches() const;
    void TakeNotedChanges();
    void HoldChangesForDueRead();
    void Coalesce(ChangeSet changes);
    void MarkStale(ChangeSet changes);
    void RefreshStep();
    void Refresh(const std::string& key);
    bool DeliverSome();
    void DropTopic(const std::string& key, const protocol::CallError& refusal);
    void ScheduleKeepAlive();
    Watcher::Text EventFor(const TreeQuery& query);
    template <typename Action>
    void ForEachWatcher(Topic& topic, Action action);

    boost::asio::strand<boost::asio::io_context::executor_type> _strand;
    Storage& _storage;
    WatchLimits _limits;
    boost::asio::steady_timer _keepAliveTimer;
    ChangeCoalescer _coalescer;
    boost::asio::steady_timer _readTimer;  // when the coalesced changes are read
    std::unordered_map<std::string, Topic> _topics;
    // Watchers of dropped topics that still hand over their last event: a stop closes them too.
    std::vector<std::weak_ptr<Watcher>> _ending;
    std::unordered_map<std::string, ClientUse> _clients;
    std::int64_t _watcherCount = 0;
    std::uint64_t _nextTopicId = 0;
    // Stale topics by the first node they read, each queue in the order to refresh.
    std::array<std::deque<std::string>, NODE_COUNT> _staleTopics;
    std::deque<Delivery> _deliveries;  // oldest first
    // Changes noted on the committing thread for the strand to take (see OnChanged).
    std::atomic<ChangeSet> _pendingChanges{0};
    // Set while a post of them is queued or a read is due: the committing thread leaves them.
    std::atomic<bool> _changeQueued{false};
    bool _stepQueued = false;
    bool _closed = false;
};

}  // namespace frogjump::server
