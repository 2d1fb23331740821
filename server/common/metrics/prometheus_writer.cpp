#include "common/metrics/prometheus_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zv::server {
namespace {

void AppendEscaped(std::string& out, std::string_view text, bool quote) {
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (quote && c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
}

void AppendValue(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
  } else {
    // The shortest form that reads back as the same value: 0.1, not 0.10000000000000001.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    if (std::strtod(buf, nullptr) != value) std::snprintf(buf, sizeof buf, "%.17g", value);
    out += buf;
  }
}

const char* TypeName(PrometheusWriter::Type type) {
  switch (type) {
    case PrometheusWriter::Type::Counter: return "counter";
    case PrometheusWriter::Type::Gauge: return "gauge";
    case PrometheusWriter::Type::Histogram: return "histogram";
  }
  return "untyped";
}

}  // namespace

std::string PrometheusWriter::Number(double value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

void PrometheusWriter::Family(std::string_view name, std::string_view help, Type type) {
  family_ = name;
  text_ += "# HELP ";
  text_ += name;
  text_ += ' ';
  AppendEscaped(text_, help, false);
  text_ += "\n# TYPE ";
  text_ += name;
  text_ += ' ';
  text_ += TypeName(type);
  text_ += '\n';
}

void PrometheusWriter::Sample(double value, const Labels& labels, std::string_view suffix) {
  text_ += family_;
  text_ += suffix;
  if (!labels.empty()) {
    text_ += '{';
    for (size_t i = 0; i < labels.size(); ++i) {
      if (i) text_ += ',';
      text_ += labels[i].first;
      text_ += "=\"";
      AppendEscaped(text_, labels[i].second, true);
      text_ += '"';
    }
    text_ += '}';
  }
  text_ += ' ';
  AppendValue(text_, value);
  text_ += '\n';
}

void PrometheusWriter::Single(std::string_view name, std::string_view help, Type type, double value) {
  Family(name, help, type);
  Sample(value);
}

}  // namespace zv::server
