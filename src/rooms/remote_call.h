#pragma once
// Remote calls and events through the room vocabulary only. A handler is registered
// under its catalogue entry and must take exactly the entry's parameters; a call is sent
// with exactly those argument types and the entry's delivery. Both are checked when the
// code compiles, so a call cannot go out under a misspelt name or with an int where the
// handler takes a float. Receivers drop calls and events from a sender the entry does
// not allow.
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/net/network_view.h"
#include "platform/net/rpc_registry.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {

// Whether `sender` may send a call of this rule to the object of `component`.
bool MaySendCall(vocab::Sender rule, const Component& component, const net::MessageInfo& info);
// Whether `sender` may raise an event with this code.
bool MayRaiseEvent(uint8_t code, int sender);

namespace detail {
template <class T>
using Bare = std::remove_cvref_t<T>;

template <class... Args>
struct HandlerParams {
  using type = std::tuple<Bare<Args>...>;
};
// A trailing MessageInfo is the dispatcher's, not the caller's.
template <class... Args>
struct WithoutInfo;
template <>
struct WithoutInfo<> {
  using type = std::tuple<>;
};
template <class A0, class... Rest>
struct WithoutInfo<A0, Rest...> {
  using Tail = typename WithoutInfo<Rest...>::type;
  using type = std::conditional_t<sizeof...(Rest) == 0 && std::is_same_v<Bare<A0>, net::MessageInfo>, std::tuple<>,
                                  decltype(std::tuple_cat(std::declval<std::tuple<Bare<A0>>>(), std::declval<Tail>()))>;
};

// A text argument may be a literal; everything else must be the parameter's own type.
template <class P, class A>
constexpr bool kArgFits = std::is_same_v<P, Bare<A>> ||
                          (std::is_same_v<P, std::string> && std::is_convertible_v<const Bare<A>&, std::string> &&
                           !std::is_arithmetic_v<Bare<A>>);
template <class ParamTuple, class... A>
struct ArgsFit : std::false_type {};
template <class... P, class... A>
  requires(sizeof...(P) == sizeof...(A))
struct ArgsFit<std::tuple<P...>, A...> : std::bool_constant<(kArgFits<P, A> && ...)> {};

template <class P, class A>
decltype(auto) AsParam(A&& a) {
  if constexpr (std::is_same_v<P, std::string> && !std::is_same_v<Bare<A>, std::string>) {
    return std::string(a);
  } else {
    return std::forward<A>(a);
  }
}
}  // namespace detail

namespace detail {
template <class C, class... P, class Bounds, size_t... I>
bool WithinBounds(const Bounds& bounds, const C& c, const wire::Array& a, const net::MessageInfo& info,
                  std::index_sequence<I...>) {
  return bounds(c, info, *a[I].template get<P>()...);
}
struct NoBounds {
  bool operator()(const auto&, const net::MessageInfo&, const auto&...) const { return true; }
};
}  // namespace detail

// `bounds`(const C&, const MessageInfo&, const P&...) says whether the values of a call
// from an allowed sender may take effect; a call outside them is refused and counted.
template <class... P, class C, class... Args, class Bounds = detail::NoBounds>
void RegisterCall(net::RpcRegistry& rpcs, const vocab::Call<P...>& call, void (C::*method)(Args...),
                  Bounds bounds = {}) {
  static_assert(std::is_same_v<typename detail::WithoutInfo<Args...>::type, std::tuple<P...>>,
                "the handler's parameters differ from the call's catalogue entry");
  const vocab::Sender rule = call.sender;
  rpcs.Register(call.name, method,
                [rule, bounds](const Component& c, const wire::Array& a, const net::MessageInfo& info) {
                  return MaySendCall(rule, c, info) &&
                         detail::WithinBounds<C, P...>(bounds, static_cast<const C&>(c), a, info,
                                                       std::index_sequence_for<P...>{});
                });
}

// The same for a handler that class C inherits: dispatch goes by the component's own
// class, so the handler is filed under C.
template <class C, class... P, class B, class... Args, class Bounds = detail::NoBounds>
void RegisterCallAs(net::RpcRegistry& rpcs, const vocab::Call<P...>& call, void (B::*method)(Args...),
                    Bounds bounds = {}) {
  static_assert(std::is_base_of_v<B, C>);
  RegisterCall(rpcs, call, static_cast<void (C::*)(Args...)>(method), std::move(bounds));
}

template <class... P, class... A>
void SendCall(net::NetworkView& view, const vocab::Call<P...>& call, A&&... args) {
  static_assert(detail::ArgsFit<std::tuple<P...>, A...>::value,
                "the arguments differ from the call's catalogue entry");
  view.SendRpc(call.name, call.delivery, wire::Array{net::ToWire(detail::AsParam<P>(std::forward<A>(args)))...});
}

}  // namespace zv::game
