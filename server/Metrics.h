#pragma once

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace frogjump::server {

// What the server has done since it started, for GET /metrics. One set per process, like the
// log; every method may be called from any thread.
class Metrics {
  public:
    static Metrics& Shared();

    // An answered request: `endpoint` names its route (never its path, which a client chooses),
    // `refusal` the error status of a refused one.
    void CountRequest(std::string_view endpoint, unsigned status, double seconds,
                      std::string_view refusal);
    // A committed group of writes.
    void CountCommit(std::size_t writes);
    void CountStorageError();
    void SetWatches(std::int64_t watchers, std::int64_t topics);
    void CountConnection(int change);
    void CountTlsHandshakeFailure();
    void CountRefusedConnection();
    void CountDroppedSlowReader();

    // Everything, in the Prometheus text format.
    std::string Text() const;

  private:
    // The request count and latency of one endpoint and status.
    struct RequestSeries {
        prometheus::Counter* count = nullptr;
        prometheus::Histogram* latency = nullptr;
    };

    Metrics();
    RequestSeries& SeriesOf(std::string_view endpoint, unsigned status);

    prometheus::Registry _registry;
    prometheus::Family<prometheus::Counter>& _requests;
    prometheus::Family<prometheus::Histogram>& _latency;
    prometheus::Family<prometheus::Counter>& _signIns;
    prometheus::Family<prometheus::Counter>& _refusals;
    prometheus::Counter& _commits;
    prometheus::Histogram& _commitGroupSize;
    prometheus::Counter& _storageErrors;
    prometheus::Gauge& _watchers;
    prometheus::Gauge& _topics;
    prometheus::Gauge& _connections;
    prometheus::Counter& _tlsHandshakeFailures;
    prometheus::Counter& _refusedConnections;
    prometheus::Counter& _droppedSlowReaders;
};

}  // namespace frogjump::server
