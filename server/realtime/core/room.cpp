#include "realtime/core/room.h"

#include <algorithm>
#include <utility>

#include "platform/net/wire/message_codec.h"

namespace zv::realtime {

using namespace wire;

namespace {
// A write naming a null value removes the key.
void Merge(Map& into, const Map& changes) {
  for (auto& [k, v] : changes) {
    if (v.isNull()) {
      into.erase(k);
    } else {
      into[k] = v;
    }
  }
}
Map WithoutNulls(Map m) {
  std::erase_if(m, [](const auto& kv) { return kv.second.isNull(); });
  return m;
}
}  // namespace

Room::Room(std::string name, RoomOptions options, Outbox& out, Counters& counters, const RoomLimits& limits)
    : name_(std::move(name)), options_(std::move(options)), out_(out), counters_(counters), limits_(limits) {
  options_.customProperties = WithoutNulls(std::move(options_.customProperties));
}

bool Room::full() const {
  int32_t cap = options_.maxPlayers.value == 0 ? limits_.playerCap
                                                : std::min<int32_t>(options_.maxPlayers.value, limits_.playerCap);
  return playerCount() >= cap;
}

const Member* Room::FindMember(int32_t actor) const {
  for (auto& m : members_) {
    if (m.actor == actor) return &m;
  }
  return nullptr;
}
Member* Room::FindMemberMut(int32_t actor) { return const_cast<Member*>(FindMember(actor)); }

ObjectInfo* Room::FindObject(int32_t viewId) {
  for (auto& o : objects_) {
    if (o.viewId == viewId) return &o;
  }
  return nullptr;
}

int32_t Room::Controller(const ObjectInfo& obj) const { return obj.owner != 0 ? obj.owner : master_; }

bool Room::Refuse() {
  ++counters_.refused;
  return false;
}

RoomInfo Room::Info() const {
  RoomInfo info;
  info.name = name_;
  info.playerCount = playerCount();
  info.maxPlayers = options_.maxPlayers;
  info.isOpen = options_.isOpen;
  for (auto& key : options_.lobbyProperties) {
    auto it = options_.customProperties.find(key);
    if (it != options_.customProperties.end()) info.properties[key] = it->second;
  }
  return info;
}

bool Room::TakeListChanged() { return std::exchange(listChanged_, false); }

void Room::SendTo(const Member& m, Channel ch, const Bytes& bytes) {
  out_.Send(m.peer, ch, bytes);
  ++counters_.sent;
}

void Room::Broadcast(Channel ch, const Bytes& bytes, int32_t except) {
  scratch_.clear();
  for (auto& m : members_) {
    if (m.actor != except) scratch_.push_back(m.peer);
  }
  if (scratch_.empty()) return;
  out_.Multicast(scratch_, ch, bytes);
  counters_.sent += scratch_.size();
}

void Room::Broadcast(const Message& msg, int32_t except) {
  encodeBuf_.clear();
  EncodeMessage(msg, encodeBuf_);
  Broadcast(Channel::Reliable, encodeBuf_, except);
}

void Room::PickMaster() {
  int32_t lowest = 0;
  for (auto& m : members_) {
    if (lowest == 0 || m.actor < lowest) lowest = m.actor;
  }
  master_ = lowest;
}

int32_t Room::Join(PeerId peer, std::string userId, std::string nickName, Map properties, bool created,
                   double serverTime) {
  Member joiner{peer, nextActor_++, std::move(userId), std::move(nickName), WithoutNulls(std::move(properties))};
  int32_t actor = joiner.actor;
  members_.push_back(std::move(joiner));
  emptySince_.reset();
  listChanged_ = true;
  if (master_ == 0) PickMaster();

  const Member& me = members_.back();
  JoinedRoom j;
  j.name = name_;
  j.created = created;
  j.actor = actor;
  j.master = master_;
  j.maxPlayers = options_.maxPlayers;
  j.isOpen = options_.isOpen;
  j.isVisible = options_.isVisible;
  j.lobbyProperties = options_.lobbyProperties;
  j.properties = options_.customProperties;
  j.serverTime = serverTime;
  for (auto& m : members_) {
    bool showId = options_.publishUserId || m.actor == actor;
    j.players.push_back(PlayerInfo{m.actor, showId ? m.userId : std::string(), m.nickName, m.properties});
  }
  SendTo(me, Channel::Reliable, EncodeMessage(j));
  for (auto& e : cache_) SendTo(me, Channel::Reliable, e.encoded);
  for (auto& o : objects_) SendTo(me, Channel::Reliable, EncodeMessage(Spawned{o}));
  for (auto& c : buffered_) SendTo(me, Channel::Reliable, c.encoded);

  PlayerInfo info{actor, options_.publishUserId ? me.userId : std::string(), me.nickName, me.properties};
  Broadcast(PlayerJoined{std::move(info)}, actor);
  return actor;
}

void Room::Leave(int32_t actor, double now) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.actor == actor; });
  if (it == members_.end()) return;
  members_.erase(it);
  listChanged_ = true;
  Broadcast(PlayerLeft{actor});

  if (master_ == actor) {
    PickMaster();
    if (master_ != 0) Broadcast(MasterChanged{master_});
  }

  if (options_.cleanupCacheOnLeave) {
    std::erase_if(cache_, [&](const CachedEvent& e) { return e.sender == actor && !e.global; });
    std::vector<int32_t> gone;
    for (auto& o : objects_) {
      if (o.creator == actor && !o.roomObject) gone.push_back(o.viewId);
    }
    for (int32_t id : gone) {
      RemoveObject(id);
      Broadcast(Destroyed{id});
    }
    std::erase_if(buffered_, [&](const BufferedCall& c) { return c.sender == actor; });
  } else {
    // Objects stay; with their owner gone the master client controls them.
    for (auto& o : objects_) {
      if (o.owner == actor) {
        o.owner = 0;
        Broadcast(OwnerChanged{o.viewId, 0, actor});
      }
    }
  }
  if (members_.empty()) {
    emptySince_ = now;
    master_ = 0;
  }
}

