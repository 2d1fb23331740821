#include "realtime/metrics/room_server_metrics.h"

#include <utility>

#include "common/metrics/prometheus_writer.h"
#include "realtime/core/server.h"
#include "realtime/enet/enet_front.h"

namespace zv::realtime {

std::string RoomServerMetrics(const Server& server, const EnetFront& front, const ProcessFigures& process) {
  using zv::server::PrometheusWriter;
  using Type = PrometheusWriter::Type;
  PrometheusWriter w;
  const Counters& c = server.counters();

  w.Single("zorvanes_realtime_peers", "Connected peers.", Type::Gauge, double(server.peerCount()));
  w.Single("zorvanes_realtime_rooms", "Rooms alive in every lobby.", Type::Gauge, double(server.roomCount()));
  w.Single("zorvanes_realtime_messages_received_total", "Messages received from peers.", Type::Counter,
           double(c.received));
  w.Single("zorvanes_realtime_received_bytes_total", "Bytes of the messages received from peers.", Type::Counter,
           double(c.bytesIn));
  w.Single("zorvanes_realtime_messages_sent_total", "Messages sent to peers.", Type::Counter, double(c.sent));
  w.Single("zorvanes_realtime_streams_relayed_total", "State-stream records relayed.", Type::Counter,
           double(c.streamsRelayed));

  const std::pair<const char*, uint64_t> refusals[] = {
      {"malformed", c.malformed},      {"oversized", c.oversized},          {"mistyped", c.mistyped},
      {"unknown", c.unknown},          {"refused", c.refused},              {"flooded", c.flooded},
      {"stale_stream", c.staleStreams}, {"send_failure", c.sendFailures},   {"slow_peer", c.slowPeers},
      {"hello_timeout", c.helloTimeouts},
  };
  w.Family("zorvanes_realtime_refusals_total", "Messages dropped and peers cut off, by reason.", Type::Counter);
  for (auto& [kind, n] : refusals) w.Sample(double(n), {{"kind", kind}});

  w.Single("zorvanes_realtime_taken_over_total", "Connections replaced by the same player's newer one.",
           Type::Counter, double(c.takenOver));
  w.Family("zorvanes_realtime_refused_total", "Refused operations, by the reason their OpFailed or disconnect gave.",
           Type::Counter);
  for (size_t r = 0; r < size_t(Refusal::Count); ++r) w.Sample(double(c.refusals[r]), {{"reason", RefusalName(Refusal(r))}});
  w.Single("zorvanes_realtime_stored_bytes", "Bytes of events, calls and objects stored in rooms.", Type::Gauge,
           double(server.ledger().total()));

  w.Single("zorvanes_realtime_datagrams_total", "UDP datagrams read.", Type::Counter, double(front.datagrams()));
  w.Family("zorvanes_realtime_datagrams_filtered_total", "Datagrams dropped before ENet saw them, by verdict.",
           Type::Counter);
  const auto& filter = front.filter();
  for (int v = 1; v < int(DatagramFilter::Verdict::Count); ++v) {
    auto verdict = DatagramFilter::Verdict(v);
    w.Sample(double(filter.count(verdict)), {{"verdict", DatagramFilter::Name(verdict)}});
  }

  w.Single("process_cpu_seconds_total", "User and system CPU time spent.", Type::Counter, process.cpuSeconds);
  w.Single("process_resident_memory_bytes", "Resident memory size.", Type::Gauge, process.residentBytes);
  return w.text();
}

}  // namespace zv::realtime
