#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/TreeQuery.h"
#include "server/http/Watcher.h"
#include "server/storage/Storage.h"

namespace frogjump::server {

// Live watches. Watchers of the same query form a topic; after a change the hub reads each
// affected topic once and hands the same event text to all its watchers, so the cost of a
// change is one read per topic plus one write per watcher, with no thread per watcher.
class WatchHub {
  public:
    WatchHub(boost::asio::io_context& io, Storage& storage);

    // Takes over the connection of a watch request: the current value, then every change.
    void Watch(boost::asio::ip::tcp::socket socket, TreeQuery query);
    // Called by the storage after a commit, on any thread.
    void OnChanged(ChangeSet changes);
    // Ends every watch and the keep-alives.
    void Close();

  private:
    struct Topic {
        TreeQuery query;
        Watcher::Text event;
        std::vector<std::weak_ptr<Watcher>> watchers;
    };

    void Refresh();
    void ScheduleKeepAlive();
    Watcher::Text EventFor(const TreeQuery& query);
    template <typename Action>
    void ForEachWatcher(Topic& topic, Action action);

    boost::asio::strand<boost::asio::io_context::executor_type> _strand;
    Storage& _storage;
    boost::asio::steady_timer _keepAliveTimer;
    std::unordered_map<std::string, Topic> _topics;
    std::atomic<ChangeSet> _pendingChanges{0};
    std::atomic<bool> _refreshQueued{false};
    bool _closed = false;
};

}  // namespace frogjump::server
