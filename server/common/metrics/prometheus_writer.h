// Writes the Prometheus text exposition format (version 0.0.4): one HELP and TYPE line per
// family, then its samples.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv::server {

class PrometheusWriter {
 public:
  using Labels = std::vector<std::pair<std::string_view, std::string>>;
  enum class Type { Counter, Gauge, Histogram };

  // Starts a family; the samples after it belong to it.
  void Family(std::string_view name, std::string_view help, Type type);
  // A sample of the current family (`suffix` is "_bucket", "_sum" or "_count" for histograms).
  void Sample(double value, const Labels& labels = {}, std::string_view suffix = {});
  // A whole family of one unlabelled sample.
  void Single(std::string_view name, std::string_view help, Type type, double value);

  const std::string& text() const { return text_; }
  // A value as the format writes it ("0.25", "+Inf").
  static std::string Number(double value);

 private:
  std::string family_;
  std::string text_;
};

}  // namespace zv::server
