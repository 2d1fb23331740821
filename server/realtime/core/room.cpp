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
bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}
bool AllKeysIn(const Map& m, const std::vector<std::string>& keys) {
  return !m.empty() && std::all_of(m.begin(), m.end(), [&](const auto& kv) { return Contains(keys, kv.first); });
}
SharedBytes Share(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }
}  // namespace

Room::Room(std::string name, RoomOptions options, Outbox& out, Counters& counters, const RoomLimits& limits,
           const RoomRules& rules, Ledger& ledger, uint64_t serial, uint32_t creatorOrigin)
    : name_(std::move(name)),
      options_(std::move(options)),
      out_(out),
      counters_(counters),
      limits_(limits),
      rules_(rules),
      ledger_(ledger),
      serial_(serial),
      creatorOrigin_(creatorOrigin) {
  options_.customProperties = WithoutNulls(std::move(options_.customProperties));
}

Room::~Room() {
  for (auto& e : cache_) ledger_.Release(e.origin, e.encoded->size());
  for (auto& c : buffered_) ledger_.Release(c.origin, c.encoded->size());
  for (auto& o : objects_) ledger_.Release(o.origin, o.bytes);
}

bool Room::Unlocks(const std::string& password) const {
  // Same time whatever the guess shares with the password.
  if (password.size() != password_.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < password.size(); ++i) diff |= static_cast<unsigned char>(password[i] ^ password_[i]);
  return diff == 0;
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

Room::Object* Room::FindObject(int32_t viewId) {
  auto it = objectIndex_.find(viewId);
  return it == objectIndex_.end() ? nullptr : &*it->second;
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

void Room::Hold(Member& m, const Bytes& bytes) {
  m.held.push_back(Share(bytes));
  m.heldLiveBytes += bytes.size();
  if (m.heldLiveBytes > limits_.maxHeldBytes) stopped_.push_back(m.peer);
}

void Room::SendTo(Member& m, Channel ch, const Bytes& bytes) {
  if (!m.held.empty()) {
    if (ch == Channel::Reliable) Hold(m, bytes);
    return;
  }
  if (!out_.Send(m.peer, ch, bytes)) {
    ++counters_.sendFailures;
    stopped_.push_back(m.peer);
    return;
  }
  ++counters_.sent;
}

void Room::Broadcast(Channel ch, const Bytes& bytes, int32_t except) {
  scratch_.clear();
  for (auto& m : members_) {
    if (m.actor == except) continue;
    if (!m.held.empty()) {
      if (ch == Channel::Reliable) Hold(m, bytes);  // a replaying joiner hears it after the replay
      continue;
    }
    scratch_.push_back(m.peer);
  }
  if (scratch_.empty()) return;
  if (!out_.Multicast(scratch_, ch, bytes)) {
    counters_.sendFailures += scratch_.size();
    stopped_.insert(stopped_.end(), scratch_.begin(), scratch_.end());
    return;
  }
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

int32_t Room::Join(PeerId peer, uint32_t origin, std::string userId, std::string nickName, Map properties,
                   bool created, double serverTime) {
  const int32_t actor = nextActor_;
  Member joiner{peer, actor, origin, std::move(userId), std::move(nickName), WithoutNulls(std::move(properties)), {}, 0};
  JoinedRoom j;
  j.name = name_;
  j.created = created;
  j.actor = actor;
  j.master = master_ == 0 ? actor : master_;
  j.maxPlayers = options_.maxPlayers;
  j.isOpen = options_.isOpen;
  j.isVisible = options_.isVisible;
  j.lobbyProperties = options_.lobbyProperties;
  j.properties = options_.customProperties;
  j.serverTime = serverTime;
  for (auto& m : members_) {
    j.players.push_back(PlayerInfo{m.actor, options_.publishUserId ? m.userId : std::string(), m.nickName, m.properties});
  }
  j.players.push_back(PlayerInfo{actor, joiner.userId, joiner.nickName, joiner.properties});
  Bytes joined = EncodeMessage(j);
  // What cannot travel in one message is refused before anyone hears of the joiner.
  if (joined.size() > limits_.maxMessageBytes) return 0;
  if (!out_.Send(peer, Channel::Reliable, joined)) {
    ++counters_.sendFailures;
    return 0;
  }
  ++counters_.sent;

  ++nextActor_;
  members_.push_back(std::move(joiner));
  emptySince_.reset();
  listChanged_ = true;
  if (master_ == 0) PickMaster();
  Member& me = members_.back();

  // The replay references the stored encodings; it leaves as the joiner reads.
  for (auto& e : cache_) me.held.push_back(e.encoded);
  for (auto& o : objects_) {
    if (!o.spawned) o.spawned = Share(EncodeMessage(Spawned{o.info}));
    me.held.push_back(o.spawned);
  }
  for (auto& c : buffered_) me.held.push_back(c.encoded);
  if (!me.held.empty()) ++replaying_;
  PumpReplay(me);

  PlayerInfo info{actor, options_.publishUserId ? me.userId : std::string(), me.nickName, me.properties};
  Broadcast(PlayerJoined{std::move(info)}, actor);
  return actor;
}

void Room::PumpReplay(Member& m) {
  if (m.held.empty()) return;
  while (!m.held.empty() && out_.Backlog(m.peer) < limits_.replayWindowBytes) {
    if (!out_.Send(m.peer, Channel::Reliable, *m.held.front())) {
      ++counters_.sendFailures;
      stopped_.push_back(m.peer);
      return;
    }
    ++counters_.sent;
    m.held.pop_front();
  }
  if (m.held.empty()) {
    m.heldLiveBytes = 0;
    --replaying_;
  }
}

std::vector<PeerId> Room::PumpReplays() {
  if (replaying_ > 0) {
    for (auto& m : members_) PumpReplay(m);
  }
  std::vector<PeerId> stopped;
  stopped.swap(stopped_);
  std::sort(stopped.begin(), stopped.end());
  stopped.erase(std::unique(stopped.begin(), stopped.end()), stopped.end());
  return stopped;
}

void Room::Leave(int32_t actor, double now) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.actor == actor; });
  if (it == members_.end()) return;
  if (!it->held.empty()) --replaying_;
  members_.erase(it);
  listChanged_ = true;
  FinishMatch(members_.empty());
  Broadcast(PlayerLeft{actor});

  if (master_ == actor) {
    PickMaster();
    if (master_ != 0) Broadcast(MasterChanged{master_});
  }

  if (options_.cleanupCacheOnLeave) {
    std::erase_if(cache_, [&](const CachedEvent& e) {
      if (e.sender != actor || e.global) return false;
      ledger_.Release(e.origin, e.encoded->size());
      --cachePerSender_[e.sender];
      return true;
    });
    std::vector<int32_t> gone;
    for (auto& o : objects_) {
      if (o.info.creator == actor && !o.info.roomObject) gone.push_back(o.info.viewId);
    }
    for (int32_t id : gone) {
      RemoveObject(id);
      Broadcast(Destroyed{id});
    }
    for (auto b = buffered_.begin(); b != buffered_.end();) {
      if (b->sender == actor) {
        ledger_.Release(b->origin, b->encoded->size());
        --bufferedPerSender_[b->sender];
        b = buffered_.erase(b);
      } else {
        ++b;
      }
    }
  } else {
    // Objects stay; with their owner gone the master client controls them.
    for (auto& o : objects_) {
      if (o.info.owner == actor) {
        o.info.owner = 0;
        o.spawned.reset();
        Broadcast(OwnerChanged{o.info.viewId, 0, actor});
      }
    }
  }
  if (members_.empty()) {
    emptySince_ = now;
    master_ = 0;
  }
}

