#include "realtime/core/room.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/net/wire/message_codec.h"

namespace zv::realtime {

using namespace wire;

namespace {
// A write naming a null value removes the key.
void Merge(Map& into, const Map& changes) {
  // With {a: 1, b: 2} and the changes {a: null, c: 3} the result is {b: 2, c: 3}. A null for a key
  // that is not there changes nothing.
  for (auto& [k, v] : changes) {
    if (v.isNull()) {
      into.erase(k);
    } else {
      into[k] = v;
    }
  }
}
// A fresh property set has no earlier keys to remove, so a null in it has nothing to do. Dropping
// it keeps the rule that stored sets hold no nulls, which Merge keeps for later writes.
Map WithoutNulls(Map m) {
  std::erase_if(m, [](const auto& kv) { return kv.second.isNull(); });
  return m;
}
bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}
// False for an empty map, where all_of alone would say true: a write that names no key gets no
// permission from a key list.
bool AllKeysIn(const Map& m, const std::vector<std::string>& keys) {
  return !m.empty() && std::all_of(m.begin(), m.end(), [&](const auto& kv) { return Contains(keys, kv.first); });
}
// The cache, several joiners' queues and a running broadcast can then hold one encoding, which
// lives until the last of them lets go.
SharedBytes Share(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }
}  // namespace

Room::Room(std::string name, RoomOptions options, Outbox& out, Counters& counters, const RoomLimits& limits,
           const RoomRules& rules, Ledger& ledger, uint64_t serial, int64_t creator)
    : name_(std::move(name)),
      options_(std::move(options)),
      out_(out),
      counters_(counters),
      limits_(limits),
      rules_(rules),
      ledger_(ledger),
      serial_(serial),
      creator_(creator) {
  options_.customProperties = WithoutNulls(std::move(options_.customProperties));
}

Room::~Room() {
  for (auto& e : cache_) ledger_.Release(e.player, e.encoded->size());
  for (auto& c : buffered_) ledger_.Release(c.player, c.encoded->size());
  for (auto& o : objects_) ledger_.Release(o.player, o.bytes);
}

bool Room::Unlocks(const std::string& password) const {
  // Same time whatever the guess shares with the password.
  if (password.size() != password_.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < password.size(); ++i) diff |= static_cast<unsigned char>(password[i] ^ password_[i]);
  return diff == 0;
}

bool Room::full() const {
  // Zero means the room sets no limit of its own and playerCap alone counts. With the default cap
  // of 8, a room asking for 20 is full at 8 and one asking for 4 is full at 4.
  int32_t cap = options_.maxPlayers.value == 0 ? limits_.playerCap
                                                : std::min<int32_t>(options_.maxPlayers.value, limits_.playerCap);
  return playerCount() >= cap;
}

// The result points into a vector, so a later Join or Leave can make it invalid. Keep the actor
// number, not the pointer, across those.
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

// Owner 0 is resolved when asked, so a change of master moves control of such objects without
// touching their entries.
int32_t Room::Controller(const ObjectInfo& obj) const { return obj.owner != 0 ? obj.owner : master_; }

bool Room::Refuse(Refusal why) {
  counters_.Refuse(why);
  return false;
}

bool Room::Fail(int32_t sender, MsgType op, ErrorCode code, Refusal why, const char* reason) {
  if (Member* self = FindMemberMut(sender)) {
    SendTo(*self, Channel::Reliable, EncodeMessage(OpFailed{int32_t(op), int32_t(code), reason}));
  }
  return Refuse(why);
}

bool Room::Store(int32_t sender, int64_t player, size_t bytes, MsgType op) {
  switch (ledger_.Charge(player, bytes)) {
    case Ledger::Charged::Ok: stored_ += bytes; return true;
    case Ledger::Charged::PlayerFull:
      return Fail(sender, op, ErrorCode::TooMany, Refusal::PlayerStore, "You have stored as much as a player may.");
    case Ledger::Charged::ServerFull:
      return Fail(sender, op, ErrorCode::TooMany, Refusal::ServerStore, "The server's room store is full.");
  }
  return false;
}

void Room::Unstore(int64_t player, size_t bytes) {
  ledger_.Release(player, bytes);
  stored_ -= std::min(stored_, bytes);
}

