#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include "protocol/CallError.h"
#include "protocol/Json.h"
#include "server/storage/TreeStore.h"

namespace frogjump::server {

using WriteOutcome = std::variant<protocol::Json, protocol::CallError>;
using WriteFunction = std::function<protocol::Json(TreeWriter&)>;
using WriteDone = std::function<void(WriteOutcome)>;
using ChangeListener = std::function<void(ChangeSet)>;
using Delivery = std::function<void(std::function<void()>)>;

// Where the tree, the sessions and the development accounts live.
class Storage {
  public:
    virtual ~Storage() = default;

    // Runs `read` on a connection of its own; callable from any thread. Throws StorageError.
    virtual void Read(const std::function<void(TreeReader&)>& read) = 0;

    // Queues `write`. It runs as one transaction of its own: a protocol::CallError it throws undoes
    // all it did. Concurrent writes share one commit. `done` is called once the outcome is durable,
    // on the writer thread or through the delivery, so it must only hand the outcome on.
    virtual void Write(WriteFunction write, WriteDone done) = 0;

    // Hands the answers of each committed group, all in one function, to `delivery` instead of
    // running them on the writer thread: one hand-over per group rather than one per write.
    // Set while no write is queued.
    virtual void SetDelivery(Delivery delivery) = 0;

    // `listener` is called after every committed change with the nodes it touched, including
    // changes committed by other processes sharing the database.
    virtual void Subscribe(ChangeListener listener) = 0;

    // A count that moves on before the answer to a write that changed any of `nodes` goes out,
    // and as soon as a change committed elsewhere is heard of: an answer read at one count stands
    // while the count holds. nullopt while the storage cannot tell (no word of other processes'
    // changes can come), so that nothing read then is kept. Callable from any thread.
    virtual std::optional<std::uint64_t> Generation(ChangeSet nodes) = 0;

    // Finishes the queued writes and closes the database.
    virtual void Close() = 0;
};

// Waits for one write; for operator commands and tests.
protocol::Json WriteAndWait(Storage& storage, WriteFunction write);

}  // namespace frogjump::server