bool Room::MayWriteProperties(int32_t sender, const wire::SetProperties& msg) const {
  if (msg.actor == 0) return sender == master_ || AllKeysIn(msg.properties, rules_.memberRoomKeys);
  if (msg.actor == sender) return true;
  return sender == master_ && AllKeysIn(msg.properties, rules_.masterPlayerKeys);
}

bool Room::SetProperties(int32_t sender, wire::SetProperties msg) {
  Member* self = FindMemberMut(sender);
  auto fail = [&](ErrorCode code, const char* why) {
    if (self) SendTo(*self, Channel::Reliable, EncodeMessage(OpFailed{int32_t(MsgType::SetProperties), int32_t(code), why}));
    return Refuse();
  };
  Map* target = nullptr;
  if (msg.actor == 0) {
    target = &options_.customProperties;
  } else if (Member* m = FindMemberMut(msg.actor)) {
    target = &m->properties;
  } else {
    return fail(ErrorCode::InvalidOperation, "no such player");
  }
  if (!MayWriteProperties(sender, msg)) return fail(ErrorCode::NotAllowed, "not allowed to write these properties");
  Map merged = *target;
  Merge(merged, msg.properties);
  if (merged.size() > limits_.maxProperties || EncodeValue(Value(merged)).size() > limits_.maxPropertyBytes) {
    return fail(ErrorCode::TooLarge, "property set too large");
  }
  *target = std::move(merged);
  if (msg.actor == 0) {
    for (auto& [k, v] : msg.properties) {
      if (Contains(options_.lobbyProperties, k)) listChanged_ = true;
      if (k == rules_.startKey && !recorder_.running() && rules_.matchRecords) {
        recorder_.Begin(members_, rules_.matchKeyPrefix + std::to_string(serial_) + "-" + std::to_string(++matches_));
      }
      const int32_t* score = v.get<int32_t>();
      if (score && sender == master_ && (k == rules_.redScoreKey || k == rules_.blueScoreKey)) {
        recorder_.TeamScore(k == rules_.redScoreKey ? MatchRecorder::kRed : MatchRecorder::kBlue, *score);
      }
    }
  }
  Broadcast(PropertiesChanged{msg.actor, sender, std::move(msg.properties)});
  return true;
}

