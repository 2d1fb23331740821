#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/net/net_stream.h"
#include "platform/net/net_types.h"
#include "platform/net/rpc_registry.h"

namespace zv::net {

class NetClient;

// Makes an object networked: its view id addresses it on every client, its owner's
// client writes the observed components into the state stream, and remote calls
// reach the handlers of the components on its object.
class NetworkView : public Component {
 public:
  int32_t viewID() const { return viewId_; }
  // Scene objects carry a fixed id (1 .. kMaxSceneViewId), set before the scene starts.
  void SetSceneViewID(int32_t id);
  int32_t ownerActorNr() const { return owner_; }
  int32_t creatorActorNr() const { return creator_; }
  bool isRoomObject() const { return owner_ == 0; }
  // Whether this client controls the object: its owner, or the master for room objects.
  bool isMine() const;
  // The actor whose stream records count: the owner, or the master for room objects.
  int32_t controllerActorNr() const;
  const Array& instantiationData() const { return data_; }
  const std::string& templateName() const { return templateName_; }

  // Components written and read in the stream, in this order.
  void AddObserved(NetworkObserved* c) { observed_.push_back(c); }
  const std::vector<NetworkObserved*>& observed() const { return observed_; }

  template <class... A>
  void RPC(const std::string& method, RpcTarget target, const A&... args) {
    SendRpc(method, target, Array{ToWire(args)...});
  }
  void SendRpc(const std::string& method, RpcTarget target, Array args);

  // Takes the object over at once (this client stops reading its stream).
  void RequestOwnership();
  void TransferOwnership(int32_t actor);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  friend class NetClient;
  NetClient* net() const;

  int32_t viewId_ = 0;
  int32_t owner_ = 0;
  int32_t creator_ = 0;
  bool registered_ = false;
  std::string templateName_;
  Array data_;
  std::vector<NetworkObserved*> observed_;
};

}  // namespace zv::net
