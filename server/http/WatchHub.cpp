#include "server/http/WatchHub.h"

#include <boost/asio/post.hpp>
#include <chrono>

#include "protocol/Json.h"
#include "protocol/Paths.h"
#include "protocol/WatchEvent.h"
#include "server/TreeReads.h"

namespace frogjump::server {
namespace {

namespace asio = boost::asio;

constexpr auto KEEP_ALIVE_INTERVAL = std::chrono::seconds(30);

constexpr std::string_view STREAM_HEAD =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/event-stream\r\n"
    "Cache-Control: no-cache\r\n"
    "Connection: close\r\n\r\n";

Watcher::Text Shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

Watcher::Text ErrorAnswer(const std::string& message) {
    std::string body = protocol::DumpJson(
        protocol::ErrorBody(protocol::Status::Unavailable, "storage failed: " + message));
    return Shared(
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace

WatchHub::WatchHub(asio::io_context& io, Storage& storage)
    : _strand(asio::make_strand(io)), _storage(storage), _keepAliveTimer(_strand) {
    asio::post(_strand, [this] { ScheduleKeepAlive(); });
}

Watcher::Text WatchHub::EventFor(const TreeQuery& query) {
    protocol::Json value;
    _storage.Read([&](TreeReader& reader) { value = ReadTree(reader, query); });
    return Shared(protocol::PutEvent(value));
}

void WatchHub::Watch(asio::ip::tcp::socket socket, TreeQuery query) {
    auto watcher = std::make_shared<Watcher>(std::move(socket));
    asio::post(_strand, [this, watcher, query = std::move(query)]() mutable {
        if (_closed) {
            watcher->Close();
            return;
        }
        std::string key = query.Canonical();
        auto found = _topics.find(key);
        if (found == _topics.end()) {
            try {
                Watcher::Text event = EventFor(query);
                found = _topics.emplace(key, Topic{std::move(query), event, {}}).first;
            } catch (const std::exception& error) {
                watcher->Refuse(ErrorAnswer(error.what()));
                return;
            }
        }
        watcher->Start(Shared(std::string(STREAM_HEAD) + *found->second.event));
        found->second.watchers.push_back(watcher);
    });
}

void WatchHub::OnChanged(ChangeSet changes) {
    _pendingChanges |= changes;
    // Changes arriving while a refresh is queued are folded into it.
    if (!_refreshQueued.exchange(true)) {
        asio::post(_strand, [this] { Refresh(); });
    }
}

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

void WatchHub::Refresh() {
    _refreshQueued = false;
    ChangeSet changes = _pendingChanges.exchange(0);
    for (auto topic = _topics.begin(); topic != _topics.end();) {
        if ((topic->second.query.Nodes() & changes) != 0) {
            try {
                Watcher::Text event = EventFor(topic->second.query);
                if (*event != *topic->second.event) {
                    topic->second.event = event;
                    ForEachWatcher(topic->second, [&](Watcher& watcher) { watcher.Send(event); });
                }
            } catch (const std::exception&) {
                // The storage failed for now; the next change reads again.
                _pendingChanges |= topic->second.query.Nodes();
            }
        }
        topic = topic->second.watchers.empty() ? _topics.erase(topic) : std::next(topic);
    }
}

void WatchHub::ScheduleKeepAlive() {
    _keepAliveTimer.expires_after(KEEP_ALIVE_INTERVAL);
    _keepAliveTimer.async_wait([this](const boost::system::error_code& error) {
        if (error || _closed) {
            return;
        }
        auto comment = Shared(std::string(protocol::KEEP_ALIVE_COMMENT));
        for (auto topic = _topics.begin(); topic != _topics.end();) {
            ForEachWatcher(topic->second,
                           [&](Watcher& watcher) { watcher.SendKeepAlive(comment); });
            topic = topic->second.watchers.empty() ? _topics.erase(topic) : std::next(topic);
        }
        ScheduleKeepAlive();
    });
}

void WatchHub::Close() {
    asio::post(_strand, [this] {
        _closed = true;
        _keepAliveTimer.cancel();
        for (auto& [key, topic] : _topics) {
            ForEachWatcher(topic, [](Watcher& watcher) { watcher.Close(); });
        }
        _topics.clear();
    });
}

}  // namespace frogjump::server