bool Room::SetFlags(int32_t sender, const SetRoomFlags& msg) {
  if (sender != master_) {
    if (Member* self = FindMemberMut(sender)) {
      SendTo(*self, Channel::Reliable,
             EncodeMessage(OpFailed{int32_t(MsgType::SetRoomFlags), int32_t(ErrorCode::NotAllowed), "master only"}));
    }
    return Refuse();
  }
  options_.isOpen = msg.isOpen;
  options_.isVisible = msg.isVisible;
  listChanged_ = true;
  Broadcast(RoomFlags{msg.isOpen, msg.isVisible});
  return true;
}

template <class Q>
bool Room::MakeRoom(Q& queue, std::unordered_map<int32_t, size_t>& perSender, int32_t sender, size_t roomCap,
                    size_t senderCap) {
  if (perSender[sender] >= senderCap) return false;
  if (queue.size() < roomCap) return true;
  // Full: the largest holder (a leaver's share stays) gives up its oldest entry.
  int32_t largest = 0;
  size_t most = 0;
  for (auto& [actor, n] : perSender) {
    if (n > most) largest = actor, most = n;
  }
  if (largest == sender || most == 0) return false;
  auto it = std::find_if(queue.begin(), queue.end(), [&](const auto& e) { return e.sender == largest; });
  if (it == queue.end()) return false;
  ledger_.Release(it->origin, it->encoded->size());
  --perSender[largest];
  queue.erase(it);
  return true;
}

