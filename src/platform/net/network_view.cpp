/*
 * Passes a view's registration, calls and ownership requests on to the NetClient service, which is
 * looked up on each use; without one they do nothing. Control is worked out on demand from the
 * owner and the room's master.
 */
#include "platform/net/network_view.h"

#include "platform/core/app.h"
#include "platform/net/net_client.h"

namespace zv::net {

NetClient* NetworkView::net() const { return app().FindService<NetClient>(); }

void NetworkView::SetSceneViewID(int32_t id) {
  // An id outside 1 to 99 is ignored and leaves the view as it was.
  if (id <= 0 || id > wire::kMaxSceneViewId) return;
  viewId_ = id;
  owner_ = 0;
}

int32_t NetworkView::controllerActorNr() const {
  if (owner_ != 0) return owner_;
  NetClient* n = net();
  // Reading the current master each time means a change of master needs no update here.
  return n && n->room() ? n->room()->masterClientId : 0;
}

bool NetworkView::isMine() const {
  NetClient* n = net();
  if (!n || !n->InRoom()) return false;
  return controllerActorNr() == n->localActor();
}

void NetworkView::Awake() {
  if (NetClient* n = net()) n->Register(*this);
}

void NetworkView::OnDestroy() {
  if (NetClient* n = net()) n->Unregister(*this);
}

void NetworkView::SendRpc(const std::string& method, RpcTarget target, Array args) {
  if (NetClient* n = net()) n->SendRpc(*this, method, target, std::move(args));
}

void NetworkView::RequestOwnership() {
  if (NetClient* n = net()) n->RequestOwnership(*this, n->localActor());
}

void NetworkView::TransferOwnership(int32_t actor) {
  if (NetClient* n = net()) n->RequestOwnership(*this, actor);
}

}  // namespace zv::net
