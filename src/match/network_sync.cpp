#include "match/network_sync.h"

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "match/field/match_rules.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/rigidbody.h"

namespace zv::game {

void NetworkPoseSync::Awake() {
  view_.Reset(GetComponent<net::NetworkView>());
  if (net::NetworkView* v = view_.get()) v->AddObserved(this);
}

// An object without a network view counts as controlled here, so it is never pulled towards a
// target.
bool NetworkPoseSync::controlled() const {
  const net::NetworkView* v = view_.get();
  return !v || v->isMine();
}

void NetworkPoseSync::Update() {
  // Without this return the local object would be dragged to correctPos, which is the origin until
  // something sets it.
  if (controlled()) return;
  const float t = SmoothingFactor(app().time().deltaTime());
  transform().SetPosition(Lerp(transform().position(), correctPos, t));
  transform().SetRotation(Slerp(transform().rotation(), correctRot, t));
}

void NetworkPoseSync::WritePoseAndMotion(net::NetStream& s) {
  Rigidbody* b = body();
  s.SendNext(transform().position());
  s.SendNext(transform().rotation());
  // Zeros stand in for a missing body, so the stream still holds four values and the reader stays
  // in step.
  s.SendNext(b ? b->velocity() : vec3::zero);
  s.SendNext(b ? b->angularVelocity() : vec3::zero);
}

void NetworkPoseSync::ReadPoseAndMotion(net::NetStream& s) {
  Vec3 pos = correctPos, v{0.f}, w{0.f};
  Quat rot = correctRot;
  s.Receive(pos);
  s.Receive(rot);
  const bool hasV = s.Receive(v);
  const bool hasW = s.Receive(w);
  // A record with a NaN in it would carry the copy off for good: drop it whole.
  if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(v) || !IsFinite(w)) return;
  correctPos = pos;
  correctRot = rot;
  if (Rigidbody* b = body()) {
    if (hasV) b->SetVelocity(v);
    if (hasW) b->SetAngularVelocity(w);
  }
}

void NetworkPlayer::OnSerializeView(net::NetStream& stream, const net::MessageInfo&) {
  if (stream.isWriting()) {
    WritePoseAndMotion(stream);
  } else {
    ReadPoseAndMotion(stream);
  }
}

Rigidbody* NetworkPlayer::body() const {
  PlayerController* pc = playerController.get();
  return pc ? pc->rigidbody.get() : nullptr;
}

void NetworkAI::OnSerializeView(net::NetStream& stream, const net::MessageInfo&) {
  if (stream.isWriting()) {
    WritePoseAndMotion(stream);
  } else {
    ReadPoseAndMotion(stream);
  }
}

Rigidbody* NetworkAI::body() const {
  AIController* ai = aiController.get();
  return ai ? ai->rigidbody.get() : nullptr;
}

void NetworkBall::OnSerializeView(net::NetStream& stream, const net::MessageInfo&) {
  if (stream.isWriting()) {
    // Keeps the target level with the pose being sent, so a copy that loses control starts its
    // glide from there and not from an old target.
    correctPos = transform().position();
    correctRot = transform().rotation();
    WritePoseAndMotion(stream);
  } else if (!controlled()) {
    // A client that controls the ball ignores incoming state, which would otherwise overwrite the
    // motion it is simulating.
    ReadPoseAndMotion(stream);
  }
}

Rigidbody* NetworkBall::body() const { return rigidbody.get(); }

// Until rigidbody is set, body() is null and the writer sends the transform's pose with zero
// motion.
void NetworkProjectile::InitPlayerController() { rigidbody.Reset(GetComponent<Rigidbody>()); }

void NetworkProjectile::OnSerializeView(net::NetStream& stream, const net::MessageInfo&) {
  Rigidbody* b = body();
  if (stream.isWriting()) {
    stream.SendNext(transform().position());
    stream.SendNext(transform().rotation());
    stream.SendNext(b ? b->position() : transform().position());
    stream.SendNext(b ? b->rotation() : transform().rotation());
    stream.SendNext(b ? b->velocity() : vec3::zero);
    stream.SendNext(b ? b->angularVelocity() : vec3::zero);
    return;
  }
  Vec3 pos = correctPos, bodyPos{0.f}, v{0.f}, w{0.f};
  Quat rot = correctRot, bodyRot{1.f, 0.f, 0.f, 0.f};
  stream.Receive(pos);
  stream.Receive(rot);
  const bool hasPos = stream.Receive(bodyPos);
  const bool hasRot = stream.Receive(bodyRot);
  const bool hasV = stream.Receive(v);
  const bool hasW = stream.Receive(w);
  if (!IsFinite(pos) || !IsFinite(rot) || !IsFinite(bodyPos) || !IsFinite(bodyRot) || !IsFinite(v) || !IsFinite(w)) {
    return;
  }
  correctPos = pos;
  correctRot = rot;
  if (!b) return;
  if (hasPos) b->MovePosition(bodyPos);
  if (hasRot) b->MoveRotation(bodyRot);
  if (hasV) b->SetVelocity(v);
  if (hasW) b->SetAngularVelocity(w);
}

Rigidbody* NetworkProjectile::body() const { return rigidbody.get(); }

}  // namespace zv::game