bool Room::RaiseEvent(int32_t sender, wire::RaiseEvent msg) {
  auto receivers = static_cast<ReceiverGroup>(msg.receivers);
  auto caching = static_cast<EventCaching>(msg.caching);
  if (msg.receivers < 0 || msg.receivers > 2 || msg.caching < 0 || msg.caching > 2) return Refuse();
  const Member* from = FindMember(sender);
  if (!from) return Refuse();
  if (msg.code.value == rules_.matchReportEvent) {
    // For the server alone: no other client learns what one reported.
    const Array* content = msg.content.get<Array>();
    if (!content || !recorder_.Report(sender, sender == master_, *content)) return Refuse();
    FinishMatch(false);
    return true;
  }
  uint32_t origin = from->origin;
  if (caching != EventCaching::None &&
      !MakeRoom(cache_, cachePerSender_, sender, limits_.maxCachedEvents, limits_.maxCachedEventsPerSender)) {
    return Refuse();
  }
  SharedBytes encoded = Share(EncodeMessage(Event{msg.code, sender, std::move(msg.content)}));
  if (caching != EventCaching::None) {
    if (!ledger_.Charge(origin, encoded->size())) return Refuse();
    CachedEvent e;
    e.sender = sender;
    e.origin = origin;
    e.encoded = encoded;
    e.global = caching == EventCaching::AddToRoomCacheGlobal;
    cache_.push_back(std::move(e));
    ++cachePerSender_[sender];
  }
  switch (receivers) {
    case ReceiverGroup::All: Broadcast(Channel::Reliable, *encoded); break;
    case ReceiverGroup::Others: Broadcast(Channel::Reliable, *encoded, sender); break;
    case ReceiverGroup::MasterClient:
      if (Member* m = FindMemberMut(master_)) SendTo(*m, Channel::Reliable, *encoded);
      break;
  }
  return true;
}

bool Room::CallRpc(int32_t sender, Rpc msg, double serverTime) {
  if (msg.target < 0 || msg.target > 4) return Refuse();
  const Member* from = FindMember(sender);
  if (!from) return Refuse();
  uint32_t origin = from->origin;
  Object* obj = FindObject(msg.viewId);
  if (!IsSceneView(msg.viewId) && !obj) return Refuse();
  auto target = static_cast<RpcTarget>(msg.target);
  bool buffered = IsBuffered(target);
  if (buffered &&
      !MakeRoom(buffered_, bufferedPerSender_, sender, limits_.maxBufferedCalls, limits_.maxBufferedCallsPerSender)) {
    return Refuse();
  }
  int32_t viewId = msg.viewId;
  if (sender == master_ && msg.method == rules_.goalCall && !msg.args.empty()) {
    const int32_t* scorerView = msg.args[0].get<int32_t>();
    const Object* scorer = scorerView ? FindObject(*scorerView) : nullptr;
    recorder_.Goal(scorer && !scorer->info.roomObject ? scorer->info.owner : 0);
  }
  SharedBytes encoded =
      Share(EncodeMessage(RpcCall{msg.viewId, sender, std::move(msg.method), std::move(msg.args), serverTime}));
  if (buffered) {
    if (!ledger_.Charge(origin, encoded->size())) return Refuse();
    BufferedCall c;
    c.sender = sender;
    c.origin = origin;
    c.encoded = encoded;
    c.viewId = viewId;
    buffered_.push_back(std::move(c));
    ++bufferedPerSender_[sender];
  }
  if (target == RpcTarget::MasterClient) {
    if (Member* m = FindMemberMut(master_)) SendTo(*m, Channel::Reliable, *encoded);
  } else if (obj && obj->takeable && (target == RpcTarget::All || target == RpcTarget::AllBuffered)) {
    // Calls on a shared object run everywhere in the order they reach the server.
    Broadcast(Channel::Reliable, *encoded);
  } else {
    // The sender runs its own copy at once for All; the others hear it from here.
    Broadcast(Channel::Reliable, *encoded, sender);
  }
  return true;
}

