/*
 * Counts what the server does and renders the totals as text for a Prometheus scrape. The one
 * shared instance registers its metric families while it is constructed; after that, the counting
 * methods update series that exist already, or add a labelled one the first time its labels occur.
 * Request counts and latencies go through a per-thread cache, so that the busiest path seldom
 * needs a family's lock. The text is collected from the same registry, so a newly registered
 * family shows up in it without further code.
 */
#include "server/Metrics.h"

#include <prometheus/text_serializer.h>

#include <unordered_map>

namespace frogjump::server {
namespace {

using prometheus::BuildCounter;
using prometheus::BuildGauge;
using prometheus::BuildHistogram;
using prometheus::Histogram;

// From a read served from memory to a write that waits for a slow disk.
const Histogram::BucketBoundaries LATENCY_SECONDS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                     0.05,   0.1,   0.25,   0.5,   1,    2.5};
// Each number is a bucket's inclusive upper bound: a group of 5 writes falls under 8, and one of
// 600 only in the implicit last bucket, which has no bound.
const Histogram::BucketBoundaries GROUP_SIZES = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};

// The sign-in endpoint's name in the API's routing table.
constexpr std::string_view SIGN_IN_ENDPOINT = "signIn";

}  // namespace

// Built on the first call; other threads calling meanwhile wait until it is complete. The pointers
// each thread keeps in SeriesOf rely on there being no second instance.
Metrics& Metrics::Shared() {
    static Metrics metrics;
    return metrics;
}

// The registry owns the families and the other members only refer into it, so _registry must stay
// declared before them. A family that ends in Add({}) gets its unlabelled series here and reports
// 0 from the start; the four kept as families show a series only once its labels have occurred.
Metrics::Metrics()
    : _requests(BuildCounter()
                    .Name("frogjump_http_requests_total")
                    .Help("Answered requests by endpoint and status")
                    .Register(_registry)),
      _latency(BuildHistogram()
                   .Name("frogjump_http_request_duration_seconds")
                   .Help("Time from a request's arrival to its answer, by endpoint")
                   .Register(_registry)),
      _signIns(BuildCounter()
                   .Name("frogjump_sign_ins_total")
                   .Help("Sign-ins by outcome")
                   .Register(_registry)),
      _refusals(BuildCounter()
                    .Name("frogjump_refusals_total")
                    .Help("Refused requests by the error status they got")
                    .Register(_registry)),
      _commits(BuildCounter()
                   .Name("frogjump_commits_total")
                   .Help("Committed groups of writes")
                   .Register(_registry)
                   .Add({})),
      _commitGroupSize(BuildHistogram()
                           .Name("frogjump_commit_group_writes")
                           .Help("Writes per committed group")
                           .Register(_registry)
                           .Add({}, GROUP_SIZES)),
      _storageErrors(BuildCounter()
                         .Name("frogjump_storage_errors_total")
                         .Help("Reads and groups of writes the storage failed")
                         .Register(_registry)
                         .Add({})),
      _watchers(BuildGauge()
                    .Name("frogjump_watchers")
                    .Help("Open live watches")
                    .Register(_registry)
                    .Add({})),
      _topics(BuildGauge()
                  .Name("frogjump_watch_topics")
                  .Help("Distinct queries the live watches follow")
                  .Register(_registry)
                  .Add({})),
      _connections(BuildGauge()
                       .Name("frogjump_http_sessions")
                       .Help("Open client connections that are not live watches")
                       .Register(_registry)
                       .Add({})),
      _tlsHandshakeFailures(BuildCounter()
                                .Name("frogjump_tls_handshake_failures_total")
                                .Help("Connections dropped because their TLS handshake failed")
                                .Register(_registry)
                                .Add({})),
      _refusedConnections(
          BuildCounter()
              .Name("frogjump_refused_connections_total")
              .Help("Connections closed unread because their address held all it may")
              .Register(_registry)
              .Add({})),
      _droppedSlowReaders(
          BuildCounter()
              .Name("frogjump_dropped_slow_readers_total")
              .Help("Connections dropped because their unread answer did not fit the output budget")
              .Register(_registry)
              .Add({})) {}

Metrics::RequestSeries& Metrics::SeriesOf(std::string_view endpoint, unsigned status) {
    // Looking a series up in its family builds and compares its labels under the family's
    // lock; each thread keeps the few it has used instead. A series is never removed.
    thread_local std::unordered_map<std::string, RequestSeries> known;
    std::string name(endpoint.empty() ? "none" : endpoint);
    std::string code = std::to_string(status);
    // The key joins both labels, as in "signIn 200". A new entry starts with null pointers, which
    // are filled in just below.
    auto [found, added] = known.try_emplace(name + ' ' + code);
    if (added) {
        // Add returns the existing series if another thread has made it already. Latency has no
        // status label, so "signIn 200" and "signIn 401" have a counter each but share one
        // histogram.
        found->second = {&_requests.Add({{"endpoint", name}, {"status", code}}),
                         &_latency.Add({{"endpoint", name}}, LATENCY_SECONDS)};
    }
    // The reference outlives later insertions, because an unordered_map does not move its elements
    // when it grows.
    return found->second;
}

void Metrics::CountRequest(std::string_view endpoint, unsigned status, double seconds,
                           std::string_view refusal) {
    RequestSeries& series = SeriesOf(endpoint, status);
    series.count->Increment();
    series.latency->Observe(seconds);
    // Only 200 is a success here; a sign-in answered with 429 or 500 counts as refused.
    if (endpoint == SIGN_IN_ENDPOINT) {
        _signIns.Add({{"outcome", status == 200 ? "ok" : "refused"}}).Increment();
    }
    // Each distinct refusal text becomes a series that stays until the process ends, so callers
    // must pass one of a small, fixed set.
    if (!refusal.empty()) {
        _refusals.Add({{"reason", std::string(refusal)}}).Increment();
    }
}

// Groups of 1, 4 and 7 writes add 3 to the commits and 12 to the histogram's sum.
void Metrics::CountCommit(std::size_t writes) {
    _commits.Increment();
    _commitGroupSize.Observe(static_cast<double>(writes));
}

void Metrics::CountStorageError() {
    _storageErrors.Increment();
}

// Takes the current totals, not changes. The gauges are set one after the other, so a scrape in
// between can pair new watchers with old topics.
void Metrics::SetWatches(std::int64_t watchers, std::int64_t topics) {
    _watchers.Set(static_cast<double>(watchers));
    _topics.Set(static_cast<double>(topics));
}

// The change is signed, so every connection counted with 1 needs a matching -1, or the gauge
// drifts.
void Metrics::CountConnection(int change) {
    _connections.Increment(static_cast<double>(change));
}

void Metrics::CountTlsHandshakeFailure() {
    _tlsHandshakeFailures.Increment();
}

void Metrics::CountRefusedConnection() {
    _refusedConnections.Increment();
}

void Metrics::CountDroppedSlowReader() {
    _droppedSlowReaders.Increment();
}

// Collecting resets nothing: counters keep growing between scrapes.
std::string Metrics::Text() const {
    return prometheus::TextSerializer().Serialize(_registry.Collect());
}

}  // namespace frogjump::server