RoomInfo Room::Info() const {
  RoomInfo info;
  info.name = name_;
  info.playerCount = playerCount();
  info.maxPlayers = options_.maxPlayers;
  info.isOpen = options_.isOpen;
  // A lobby key that has no value at the moment is left out of the entry.
  for (auto& key : options_.lobbyProperties) {
    auto it = options_.customProperties.find(key);
    if (it != options_.customProperties.end()) info.properties[key] = it->second;
  }
  return info;
}

bool Room::LobbyPartFits(const RoomOptions& options, const Map& properties, const RoomLimits& limits) {
  Map shown;
  for (auto& key : options.lobbyProperties) {
    auto it = properties.find(key);
    if (it != properties.end()) shown[key] = it->second;
  }
  return EncodeValue(Value(shown)).size() <= limits.maxLobbyPropertyBytes;
}

bool Room::TakeListChanged() { return std::exchange(listChanged_, false); }

// Copies the bytes, because callers may pass encodeBuf_, which the next message overwrites.
// heldLiveBytes counts live traffic and not the stored history, so a long replay alone does not
// push a joiner over maxHeldBytes.
void Room::Hold(Member& m, const Bytes& bytes) {
  m.held.push_back(Share(bytes));
  m.heldLiveBytes += bytes.size();
  if (m.heldLiveBytes > limits_.maxHeldBytes) stopped_.push_back(m.peer);
}

// A message sent straight to a replaying member would overtake its replay, so a reliable one
// queues and another kind is dropped. A failed send just marks the peer in stopped_: removing the
// member here would invalidate the references callers still use.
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

// Gathers the members that are not replaying and sends them one buffer in a single Multicast.
// Actor numbers start at 1, so an except of 0 matches nobody. When Multicast fails, the whole list
// is marked as stopped, since the result does not say who missed the message.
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

// Actor numbers only grow, so the lowest belongs to the member who has been in longest. With 2, 3
// and 5 present the master is 2; with nobody present it is 0.
void Room::PickMaster() {
  int32_t lowest = 0;
  for (auto& m : members_) {
    if (lowest == 0 || m.actor < lowest) lowest = m.actor;
  }
  master_ = lowest;
}

