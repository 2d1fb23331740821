#include "platform/net/wire/value.h"

#include <cmath>
#include <sstream>

namespace zv::wire {

const char* TypeName(Type t) {
  switch (t) {
    case Type::Null: return "null";
    case Type::Int: return "int";
    case Type::Float: return "float";
    case Type::Double: return "double";
    case Type::Bool: return "bool";
    case Type::String: return "string";
    case Type::Byte: return "byte";
    case Type::Vec3: return "vector";
    case Type::Quat: return "rotation";
    case Type::Array: return "array";
    case Type::Map: return "map";
  }
  return "?";
}

// The variant compares the active type before the content, so int 1 and float 1 are unequal.
bool Value::operator==(const Value& o) const { return v_ == o.v_; }

namespace {
// An array holding int 1 and string a comes out as array [int 1, string "a"].
void Write(std::ostringstream& out, const Value& v) {
  out << TypeName(v.type());
  switch (v.type()) {
    case Type::Null: break;
    case Type::Int: out << ' ' << *v.get<int32_t>(); break;
    case Type::Float: out << ' ' << *v.get<float>(); break;
    case Type::Double: out << ' ' << *v.get<double>(); break;
    case Type::Bool: out << ' ' << (*v.get<bool>() ? "true" : "false"); break;
    case Type::String: out << " \"" << *v.get<std::string>() << '"'; break;
    // Widened to int because a uint8_t streams as a character: 65 would print as A.
    case Type::Byte: out << ' ' << int(v.get<Byte>()->value); break;
    case Type::Vec3: {
      auto& p = *v.get<Vec3>();
      out << " (" << p.x << ", " << p.y << ", " << p.z << ')';
      break;
    }
    case Type::Quat: {
      auto& q = *v.get<Quat>();
      out << " (" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
      break;
    }
    case Type::Array: {
      out << " [";
      bool first = true;
      for (auto& e : *v.get<Array>()) {
        if (!first) out << ", ";
        first = false;
        Write(out, e);
      }
      out << ']';
      break;
    }
    case Type::Map: {
      out << " {";
      bool first = true;
      for (auto& [k, e] : *v.get<Map>()) {
        if (!first) out << ", ";
        first = false;
        out << '"' << k << "\": ";
        Write(out, e);
      }
      out << '}';
      break;
    }
  }
}
}  // namespace

bool IsFinite(const Value& v) {
  auto finite = [](auto... f) { return (std::isfinite(f) && ...); };
  switch (v.type()) {
    case Type::Float: return finite(*v.get<float>());
    case Type::Double: return finite(*v.get<double>());
    case Type::Vec3: {
      const Vec3& p = *v.get<Vec3>();
      return finite(p.x, p.y, p.z);
    }
    case Type::Quat: {
      const Quat& q = *v.get<Quat>();
      return finite(q.w, q.x, q.y, q.z);
    }
    case Type::Array:
      for (const Value& e : *v.get<Array>()) {
        if (!IsFinite(e)) return false;
      }
      return true;
    case Type::Map:
      for (const auto& [key, e] : *v.get<Map>()) {
        if (!IsFinite(e)) return false;
      }
      return true;
    default: return true;
  }
}

std::string Describe(const Value& v) {
  std::ostringstream out;
  Write(out, v);
  return out.str();
}

}  // namespace zv::wire
