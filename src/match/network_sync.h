#pragma once
// State streams of the moving objects: the controlling client writes pose and motion,
// the others apply the motion at once and glide the pose towards what they received.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/net/net_stream.h"

namespace zv {
class Rigidbody;
namespace net {
class NetworkView;
}
}  // namespace zv

namespace zv::game {

class PlayerController;
class AIController;

// Target pose and the glide of remote copies, shared by the four streams.
class NetworkPoseSync : public Component, public net::NetworkObserved {
 public:
  // Share of the remaining gap closed per second of frame time (factor dt x 5 per frame).
  static constexpr float kSmoothing = 5.f;
  Vec3 correctPos{0.f};
  Quat correctRot{1.f, 0.f, 0.f, 0.f};

 protected:
  void Awake() override;
  void Update() override;
  virtual Rigidbody* body() const = 0;
  bool controlled() const;
  void WritePoseAndMotion(net::NetStream& s);
  void ReadPoseAndMotion(net::NetStream& s);
  Ref<net::NetworkView> view_;
};

class NetworkPlayer : public NetworkPoseSync {
 public:
  Ref<PlayerController> playerController;
  void OnSerializeView(net::NetStream& stream, const net::MessageInfo& info) override;

 protected:
  Rigidbody* body() const override;
};

class NetworkAI : public NetworkPoseSync {
 public:
  Ref<AIController> aiController;
  void OnSerializeView(net::NetStream& stream, const net::MessageInfo& info) override;

 protected:
  Rigidbody* body() const override;
};

class NetworkBall : public NetworkPoseSync {
 public:
  Ref<Rigidbody> rigidbody;
  void OnSerializeView(net::NetStream& stream, const net::MessageInfo& info) override;

 protected:
  Rigidbody* body() const override;
};

class NetworkProjectile : public NetworkPoseSync {
 public:
  Ref<Rigidbody> rigidbody;
  void InitPlayerController();
  void OnSerializeView(net::NetStream& stream, const net::MessageInfo& info) override;

 protected:
  Rigidbody* body() const override;
};

}  // namespace zv::game