bool Room::SetProperties(int32_t sender, wire::SetProperties msg) {
  Map* target = nullptr;
  if (msg.actor == 0) {
    target = &options_.customProperties;
  } else if (Member* m = FindMemberMut(msg.actor)) {
    target = &m->properties;
  } else {
    return Refuse();
  }
  Map merged = *target;
  Merge(merged, msg.properties);
  if (merged.size() > limits_.maxProperties) return Refuse();
  *target = std::move(merged);
  if (msg.actor == 0) {
    for (auto& [k, v] : msg.properties) {
      auto& keys = options_.lobbyProperties;
      if (std::find(keys.begin(), keys.end(), k) != keys.end()) listChanged_ = true;
    }
  }
  Broadcast(PropertiesChanged{msg.actor, sender, std::move(msg.properties)});
  return true;
}

bool Room::SetFlags(int32_t sender, const SetRoomFlags& msg) {
  options_.isOpen = msg.isOpen;
  options_.isVisible = msg.isVisible;
  listChanged_ = true;
  Broadcast(RoomFlags{msg.isOpen, msg.isVisible});
  return true;
}

bool Room::RaiseEvent(int32_t sender, wire::RaiseEvent msg) {
  auto receivers = static_cast<ReceiverGroup>(msg.receivers);
  auto caching = static_cast<EventCaching>(msg.caching);
  if (msg.receivers < 0 || msg.receivers > 2 || msg.caching < 0 || msg.caching > 2) return Refuse();
  if (caching != EventCaching::None && cache_.size() >= limits_.maxCachedEvents) return Refuse();

  Bytes encoded = EncodeMessage(Event{msg.code, sender, std::move(msg.content)});
  if (caching != EventCaching::None) {
    cache_.push_back(CachedEvent{sender, caching == EventCaching::AddToRoomCacheGlobal, encoded});
  }
  switch (receivers) {
    case ReceiverGroup::All: Broadcast(Channel::Reliable, encoded); break;
    case ReceiverGroup::Others: Broadcast(Channel::Reliable, encoded, sender); break;
    case ReceiverGroup::MasterClient:
      if (const Member* m = FindMember(master_)) SendTo(*m, Channel::Reliable, encoded);
      break;
  }
  return true;
}

