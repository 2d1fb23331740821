#include "platform/net/wire/value_codec.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <msgpack.hpp>

namespace zv::wire {

const char* DecodeErrorName(DecodeError e) {
  switch (e) {
    case DecodeError::None: return "none";
    case DecodeError::Empty: return "empty";
    case DecodeError::Oversized: return "oversized";
    case DecodeError::Malformed: return "malformed";
    case DecodeError::TrailingBytes: return "trailing bytes";
    case DecodeError::TooDeep: return "too deep";
    case DecodeError::Unsupported: return "unsupported type";
    case DecodeError::Mistyped: return "mistyped";
    case DecodeError::UnknownMessage: return "unknown message";
    case DecodeError::NonFinite: return "non-finite number";
  }
  return "?";
}

namespace {

// Holds a reference, so the byte vector must outlive it. The packer writes here without a buffer
// of its own, which lets Pack mix packer calls with direct writes and keep the bytes in order.
struct VectorSink {
  Bytes& out;
  void write(const char* p, size_t n) { out.insert(out.end(), p, p + n); }
};

// The shifts fix the byte order whatever the host uses: 1.0f is 0x3f800000 and is stored as 00 00
// 80 3f.
void PutFloatLE(char* dst, float f) {
  uint32_t u = std::bit_cast<uint32_t>(f);
  for (int i = 0; i < 4; ++i) dst[i] = static_cast<char>((u >> (8 * i)) & 0xff);
}
float GetFloatLE(const char* src) {
  uint32_t u = 0;
  // The cast to uint8_t comes first because a signed char of 0x80 would widen with its sign and
  // set the upper bits too.
  for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<uint8_t>(src[i])) << (8 * i);
  return std::bit_cast<float>(u);
}

bool FiniteFloats(const char* src, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(GetFloatLE(src + 4 * i))) return false;
  }
  return true;
}

// msgpack-cxx packs a float that holds a whole number as an integer, which would turn
// 1.0f into int 1 on the other side; floats are written by hand to keep their type.
void PackFloat32(VectorSink& sink, float f) {
  // msgpack numbers are big-endian, unlike the ext payloads: 1.0f becomes ca 3f 80 00 00.
  uint32_t u = std::bit_cast<uint32_t>(f);
  char b[5] = {char(0xca), char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
  sink.write(b, 5);
}
void PackFloat64(VectorSink& sink, double d) {
  uint64_t u = std::bit_cast<uint64_t>(d);
  char b[9];
  b[0] = char(0xcb);
  // The shift runs from 56 down to 0, so the highest byte follows the tag: 1.0 becomes cb 3f f0
  // and six zero bytes.
  for (int i = 0; i < 8; ++i) b[1 + i] = char(u >> (56 - 8 * i));
  sink.write(b, 9);
}

void Pack(msgpack::packer<VectorSink>& pk, VectorSink& sink, const Value& v) {
  switch (v.type()) {
    case Type::Null: pk.pack_nil(); break;
    // msgpack picks the shortest form, so 5 takes one byte. Non-negative values lose their signed
    // form, which is why Convert accepts both integer kinds.
    case Type::Int: pk.pack_int32(*v.get<int32_t>()); break;
    case Type::Float: PackFloat32(sink, *v.get<float>()); break;
    case Type::Double: PackFloat64(sink, *v.get<double>()); break;
    case Type::Bool: *v.get<bool>() ? pk.pack_true() : pk.pack_false(); break;
    case Type::String: {
      auto& s = *v.get<std::string>();
      pk.pack_str(static_cast<uint32_t>(s.size()));
      pk.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
      break;
    }
    case Type::Byte: {
      char b = static_cast<char>(v.get<Byte>()->value);
      // The payload length and the ext code go out before the body, and Convert checks both on the
      // way back.
      pk.pack_ext(1, static_cast<int8_t>(ExtCode::Byte));
      pk.pack_ext_body(&b, 1);
      break;
    }
    case Type::Vec3: {
      auto& p = *v.get<Vec3>();
      char buf[12];
      PutFloatLE(buf, p.x);
      PutFloatLE(buf + 4, p.y);
      PutFloatLE(buf + 8, p.z);
      pk.pack_ext(12, static_cast<int8_t>(ExtCode::Vec3));
      pk.pack_ext_body(buf, 12);
      break;
    }
    case Type::Quat: {
      auto& q = *v.get<Quat>();
      char buf[16];
      PutFloatLE(buf, q.x);
      PutFloatLE(buf + 4, q.y);
      PutFloatLE(buf + 8, q.z);
      // w goes last here, so Convert has to read it from offset 12.
      PutFloatLE(buf + 12, q.w);
      pk.pack_ext(16, static_cast<int8_t>(ExtCode::Quat));
      pk.pack_ext_body(buf, 16);
      break;
    }
    case Type::Array: {
      auto& a = *v.get<Array>();
      pk.pack_array(static_cast<uint32_t>(a.size()));
      for (auto& e : a) Pack(pk, sink, e);
      break;
    }
    case Type::Map: {
      auto& m = *v.get<Map>();
      pk.pack_map(static_cast<uint32_t>(m.size()));
      // The map iterates in key order, so equal maps encode their keys in the same order.
      for (auto& [k, e] : m) {
        pk.pack_str(static_cast<uint32_t>(k.size()));
        pk.pack_str_body(k.data(), static_cast<uint32_t>(k.size()));
        Pack(pk, sink, e);
      }
      break;
    }
  }
}

DecodeError Convert(const msgpack::object& o, Value& out) {
  switch (o.type) {
    case msgpack::type::NIL: out = Value(); return DecodeError::None;
    case msgpack::type::BOOLEAN: out = Value(o.via.boolean); return DecodeError::None;
    case msgpack::type::POSITIVE_INTEGER:
      if (o.via.u64 > uint64_t(INT32_MAX)) return DecodeError::Unsupported;
      out = Value(static_cast<int32_t>(o.via.u64));
      return DecodeError::None;
    case msgpack::type::NEGATIVE_INTEGER:
      if (o.via.i64 < int64_t(INT32_MIN)) return DecodeError::Unsupported;
      out = Value(static_cast<int32_t>(o.via.i64));
      return DecodeError::None;
    // No sender has a reason to send NaN or infinity; refused here, no handler meets one.
    case msgpack::type::FLOAT32:
      if (!std::isfinite(o.via.f64)) return DecodeError::NonFinite;
      out = Value(static_cast<float>(o.via.f64));
      return DecodeError::None;
    case msgpack::type::FLOAT64:
      if (!std::isfinite(o.via.f64)) return DecodeError::NonFinite;
      out = Value(o.via.f64);
      return DecodeError::None;
    case msgpack::type::STR: out = Value(std::string(o.via.str.ptr, o.via.str.size)); return DecodeError::None;
    case msgpack::type::EXT: {
      const char* d = o.via.ext.data();
      auto size = o.via.ext.size;
      switch (static_cast<ExtCode>(o.via.ext.type())) {
        case ExtCode::Byte:
          if (size != 1) return DecodeError::Malformed;
          out = Value(Byte{static_cast<uint8_t>(d[0])});
          return DecodeError::None;
        case ExtCode::Vec3:
          if (size != 12) return DecodeError::Malformed;
          if (!FiniteFloats(d, 3)) return DecodeError::NonFinite;
          out = Value(Vec3(GetFloatLE(d), GetFloatLE(d + 4), GetFloatLE(d + 8)));
          return DecodeError::None;
        case ExtCode::Quat:
          if (size != 16) return DecodeError::Malformed;
          if (!FiniteFloats(d, 4)) return DecodeError::NonFinite;
          // glm's constructor takes w first.
          out = Value(Quat(GetFloatLE(d + 12), GetFloatLE(d), GetFloatLE(d + 4), GetFloatLE(d + 8)));
          return DecodeError::None;
      }
      return DecodeError::Unsupported;
    }
    case msgpack::type::ARRAY: {
      Array a(o.via.array.size);
      for (uint32_t i = 0; i < o.via.array.size; ++i) {
        if (auto e = Convert(o.via.array.ptr[i], a[i]); e != DecodeError::None) return e;
      }
      out = Value(std::move(a));
      return DecodeError::None;
    }
    case msgpack::type::MAP: {
      Map m;
      for (uint32_t i = 0; i < o.via.map.size; ++i) {
        auto& kv = o.via.map.ptr[i];
        if (kv.key.type != msgpack::type::STR) return DecodeError::Unsupported;
        Value v;
        if (auto e = Convert(kv.val, v); e != DecodeError::None) return e;
        // A repeated key keeps the last value, as a merge would.
        m[std::string(kv.key.via.str.ptr, kv.key.via.str.size)] = std::move(v);
      }
      out = Value(std::move(m));
      return DecodeError::None;
    }
    default: return DecodeError::Unsupported;
  }
}

}  // namespace

