// The room server's /metrics page: connections and rooms now, traffic and every kind of
// refusal since start.
#pragma once

#include <string>

namespace zv::realtime {

class Server;
class EnetFront;

struct ProcessFigures {
  double cpuSeconds = 0;
  double residentBytes = 0;
};

std::string RoomServerMetrics(const Server& server, const EnetFront& front, const ProcessFigures& process);

}  // namespace zv::realtime
