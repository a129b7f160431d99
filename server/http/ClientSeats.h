#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace frogjump::server {

// The connections each client address holds, watches included, within a cap per address. A
// seat is taken when a connection is accepted and given back when the connection object (which
// the watch hub may hold by then) goes. Thread-safe.
class ClientSeats {
  public:
    explicit ClientSeats(std::int64_t perClient);

    // A seat for one more connection of `client`, or null when it holds all its seats. The seat
    // may outlive this object.
    std::shared_ptr<void> Take(const std::string& client);

    struct Counts {
        std::mutex mutex;
        std::unordered_map<std::string, std::int64_t> held;
    };

  private:
    std::int64_t _perClient;
    std::shared_ptr<Counts> _counts = std::make_shared<Counts>();
};

}  // namespace frogjump::server