bool Room::Instantiate(int32_t sender, ObjectInfo obj) {
  const Member* from = FindMember(sender);
  if (!from) return Refuse();
  if (objects_.size() >= limits_.maxObjects || obj.viewId <= 0 || FindObject(obj.viewId)) return Refuse();
  if (obj.roomObject) {
    if (sender != master_) return Refuse();
    if (obj.viewId <= kMaxSceneViewId || obj.viewId >= kViewIdsPerActor) return Refuse();
  } else if (obj.viewId / kViewIdsPerActor != sender || obj.viewId % kViewIdsPerActor == 0) {
    return Refuse();
  }
  obj.owner = obj.roomObject ? 0 : sender;
  obj.creator = sender;
  Object entry;
  entry.origin = from->origin;
  entry.takeable = Contains(rules_.takeableTemplates, obj.templateName);
  entry.spawned = Share(EncodeMessage(Spawned{obj}));
  entry.bytes = entry.spawned->size();
  if (!ledger_.Charge(entry.origin, entry.bytes)) return Refuse();
  entry.info = std::move(obj);
  objects_.push_back(std::move(entry));
  auto it = std::prev(objects_.end());
  objectIndex_[it->info.viewId] = it;
  Broadcast(Channel::Reliable, *it->spawned, sender);
  return true;
}

void Room::DropBuffered(std::deque<BufferedCall>::iterator it) {
  ledger_.Release(it->origin, it->encoded->size());
  --bufferedPerSender_[it->sender];
  buffered_.erase(it);
}

void Room::RemoveObject(int32_t viewId) {
  auto idx = objectIndex_.find(viewId);
  if (idx != objectIndex_.end()) {
    ledger_.Release(idx->second->origin, idx->second->bytes);
    objects_.erase(idx->second);
    objectIndex_.erase(idx);
  }
  for (auto b = buffered_.begin(); b != buffered_.end();) {
    if (b->viewId == viewId) {
      ledger_.Release(b->origin, b->encoded->size());
      --bufferedPerSender_[b->sender];
      b = buffered_.erase(b);
    } else {
      ++b;
    }
  }
}

bool Room::Destroy(int32_t sender, int32_t viewId) {
  if (Object* o = FindObject(viewId)) {
    if (sender != o->info.owner && sender != o->info.creator && sender != master_) return Refuse();
  } else if (!(IsSceneView(viewId) && sender == master_)) {
    return Refuse();
  }
  RemoveObject(viewId);
  Broadcast(Destroyed{viewId}, sender);
  return true;
}

bool Room::TransferOwnership(int32_t sender, int32_t viewId, int32_t newOwner) {
  Object* o = FindObject(viewId);
  if (!o) return Refuse();
  if (newOwner != 0 && !FindMember(newOwner)) return Refuse();
  // The controller hands its object on; a takeable one may also be taken by the toucher.
  bool allowed = sender == Controller(o->info) || (o->takeable && newOwner == sender);
  if (!allowed) {
    // The sender took the object over locally at once: tell it who really owns it.
    if (Member* self = FindMemberMut(sender)) {
      SendTo(*self, Channel::Reliable, EncodeMessage(OwnerChanged{viewId, o->info.owner, o->info.owner}));
    }
    return Refuse();
  }
  int32_t previous = o->info.owner;
  o->info.owner = newOwner;
  o->spawned.reset();
  Broadcast(OwnerChanged{viewId, newOwner, previous});
  return true;
}

bool Room::RelayStream(int32_t sender, Stream msg, double serverTime) {
  auto& records = msg.records;
  size_t before = records.size();
  std::erase_if(records, [&](const StreamRecord& r) {
    if (IsSceneView(r.viewId)) return sender != master_;
    Object* o = FindObject(r.viewId);
    return !o || Controller(o->info) != sender;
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

void Room::FinishMatch(bool force) {
  if (!rules_.matchRecords) return;
  if (auto record = recorder_.Finish(members_, force)) rules_.matchRecords->Deliver(std::move(*record));
}

}  // namespace zv::realtime
