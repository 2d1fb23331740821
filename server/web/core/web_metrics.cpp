#include "web/core/web_metrics.h"

#include <algorithm>
#include <map>

#include "common/metrics/prometheus_writer.h"

namespace zv::web {

WebMetrics::WebMetrics(const std::vector<std::string>& endpoints) {
  for (const auto& e : endpoints) slots_.emplace(e, std::make_unique<Slot>());
}

WebMetrics::Slot& WebMetrics::SlotOf(std::string_view endpoint) {
  auto it = slots_.find(std::string(endpoint));
  return it == slots_.end() ? other_ : *it->second;
}

void WebMetrics::Record(std::string_view endpoint, int status, std::chrono::microseconds elapsed) {
  Slot& s = SlotOf(endpoint);
  auto code = std::find(kStatuses.begin(), kStatuses.end(), status);
  s.byStatus[size_t(code - kStatuses.begin())].fetch_add(1, std::memory_order_relaxed);
  const double seconds = double(elapsed.count()) / 1e6;
  auto bucket = std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds);
  s.buckets[size_t(bucket - kBuckets.begin())].fetch_add(1, std::memory_order_relaxed);
  s.micros.fetch_add(uint64_t(std::max<int64_t>(0, elapsed.count())), std::memory_order_relaxed);
}

std::string WebMetrics::Render(const Now& now) const {
  using zv::server::PrometheusWriter;
  using Type = PrometheusWriter::Type;
  // Sorted, so that the page reads the same from one scrape to the next.
  std::map<std::string, const Slot*> slots;
  for (const auto& [name, slot] : slots_) slots.emplace(name, slot.get());
  slots.emplace("other", &other_);

  PrometheusWriter w;
  w.Family("zorvanes_web_requests_total", "Requests answered, by endpoint and HTTP status.", Type::Counter);
  for (const auto& [name, slot] : slots) {
    for (size_t i = 0; i <= kStatuses.size(); ++i) {
      const uint64_t n = slot->byStatus[i].load(std::memory_order_relaxed);
      if (n == 0) continue;
      w.Sample(double(n), {{"endpoint", name}, {"code", i < kStatuses.size() ? std::to_string(kStatuses[i]) : "other"}});
    }
  }
  w.Family("zorvanes_web_request_duration_seconds", "Time from a request's header to its answer.", Type::Histogram);
  for (const auto& [name, slot] : slots) {
    uint64_t cumulative = 0;
    for (size_t i = 0; i <= kBuckets.size(); ++i) {
      cumulative += slot->buckets[i].load(std::memory_order_relaxed);
      const std::string le = i < kBuckets.size() ? PrometheusWriter::Number(kBuckets[i]) : "+Inf";
      w.Sample(double(cumulative), {{"endpoint", name}, {"le", le}}, "_bucket");
    }
    w.Sample(double(slot->micros.load(std::memory_order_relaxed)) / 1e6, {{"endpoint", name}}, "_sum");
    w.Sample(double(cumulative), {{"endpoint", name}}, "_count");
  }
  w.Single("zorvanes_web_open_connections", "Connections open now.", Type::Gauge, double(now.openConnections));
  w.Family("zorvanes_web_queued_requests", "Requests waiting for a thread of their lane.", Type::Gauge);
  for (const auto& [lane, n] : now.queued) w.Sample(double(n), {{"lane", lane}});
  return w.text();
}

}  // namespace zv::web