int32_t Room::Join(PeerId peer, const Identity& who, Map properties, bool created, double serverTime,
                   JoinRefusal& refusal) {
  if (nextActor_ > limits_.maxActor) {
    refusal = {Refusal::ActorNumbers, ErrorCode::GameClosed, "This room has had too many players; make a new one."};
    return 0;
  }
  // JoinedRoom and the replay would queue behind what the joiner has not read yet.
  if (out_.Backlog(peer) > limits_.maxJoinBacklogBytes) {
    refusal = {Refusal::JoinBacklog, ErrorCode::TooMany, "Read what the server sent before joining again."};
    return 0;
  }
  const int32_t actor = nextActor_;
  Member joiner{peer, actor, who.origin, who.player, who.userId, who.nickName, WithoutNulls(std::move(properties)),
                {}, 0};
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
  j.formerMasters = formerMasters_;
  for (auto& m : members_) {
    j.players.push_back(PlayerInfo{m.actor, options_.publishUserId ? m.userId : std::string(), m.nickName, m.properties});
  }
  j.players.push_back(PlayerInfo{actor, joiner.userId, joiner.nickName, joiner.properties});
  Bytes joined = EncodeMessage(j);
  // What cannot travel in one message is refused before anyone hears of the joiner.
  if (joined.size() > limits_.maxMessageBytes) {
    refusal = {Refusal::RoomState, ErrorCode::TooLarge, "The room's state is too large to join."};
    return 0;
  }
  if (!out_.Send(peer, Channel::Reliable, joined)) {
    ++counters_.sendFailures;
    refusal = {Refusal::RoomState, ErrorCode::TooLarge, "The room's state is too large to join."};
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

// The backlog is tested before each send, so one message may overshoot the window: at 250 KB
// unread of the default 256 KB, one more still leaves, whatever its size. The early return keeps a
// member who is already live from lowering replaying_ again. A message that fails to send stays
// queued, so the member still counts as replaying.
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
  // Taken even when nobody is replaying, because ordinary sends add to stopped_ too. A peer can be
  // in it several times, for example once for each message held past the limit, so duplicates are
  // removed.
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
    formerMasters_.push_back(actor);
    if (formerMasters_.size() > 64) formerMasters_.erase(formerMasters_.begin());
    PickMaster();
    if (master_ != 0) Broadcast(MasterChanged{master_});
  }

  if (options_.cleanupCacheOnLeave) {
    std::erase_if(cache_, [&](const CachedEvent& e) {
      if (e.sender != actor || e.global) return false;
      Unstore(e.player, e.encoded->size());
      --cachePerPlayer_[e.player];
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
        Unstore(b->player, b->encoded->size());
        --bufferedPerPlayer_[b->player];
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

// Actor 0 stands for the room. Each key written has to be on the list: by default a plain member
// may write StartTime alone, but StartTime together with another key is refused as a whole. The
// same goes for the master writing SpawnIndex for another player.
bool Room::MayWriteProperties(int32_t sender, const wire::SetProperties& msg) const {
  if (msg.actor == 0) return sender == master_ || AllKeysIn(msg.properties, rules_.memberRoomKeys);
  if (msg.actor == sender) return true;
  return sender == master_ && AllKeysIn(msg.properties, rules_.masterPlayerKeys);
}

bool Room::ValidStartTime(int32_t sender, const wire::SetProperties& msg, double serverTime) const {
  if (msg.actor != 0) return true;
  auto it = msg.properties.find(rules_.startTimeKey);
  if (it == msg.properties.end()) return true;
  if (sender != master_) return false;
  if (it->second.isNull()) return true;
  // A clock far from now would end the match at once or never.
  const double* t = it->second.get<double>();
  return t && std::isfinite(*t) && std::abs(*t - serverTime) <= limits_.startTimeWindow;
}

bool Room::SetProperties(int32_t sender, wire::SetProperties msg, double serverTime) {
  auto fail = [&](ErrorCode code, Refusal why, const char* reason) {
    return Fail(sender, MsgType::SetProperties, code, why, reason);
  };
  Map* target = nullptr;
  if (msg.actor == 0) {
    target = &options_.customProperties;
  } else if (Member* m = FindMemberMut(msg.actor)) {
    target = &m->properties;
  } else {
    return fail(ErrorCode::InvalidOperation, Refusal::BadRequest, "no such player");
  }
  if (!ValidStartTime(sender, msg, serverTime)) {
    return fail(ErrorCode::NotAllowed, Refusal::StartTime, "the match clock is the master's, a time near the server's");
  }
  if (!MayWriteProperties(sender, msg)) {
    return fail(ErrorCode::NotAllowed, Refusal::PropertyRights, "not allowed to write these properties");
  }
  Map merged = *target;
  Merge(merged, msg.properties);
  if (merged.size() > limits_.maxProperties || EncodeValue(Value(merged)).size() > limits_.maxPropertyBytes) {
    return fail(ErrorCode::TooLarge, Refusal::BadRequest, "property set too large");
  }
  if (msg.actor == 0 && !LobbyPartFits(options_, merged, limits_)) {
    return fail(ErrorCode::TooLarge, Refusal::BadRequest, "lobby properties too large");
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
  if (sender != master_) return Fail(sender, MsgType::SetRoomFlags, ErrorCode::NotAllowed, Refusal::NotMaster, "master only");
  options_.isOpen = msg.isOpen;
  options_.isVisible = msg.isVisible;
  listChanged_ = true;
  Broadcast(RoomFlags{msg.isOpen, msg.isVisible});
  return true;
}

template <class Q>
bool Room::MakeRoom(Q& queue, std::unordered_map<int64_t, size_t>& perPlayer, int64_t player, size_t roomCap,
                    size_t playerCap) {
  if (perPlayer[player] >= playerCap) return false;
  if (queue.size() < roomCap) return true;
  // Full: the largest holder (a leaver's share stays) gives up its oldest entry.
  int64_t largest = 0;
  size_t most = 0;
  for (auto& [holder, n] : perPlayer) {
    if (n > most) largest = holder, most = n;
  }
  if (largest == player || most == 0) return false;
  auto it = std::find_if(queue.begin(), queue.end(), [&](const auto& e) { return e.player == largest; });
  if (it == queue.end()) return false;
  Unstore(it->player, it->encoded->size());
  --perPlayer[largest];
  queue.erase(it);
  return true;
}

bool Room::RaiseEvent(int32_t sender, wire::RaiseEvent msg) {
  auto receivers = static_cast<ReceiverGroup>(msg.receivers);
  auto caching = static_cast<EventCaching>(msg.caching);
  const Member* from = FindMember(sender);
  if (!from) return Refuse(Refusal::NotInRoom);
  if (msg.receivers < 0 || msg.receivers > 2 || msg.caching < 0 || msg.caching > 2) {
    return Fail(sender, MsgType::RaiseEvent, ErrorCode::InvalidOperation, Refusal::BadRequest, "no such receivers or caching");
  }
  if (sender != master_ &&
      std::find(rules_.masterEvents.begin(), rules_.masterEvents.end(), msg.code.value) != rules_.masterEvents.end()) {
    return Fail(sender, MsgType::RaiseEvent, ErrorCode::NotAllowed, Refusal::NotMaster, "only the master raises this event");
  }
  if (msg.code.value == rules_.matchReportEvent) {
    // For the server alone: no other client learns what one reported.
    const Array* content = msg.content.get<Array>();
    if (!content || !recorder_.Report(sender, sender == master_, *content)) return Refuse(Refusal::BadRequest);
    FinishMatch(false);
    return true;
  }
  const int64_t player = from->player;
  if (caching != EventCaching::None &&
      !MakeRoom(cache_, cachePerPlayer_, player, limits_.maxCachedEvents, limits_.maxCachedEventsPerSender)) {
    return Fail(sender, MsgType::RaiseEvent, ErrorCode::TooMany, Refusal::SenderShare, "your share of the room's events is full");
  }
  SharedBytes encoded = Share(EncodeMessage(Event{msg.code, sender, std::move(msg.content)}));
  if (caching != EventCaching::None) {
    if (!Store(sender, player, encoded->size(), MsgType::RaiseEvent)) return false;
    CachedEvent e;
    e.sender = sender;
    e.player = player;
    e.encoded = encoded;
    e.global = caching == EventCaching::AddToRoomCacheGlobal;
    cache_.push_back(std::move(e));
    ++cachePerPlayer_[player];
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

int32_t Room::CallController(int32_t viewId, const Object* obj) const {
  if (obj) return Controller(obj->info);
  return IsSceneView(viewId) ? master_ : 0;
}

bool Room::CallRpc(int32_t sender, Rpc msg, double serverTime) {
  const Member* from = FindMember(sender);
  if (!from) return Refuse(Refusal::NotInRoom);
  if (msg.target < 0 || msg.target > 4) {
    return Fail(sender, MsgType::Rpc, ErrorCode::InvalidOperation, Refusal::BadRequest, "no such call target");
  }
  const int64_t player = from->player;
  Object* obj = FindObject(msg.viewId);
  if (!IsSceneView(msg.viewId) && !obj) {
    return Fail(sender, MsgType::Rpc, ErrorCode::InvalidOperation, Refusal::BadRequest, "no such view");
  }
  auto target = static_cast<RpcTarget>(msg.target);
  const bool controls = CallController(msg.viewId, obj) == sender;
  // A shared object (the ball) takes calls from every member; the rest only from their controller.
  const bool shared = obj && obj->takeable;
  if (!controls && !shared) {
    return Fail(sender, MsgType::Rpc, ErrorCode::NotAllowed, Refusal::NotController, "not your object");
  }
  // What a late joiner replays stays the controller's: another's call on it is relayed only.
  bool buffered = IsBuffered(target) && controls;
  if (buffered &&
      !MakeRoom(buffered_, bufferedPerPlayer_, player, limits_.maxBufferedCalls, limits_.maxBufferedCallsPerSender)) {
    return Fail(sender, MsgType::Rpc, ErrorCode::TooMany, Refusal::SenderShare, "your share of the room's calls is full");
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
    if (!Store(sender, player, encoded->size(), MsgType::Rpc)) return false;
    BufferedCall c;
    c.sender = sender;
    c.player = player;
    c.encoded = encoded;
    c.viewId = viewId;
    buffered_.push_back(std::move(c));
    ++bufferedPerPlayer_[player];
  }
  if (target == RpcTarget::MasterClient) {
    if (Member* m = FindMemberMut(master_)) SendTo(*m, Channel::Reliable, *encoded);
  } else if (shared && (target == RpcTarget::All || target == RpcTarget::AllBuffered)) {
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
  if (!from) return Refuse(Refusal::NotInRoom);
  auto fail = [&](ErrorCode code, Refusal why, const char* reason) {
    return Fail(sender, MsgType::Instantiate, code, why, reason);
  };
  if (objects_.size() >= limits_.maxObjects) return fail(ErrorCode::TooMany, Refusal::RoomObjects, "the room holds as many objects as it may");
  if (obj.viewId <= 0 || FindObject(obj.viewId)) return fail(ErrorCode::InvalidOperation, Refusal::BadRequest, "view id taken or invalid");
  if (obj.roomObject) {
    if (sender != master_) return fail(ErrorCode::NotAllowed, Refusal::NotMaster, "room objects are the master's");
    if (obj.viewId <= kMaxSceneViewId || obj.viewId >= kViewIdsPerActor) {
      return fail(ErrorCode::InvalidOperation, Refusal::BadRequest, "not a room object's view id");
    }
  } else if (obj.viewId / kViewIdsPerActor != sender || obj.viewId % kViewIdsPerActor == 0) {
    return fail(ErrorCode::NotAllowed, Refusal::NotController, "not one of your view ids");
  }
  obj.owner = obj.roomObject ? 0 : sender;
  obj.creator = sender;
  Object entry;
  entry.player = from->player;
  entry.takeable = Contains(rules_.takeableTemplates, obj.templateName);
  entry.spawned = Share(EncodeMessage(Spawned{obj}));
  entry.bytes = entry.spawned->size();
  if (!Store(sender, entry.player, entry.bytes, MsgType::Instantiate)) return false;
  entry.info = std::move(obj);
  objects_.push_back(std::move(entry));
  auto it = std::prev(objects_.end());
  objectIndex_[it->info.viewId] = it;
  Broadcast(Channel::Reliable, *it->spawned, sender);
  return true;
}

void Room::DropBuffered(std::deque<BufferedCall>::iterator it) {
  Unstore(it->player, it->encoded->size());
  --bufferedPerPlayer_[it->player];
  buffered_.erase(it);
}

void Room::RemoveObject(int32_t viewId) {
  auto idx = objectIndex_.find(viewId);
  if (idx != objectIndex_.end()) {
    Unstore(idx->second->player, idx->second->bytes);
    objects_.erase(idx->second);
    objectIndex_.erase(idx);
  }
  for (auto b = buffered_.begin(); b != buffered_.end();) {
    if (b->viewId == viewId) {
      Unstore(b->player, b->encoded->size());
      --bufferedPerPlayer_[b->player];
      b = buffered_.erase(b);
    } else {
      ++b;
    }
  }
}

bool Room::Destroy(int32_t sender, int32_t viewId) {
  if (!FindMember(sender)) return Refuse(Refusal::NotInRoom);
  if (Object* o = FindObject(viewId)) {
    // A shared object's owner is whoever touched it last: only the master ends it.
    if (o->takeable && sender != master_) {
      return Fail(sender, MsgType::Destroy, ErrorCode::NotAllowed, Refusal::BallDestroy, "only the master removes this object");
    }
    if (sender != o->info.owner && sender != o->info.creator && sender != master_) {
      return Fail(sender, MsgType::Destroy, ErrorCode::NotAllowed, Refusal::NotController, "not your object");
    }
  } else if (!(IsSceneView(viewId) && sender == master_)) {
    return Fail(sender, MsgType::Destroy, ErrorCode::NotAllowed, Refusal::NotController, "not your object");
  }
  RemoveObject(viewId);
  Broadcast(Destroyed{viewId}, sender);
  return true;
}

bool Room::TransferOwnership(int32_t sender, int32_t viewId, int32_t newOwner) {
  Object* o = FindObject(viewId);
  if (!o) return Refuse(Refusal::BadRequest);
  if (newOwner != 0 && !FindMember(newOwner)) return Refuse(Refusal::BadRequest);
  // The controller hands its object on; a takeable one may also be taken by the toucher.
  bool allowed = sender == Controller(o->info) || (o->takeable && newOwner == sender);
  if (!allowed) {
    // The sender took the object over locally at once: tell it who really owns it.
    if (Member* self = FindMemberMut(sender)) {
      SendTo(*self, Channel::Reliable, EncodeMessage(OwnerChanged{viewId, o->info.owner, o->info.owner}));
    }
    return Refuse(Refusal::NotController);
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
  // A record is kept if its sender controls the view now. Streams already under way when an object
  // changes hands still arrive from the old controller, so these are dropped and counted as stale,
  // not as refusals.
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
