#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace frogjump::server {

// The bytes of answers that all connections together hold in memory while their readers are slow
// to take them. Shared by every connection; thread-safe.
class OutputBudget {
  public:
    explicit OutputBudget(std::int64_t bytes) : _limit(bytes) {}

    // One connection's part of the budget, given back when it is destroyed.
    class Share {
      public:
        explicit Share(OutputBudget& budget) : _budget(budget) {}
        ~Share() { Resize(0); }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // Holds `bytes` of the budget from now on: false, holding what it held before, when the
        // budget has not that much left.
        bool Resize(std::size_t bytes) {
            auto wanted = static_cast<std::int64_t>(bytes);
            if (wanted > _held && !_budget.Take(wanted - _held)) {
                return false;
            }
            if (wanted < _held) {
                _budget._used -= _held - wanted;
            }
            _held = wanted;
            return true;
        }

      private:
        OutputBudget& _budget;
        std::int64_t _held = 0;
    };

  private:
    bool Take(std::int64_t bytes) {
        std::int64_t used = _used.load();
        do {
            if (used + bytes > _limit) {
                return false;
            }
        } while (!_used.compare_exchange_weak(used, used + bytes));
        return true;
    }

    const std::int64_t _limit;
    std::atomic<std::int64_t> _used{0};
};

}  // namespace frogjump::server
