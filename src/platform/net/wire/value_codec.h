#pragma once
// msgpack encoding of wire values. Byte, 3-vector and rotation travel as msgpack ext
// types; int as a msgpack integer, float as float 32, double as float 64.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/net/wire/value.h"

namespace zv::wire {

enum class ExtCode : int8_t { Byte = 1, Vec3 = 2, Quat = 3 };

// Why a buffer did not decode; names are used in server counters and logs.
enum class DecodeError : uint8_t {
  None,
  Empty,
  Oversized,
  Malformed,     // not msgpack, or cut short
  TrailingBytes,
  TooDeep,
  Unsupported,   // a msgpack type the wire does not use (bin, unknown ext, wide ints, non-text keys)
  Mistyped,      // well-formed, but a field has the wrong type or count
  UnknownMessage,
  NonFinite,     // a float, double, vector or rotation holding NaN or infinity
};
const char* DecodeErrorName(DecodeError e);

template <class T>
struct Result {
  std::optional<T> value;
  DecodeError error = DecodeError::None;

  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }
  static Result Fail(DecodeError e) { return Result{std::nullopt, e}; }
};

struct DecodeLimits {
  size_t maxBytes = 64 * 1024;
  size_t maxDepth = 16;
};

using Bytes = std::vector<uint8_t>;

void EncodeValue(const Value& v, Bytes& out);
Bytes EncodeValue(const Value& v);
// Never throws; a bad buffer yields an error.
Result<Value> DecodeValue(std::span<const uint8_t> data, const DecodeLimits& limits = {});

}  // namespace zv::wire