// Appends to out without clearing it, so several values can be written one after another.
void EncodeValue(const Value& v, Bytes& out) {
  VectorSink sink{out};
  msgpack::packer<VectorSink> pk(sink);
  Pack(pk, sink, v);
}

Bytes EncodeValue(const Value& v) {
  Bytes out;
  EncodeValue(v, out);
  return out;
}

Result<Value> DecodeValue(std::span<const uint8_t> data, const DecodeLimits& limits) {
  if (data.empty()) return Result<Value>::Fail(DecodeError::Empty);
  if (data.size() > limits.maxBytes) return Result<Value>::Fail(DecodeError::Oversized);
  // Element counts can never exceed the byte count; capping them stops a forged
  // length from allocating far more than the packet holds.
  const size_t n = data.size();
  // The order is array, map, string, bin, ext, depth. The zero makes any non-empty bin raise an
  // overflow, reported below as Unsupported.
  msgpack::unpack_limit lim(n, n, n, 0, n, limits.maxDepth);
  msgpack::object_handle handle;
  size_t offset = 0;
  try {
    // The handle owns the memory behind the parsed object, so it has to stay alive until Convert
    // has finished.
    handle = msgpack::unpack(reinterpret_cast<const char*>(data.data()), n, offset, nullptr, nullptr, lim);
  } catch (const msgpack::depth_size_overflow&) {
    return Result<Value>::Fail(DecodeError::TooDeep);
  } catch (const msgpack::bin_size_overflow&) {
    return Result<Value>::Fail(DecodeError::Unsupported);
  } catch (...) {
    return Result<Value>::Fail(DecodeError::Malformed);
  }
  // msgpack stops after one object: bytes 01 02 parse as 1 with offset 1, and the second byte
  // makes the buffer invalid.
  if (offset != n) return Result<Value>::Fail(DecodeError::TrailingBytes);
  Value v;
  if (auto e = Convert(handle.get(), v); e != DecodeError::None) return Result<Value>::Fail(e);
  return Result<Value>{std::move(v), DecodeError::None};
}

}  // namespace zv::wire
