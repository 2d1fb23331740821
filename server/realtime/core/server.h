#pragma once
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/wire/messages.h"
#include "realtime/core/counters.h"
#include "realtime/core/flood_guard.h"
#include "realtime/core/lobby.h"
#include "realtime/core/outbox.h"
#include "realtime/core/password_tries.h"
#include "tickets/room_ticket.h"

namespace zv::realtime {

struct ServerConfig {
  std::vector<wire::RegionInfo> regions{{"eu", 0}};
  // Checks the room tickets of Hellos; without it every Hello is refused.
  std::shared_ptr<const tickets::TicketSigner> tickets;
  // Unix seconds, for ticket expiry.
  std::function<int64_t()> unixNow;
  // The game versions that get a lobby; a Hello of any other is refused.
  std::vector<std::string> gameVersions;
  // Only in-process test hubs, whose clients name versions freely.
  bool anyGameVersion = false;
  // Client messages are small; anything bigger is refused before decoding.
  size_t maxInboundBytes = 16 * 1024;
  FloodGuard::Limits flood;
  RoomLimits room;
  RoomRules rules;
  LobbyLimits lobby;
  // Connections beyond this are told ServerFull (the transport keeps a few spare slots to say it).
  size_t maxPeers = 4000;
  // A client says Hello right after connecting; a peer that has not after this long is dropped.
  double helloTimeout = 2.0;
  // Connections of one address that have not said Hello yet: the rest are refused at once.
  size_t maxPendingPerOrigin = 16;
  // Outbound budget: a peer with more than this queued and unread is not reading and is dropped.
  size_t maxBacklogBytes = 4 * 1024 * 1024;
  double backlogCheckInterval = 0.25;
  // What one player may keep stored in rooms (events, calls, objects), and all players together.
  size_t storedBytesPerPlayer = 16 * 1024 * 1024;
  size_t storedBytesTotal = 128 * 1024 * 1024;
  // Room replays (what a joiner is sent of a room's past) one player may be sent.
  double replayBytesPerSecond = 1024 * 1024;
  double replayBurstBytes = 8 * 1024 * 1024;
  // An empty room may wait this long for its players to come back.
  int32_t maxEmptyRoomTtlMs = 5 * 60 * 1000;
  size_t maxLobbyProperties = 32;
  // Browsers see room changes this often: quick enough for matchmaking, and at most
  // two list messages a second to each browsing client.
  double roomListInterval = 0.5;
  size_t maxFriendsPerLookup = 256;
  size_t maxNameLength = 128;
  // Wrong room passwords a player may give per minute before joins of locked rooms are refused.
  size_t passwordTriesPerMinute = 5;
  size_t maxPasswordLength = 64;
  // Answers StatsRequest (load measurements) when set; fills in process CPU and memory.
  std::function<void(wire::Stats&)> processStats;
};

// The room server without sockets: feed it connections and datagrams, it answers
// through the Outbox. One thread drives it.
class Server {
 public:
  Server(ServerConfig config, Outbox& out, double now);
  ~Server();

  // `origin` names the client's address (connections still to say Hello are bounded per address).
  void OnConnect(PeerId peer, double now, uint32_t origin = 0);
  void OnDisconnect(PeerId peer, double now);
  void OnReceive(PeerId peer, Channel ch, std::span<const uint8_t> bytes, double now);
  void Tick(double now);

  double ServerTime(double now) const { return now - start_; }
  const Counters& counters() const { return counters_; }
  size_t peerCount() const { return peers_.size(); }
  const Ledger& ledger() const { return ledger_; }
  size_t roomCount() const;
  const ServerConfig& config() const { return config_; }
  // For tests: the room of that name in the first region's lobby of that version.
  Room* FindRoom(const std::string& gameVersion, const std::string& name, int32_t region = 0);

 private:
  struct Peer {
    PeerId id = 0;
    uint32_t origin = 0;
    double connectedAt = 0;
    bool welcomed = false;
    bool dropped = false;  // told to go; its disconnect is on its way
    int64_t player = 0;    // the ticket's account id
    std::string userId;    // the ticket's user name
    std::string nickName;
    Lobby* lobby = nullptr;
    Room* room = nullptr;
    int32_t actor = 0;
    FloodGuard guard;
  };

  template <class M>
  void Reply(const Peer& p, const M& msg);
  void Fail(const Peer& p, wire::MsgType op, wire::ErrorCode code, Refusal why, const std::string& message);
  // Refused, then disconnected with `reason`.
  void Turn(Peer& p, wire::ErrorCode code, Refusal why, const std::string& message);
  Identity IdentityOf(const Peer& p) const { return Identity{p.player, p.userId, p.nickName, p.origin}; }
  // Takes `bytes` of replay (a room's past, the lobby's list) from the player's budget;
  // false when it is spent.
  bool ChargeReplay(int64_t player, double bytes, double now);
  void Dispatch(Peer& p, wire::Message msg, double now);
  void OnHello(Peer& p, wire::Hello& h, double now);
  void OnCreate(Peer& p, wire::CreateRoom& c, double now);
  void OnJoin(Peer& p, wire::JoinRoom& j, double now);
  void LeaveRoom(Peer& p, double now);
  void OnFindFriends(Peer& p, const wire::FindFriends& f);
  void OnStats(Peer& p, double now);
  Lobby& LobbyFor(const wire::RegionInfo& region, const std::string& version);
  void Count(wire::DecodeError e);
  bool ValidOptions(const wire::RoomOptions& o, std::string& why) const;
  void Drop(const std::vector<PeerId>& peers, DisconnectReason reason);

  ServerConfig config_;
  Outbox& out_;
  double start_;
  Counters counters_;
  Ledger ledger_;
  std::unordered_map<int64_t, size_t> roomsByPlayer_;
  std::unordered_map<uint32_t, size_t> pendingByOrigin_;  // connections yet to say Hello
  std::unordered_map<int64_t, PeerId> byPlayer_;
  struct ReplayBudget {
    double bytes;
    double last;
  };
  std::unordered_map<int64_t, ReplayBudget> replayBudgets_;
  double lastBudgetSweep_ = 0;
  double lastNow_ = 0;
  double lastBacklogCheck_ = -1e9;
  std::unordered_map<PeerId, Peer> peers_;
  std::unordered_multimap<std::string, PeerId> byUserId_;
  std::map<std::pair<int32_t, std::string>, std::unique_ptr<Lobby>> lobbies_;
  PasswordTries passwordTries_;
  double lastTriesPrune_ = 0;
};

}  // namespace zv::realtime
