#include "server/http/ClientSeats.h"

namespace frogjump::server {
namespace {

// A connection's place in the count of its address, given back when it goes.
struct Seat {
    std::shared_ptr<ClientSeats::Counts> counts;
    std::string client;

    ~Seat() {
        std::lock_guard lock(counts->mutex);
        auto found = counts->held.find(client);
        if (--found->second == 0) {
            counts->held.erase(found);
        }
    }
};

}  // namespace

ClientSeats::ClientSeats(std::int64_t perClient) : _perClient(perClient) {}

std::shared_ptr<void> ClientSeats::Take(const std::string& client) {
    {
        std::lock_guard lock(_counts->mutex);
        std::int64_t& held = _counts->held[client];
        if (held >= _perClient) {
            return nullptr;
        }
        ++held;
    }
    return std::shared_ptr<Seat>(new Seat{_counts, client});
}

}  // namespace frogjump::server
