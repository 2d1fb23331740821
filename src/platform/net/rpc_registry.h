#pragma once
// Remote calls by method name with exact parameter types. Handlers are registered per
// component class; a call runs the handler whose name and parameter types match
// exactly (an int never reaches a float parameter), so one name may carry several
// parameter lists.
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/net/net_types.h"
#include "platform/net/wire/value.h"

namespace zv::net {

template <class T>
struct WireTypeOf;
template <> struct WireTypeOf<int32_t> { static constexpr wire::Type value = wire::Type::Int; };
template <> struct WireTypeOf<float> { static constexpr wire::Type value = wire::Type::Float; };
template <> struct WireTypeOf<double> { static constexpr wire::Type value = wire::Type::Double; };
template <> struct WireTypeOf<bool> { static constexpr wire::Type value = wire::Type::Bool; };
template <> struct WireTypeOf<std::string> { static constexpr wire::Type value = wire::Type::String; };
template <> struct WireTypeOf<wire::Byte> { static constexpr wire::Type value = wire::Type::Byte; };
template <> struct WireTypeOf<wire::Vec3> { static constexpr wire::Type value = wire::Type::Vec3; };
template <> struct WireTypeOf<wire::Quat> { static constexpr wire::Type value = wire::Type::Quat; };
template <> struct WireTypeOf<wire::Array> { static constexpr wire::Type value = wire::Type::Array; };
template <> struct WireTypeOf<wire::Map> { static constexpr wire::Type value = wire::Type::Map; };

template <class T>
using RpcParam = std::remove_cvref_t<T>;

// "DashRPC(vector)" for logs.
std::string Signature(const std::string& method, const std::vector<wire::Type>& types);
std::vector<wire::Type> TypesOf(const wire::Array& args);

class RpcRegistry {
 public:
  // Whether a call from this sender, with these arguments, may run on this component;
  // empty accepts all. The arguments already have the handler's types.
  using Accept = std::function<bool(const Component&, const wire::Array&, const MessageInfo&)>;
  struct Handler {
    std::vector<wire::Type> params;
    std::function<void(Component&, const wire::Array&, const MessageInfo&)> invoke;
    Accept accept;
  };

  // void C::Method(Args...) or void C::Method(Args..., const MessageInfo&).
  template <class C, class... Args>
  void Register(const std::string& name, void (C::*method)(Args...), Accept accept = {}) {
    static_assert(std::is_base_of_v<Component, C>);
    Handler h;
    if constexpr (EndsWithInfo<Args...>::value) {
      h.params = ParamTypes<Args...>(std::make_index_sequence<sizeof...(Args) - 1>{});
      h.invoke = [method](Component& c, const wire::Array& a, const MessageInfo& info) {
        CallWithInfo<C, Args...>(static_cast<C&>(c), method, a, info, std::make_index_sequence<sizeof...(Args) - 1>{});
      };
    } else {
      h.params = {WireTypeOf<RpcParam<Args>>::value...};
      h.invoke = [method](Component& c, const wire::Array& a, const MessageInfo&) {
        Call<C, Args...>(static_cast<C&>(c), method, a, std::index_sequence_for<Args...>{});
      };
    }
    h.accept = std::move(accept);
    Add(std::type_index(typeid(C)), name, std::move(h));
  }

  // The handler of class `type` for `name` whose parameters are exactly `types`.
  const Handler* Find(std::type_index type, const std::string& name, const std::vector<wire::Type>& types) const;
  bool HasName(std::type_index type, const std::string& name) const;
  // Every registered name with each of its parameter lists, over all classes.
  std::vector<std::pair<std::string, std::vector<wire::Type>>> Registered() const;

 private:
  // Whether the last parameter is the MessageInfo (false for no parameters at all).
  template <class... T>
  struct EndsWithInfo : std::false_type {};
  template <class T0, class... T>
  struct EndsWithInfo<T0, T...>
      : std::is_same<RpcParam<std::tuple_element_t<sizeof...(T), std::tuple<T0, T...>>>, MessageInfo> {};

  template <class... Args, size_t... I>
  static std::vector<wire::Type> ParamTypes(std::index_sequence<I...>) {
    return {WireTypeOf<RpcParam<std::tuple_element_t<I, std::tuple<Args...>>>>::value...};
  }
  template <class T>
  static const T& Arg(const wire::Array& a, size_t i) {
    return *a[i].get<T>();
  }
  template <class C, class... Args, size_t... I>
  static void Call(C& c, void (C::*m)(Args...), const wire::Array& a, std::index_sequence<I...>) {
    (c.*m)(Arg<RpcParam<Args>>(a, I)...);
  }
  template <class C, class... Args, size_t... I>
  static void CallWithInfo(C& c, void (C::*m)(Args...), const wire::Array& a, const MessageInfo& info,
                           std::index_sequence<I...>) {
    (c.*m)(Arg<RpcParam<std::tuple_element_t<I, std::tuple<Args...>>>>(a, I)..., info);
  }

  void Add(std::type_index type, const std::string& name, Handler h);

  std::unordered_map<std::type_index, std::unordered_map<std::string, std::vector<Handler>>> handlers_;
};

// Turns call arguments into wire values, each keeping its own type.
inline Value ToWire(int32_t v) { return Value(v); }
inline Value ToWire(float v) { return Value(v); }
inline Value ToWire(double v) { return Value(v); }
inline Value ToWire(bool v) { return Value(v); }
inline Value ToWire(const std::string& v) { return Value(v); }
inline Value ToWire(const char* v) { return Value(v); }
inline Value ToWire(wire::Byte v) { return Value(v); }
inline Value ToWire(const wire::Vec3& v) { return Value(v); }
inline Value ToWire(const wire::Quat& v) { return Value(v); }
inline Value ToWire(const wire::Array& v) { return Value(v); }
inline Value ToWire(const wire::Map& v) { return Value(v); }
inline Value ToWire(const Value& v) { return v; }

}  // namespace zv::net
