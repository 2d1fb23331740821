#pragma once
// Read statements sent from the event loop with no thread waiting for them: a few
// non-blocking PostgreSQL connections in pipeline mode, watched by the loop. Statements
// from many requests travel together and their answers come back in order.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "web/core/database.h"

namespace zv::web {

class PostgresAsyncReads {
 public:
  using Done = std::function<void(SqlRows rows, std::exception_ptr error)>;
  // A connect or a statement without an answer within `deadline` fails (Unavailable);
  // neither ever blocks the loop.
  PostgresAsyncReads(boost::asio::io_context& io, std::string url, size_t connections,
                     std::chrono::milliseconds deadline = std::chrono::seconds(5));
  ~PostgresAsyncReads();
  // From any thread; `done` runs on the loop.
  void Submit(SqlStatement statement, Done done);

 private:
  class Lane;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<size_t> next_{0};
};

}  // namespace zv::web