bool Room::CallRpc(int32_t sender, Rpc msg, double serverTime) {
  if (msg.target < 0 || msg.target > 4) return Refuse();
  if (!IsSceneView(msg.viewId) && !FindObject(msg.viewId)) return Refuse();
  auto target = static_cast<RpcTarget>(msg.target);
  if (IsBuffered(target) && buffered_.size() >= limits_.maxBufferedCalls) return Refuse();

  Bytes encoded = EncodeMessage(RpcCall{msg.viewId, sender, std::move(msg.method), std::move(msg.args), serverTime});
  if (IsBuffered(target)) buffered_.push_back(BufferedCall{msg.viewId, sender, encoded});
  if (target == RpcTarget::MasterClient) {
    if (const Member* m = FindMember(master_)) SendTo(*m, Channel::Reliable, encoded);
  } else {
    // The sender runs its own copy at once for All; the others hear it from here.
    Broadcast(Channel::Reliable, encoded, sender);
  }
  return true;
}

bool Room::Instantiate(int32_t sender, ObjectInfo obj) {
  if (objects_.size() >= limits_.maxObjects) return Refuse();
  if (obj.viewId <= 0 || FindObject(obj.viewId)) return Refuse();
  if (obj.roomObject) {
    if (sender != master_) return Refuse();
    if (obj.viewId <= kMaxSceneViewId || obj.viewId >= kViewIdsPerActor) return Refuse();
  } else if (obj.viewId / kViewIdsPerActor != sender || obj.viewId % kViewIdsPerActor == 0) {
    return Refuse();
  }
  obj.owner = obj.roomObject ? 0 : sender;
  obj.creator = sender;
  objects_.push_back(obj);
  Broadcast(Spawned{std::move(obj)}, sender);
  return true;
}

void Room::RemoveObject(int32_t viewId) {
  std::erase_if(objects_, [&](const ObjectInfo& o) { return o.viewId == viewId; });
  std::erase_if(buffered_, [&](const BufferedCall& c) { return c.viewId == viewId; });
}

bool Room::Destroy(int32_t sender, int32_t viewId) {
  if (ObjectInfo* o = FindObject(viewId)) {
    if (sender != o->owner && sender != o->creator && sender != master_) return Refuse();
  } else if (!(IsSceneView(viewId) && sender == master_)) {
    return Refuse();
  }
  RemoveObject(viewId);
  Broadcast(Destroyed{viewId}, sender);
  return true;
}

bool Room::TransferOwnership(int32_t sender, int32_t viewId, int32_t newOwner) {
  ObjectInfo* o = FindObject(viewId);
  if (!o) return Refuse();
  if (newOwner != 0 && !FindMember(newOwner)) return Refuse();
  int32_t previous = o->owner;
  o->owner = newOwner;
  Broadcast(OwnerChanged{viewId, newOwner, previous});
  return true;
}

bool Room::RelayStream(int32_t sender, Stream msg, double serverTime) {
  auto& records = msg.records;
  size_t before = records.size();
  std::erase_if(records, [&](const StreamRecord& r) {
    if (IsSceneView(r.viewId)) return sender != master_;
    ObjectInfo* o = FindObject(r.viewId);
    return !o || Controller(*o) != sender;
  });
  counters_.staleStreams += before - records.size();
  if (records.empty()) return false;
  encodeBuf_.clear();
  EncodeMessage(StreamRelay{sender, serverTime, std::move(records)}, encodeBuf_);
  size_t recipients = members_.size() - 1;
  Broadcast(Channel::Stream, encodeBuf_, sender);
  counters_.streamsRelayed += recipients;
  return true;
}

}  // namespace zv::realtime
