/*
 * Keeps handlers by component class, then by method name, then in a list with one entry per
 * parameter list. The header's Register fills this table through Add. A caller matches the
 * argument types with Find before running invoke, which dereferences each argument as the
 * registered type without checking it again.
 */
#include "platform/net/rpc_registry.h"

namespace zv::net {

std::string Signature(const std::string& method, const std::vector<wire::Type>& types) {
  std::string s = method + "(";
  for (size_t i = 0; i < types.size(); ++i) {
    if (i) s += ", ";
    s += wire::TypeName(types[i]);
  }
  return s + ")";
}

std::vector<wire::Type> TypesOf(const wire::Array& args) {
  std::vector<wire::Type> out;
  out.reserve(args.size());
  for (auto& a : args) out.push_back(a.type());
  return out;
}

void RpcRegistry::Add(std::type_index type, const std::string& name, Handler h) {
  auto& list = handlers_[type][name];
  for (auto& existing : list) {
    if (existing.params == h.params) {
      existing = std::move(h);  // registering again replaces
      return;
    }
  }
  // Growing the list can move its handlers, so a pointer from Find must not be kept across a later
  // registration.
  list.push_back(std::move(h));
}

const RpcRegistry::Handler* RpcRegistry::Find(std::type_index type, const std::string& name,
                                              const std::vector<wire::Type>& types) const {
  // The class must match exactly: a handler registered for a base class is not found under a
  // derived type.
  auto t = handlers_.find(type);
  if (t == handlers_.end()) return nullptr;
  auto n = t->second.find(name);
  if (n == t->second.end()) return nullptr;
  for (auto& h : n->second) {
    if (h.params == types) return &h;
  }
  return nullptr;
}

// Ignores parameter types, so after a failed Find it tells wrong arguments from an unknown method.
bool RpcRegistry::HasName(std::type_index type, const std::string& name) const {
  auto t = handlers_.find(type);
  return t != handlers_.end() && t->second.count(name);
}

std::vector<std::pair<std::string, std::vector<wire::Type>>> RpcRegistry::Registered() const {
  std::vector<std::pair<std::string, std::vector<wire::Type>>> out;
  for (auto& [type, names] : handlers_) {
    for (auto& [name, list] : names) {
      for (auto& h : list) out.emplace_back(name, h.params);
    }
  }
  return out;
}

}  // namespace zv::net
