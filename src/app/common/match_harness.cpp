#include "app/common/match_harness.h"

#include <cstdlib>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>

#include "characters/player_input.h"
#include "match/field/ball_id.h"
#include "rooms/room_ai_list.h"
#include "rooms/utilit.h"
#include "match/game_controller.h"
#include "match/scene/match_setup.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/net/net_client.h"
#include "platform/render/camera.h"
#include "platform/store/preferences_store.h"
#include "progression/player_data.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/game_random.h"
#include "rooms/lobby/lobby_rows.h"
#include "rooms/lobby/menu_panels.h"
#include "rooms/realtime_config.h"
#include "rooms/room_link.h"

namespace zv::game {

namespace {
// Seconds of game time a set-up step may take before the harness gives up.
constexpr double kSetupTimeout = 10.0;
// A scripted striker aims up to this far (m) to the side of the straight line through
// the ball, and keeps one aim for about this long (s): enough to change where shots go.
constexpr float kStrikerAimSpread = 1.5f;
constexpr float kStrikerAimHold = 1.5f;

// Every app and every link gets its own stream of choices from the run's one seed.
uint32_t SeedOf(uint32_t runSeed, uint32_t index) { return runSeed * 2654435761u + index * 40503u + 1u; }

net::RoomOptions MatchRoom(int maxPlayers, const std::string& weather) {
  net::RoomOptions o;
  o.maxPlayers = wire::Byte{static_cast<uint8_t>(maxPlayers)};
  o.publishUserId = true;
  o.cleanupCacheOnLeave = false;
  o.lobbyProperties = {std::begin(vocab::kLobbyKeys), std::end(vocab::kLobbyKeys)};
  o.customProperties = {Prop(vocab::room::Locked, false), Prop(vocab::room::Status, vocab::room::kStatusMatching),
                        Prop(vocab::room::RoomPing, 0)};
  if (!weather.empty()) o.customProperties.insert(Prop(vocab::room::Weather, weather));
  return o;
}
}  // namespace

// tempDir_ is filled only with a directory made here, which is how the destructor knows what it
// may delete; a directory given by the caller is left in place. mkdtemp() replaces the X's in the
// string itself, so the pattern has to be a writable copy.
MatchHarness::MatchHarness(HarnessOptions options) : options_(std::move(options)) {
  if (options_.dataDir.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvanes-match-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) tempDir_ = made;
    options_.dataDir = tempDir_;
  }
  // hub_ doubles as the mode switch: when it is null, clients connect to options_.server and
  // StepFrame() keeps to real time.
  if (options_.server.empty()) hub_ = std::make_unique<realtime::InProcessHub>();
}

MatchHarness::~MatchHarness() {
  players_.clear();  // apps before the hub they talk to
  hub_.reset();
  if (!tempDir_.empty()) {
    // The error_code overload reports a failed removal without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

// Takes the player's index from the current size of players_, so it must run before the player is
// appended. The index selects the seeds and decides whether this player reads the real devices.
void MatchHarness::SetUpApp(HarnessPlayer& p, const std::string& name) {
  p.name = name;
  const auto index = static_cast<uint32_t>(players_.size());
  AppOptions o;
  o.profile = name;
  o.dataDir = options_.dataDir.string();
  // With run seed 1, player 0 gets 2654435762 and player 1 gets 2654476265. The same options
  // therefore give the same seeds on each run, as long as players are added in the same order.
  o.seed = SeedOf(options_.seed, index);
  o.log.console = !options_.quiet;
  o.log.name = name;
  p.app = std::make_unique<App>(o);
  App& app = *p.app;
  AppScope scope(app);
  p.devices = static_cast<int>(index) == options_.devicePlayer;
  // The hook runs before RegisterMatch(), so it sees the app without the match's registrations.
  if (options_.onAppCreated) options_.onAppCreated(app, static_cast<int>(index));
  RegisterMatch(app);
  app.Service<PlayerData>().userName = name;
  p.net = &app.Service<net::NetClient>();
  HarnessPlayer* raw = &p;
  // The script is looked up on each read, so a test may set or replace it after the player is
  // added. A script wins over the devices, and a player with neither gets neutral input. The raw
  // pointer stays valid when players_ grows, because the vector holds the players by unique_ptr.
  app.Service<PlayerInput>().SetScript([raw, &app] {
    if (raw->script) return raw->script();
    return raw->devices ? app.Service<Input>().ReadState() : InputState{};
  });
  if (hub_) {
    // Works on a copy of the link options, so that each client's link draws from its own stream
    // while the other settings stay common.
    realtime::LinkOptions link = options_.link;
    link.seed = SeedOf(options_.link.seed, index);
    p.net->SetTransportFactory(hub_->Factory(link));
  }
}

HarnessPlayer& MatchHarness::Add(const std::string& name) {
  auto p = std::make_unique<HarnessPlayer>();
  SetUpApp(*p, name);
  App& app = *p->app;
  AppScope scope(app);
  app.RegisterScene("MainMenu", [](Scene&) {});
  app.LoadSceneNow("MainMenu");
  net::NetSettings s;
  s.gameVersion = kGameVersion;
  s.userId = name;
  s.nickName = name;
  if (players_.size() < options_.tickets.size()) s.ticket = options_.tickets[players_.size()];
  if (!hub_) {
    const size_t colon = options_.server.rfind(':');
    s.host = options_.server.substr(0, colon);
    s.port = static_cast<uint16_t>(std::atoi(options_.server.substr(colon + 1).c_str()));
  }
  p->net->ConnectUsingSettings(s);
  HarnessPlayer* raw = p.get();
  players_.push_back(std::move(p));
  return *raw;
}

HarnessPlayer& MatchHarness::AddMenuClient(const std::string& name, bool spectator) {
  auto p = std::make_unique<HarnessPlayer>();
  SetUpApp(*p, name);
  App& app = *p->app;
  AppScope scope(app);
  LocalLobbyData data;
  data.userName = name;
  if (players_.size() < options_.tickets.size()) data.roomTicket = options_.tickets[players_.size()];
  data.characterIndex = static_cast<int>(players_.size() % 12);
  data.characterLevel = 1;
  if (!hub_) app.Service<RealtimeConfig>().SetAddress(options_.server);
  app.Service<PreferencesStore>().SetInt("SelectedCharacterIndex", data.characterIndex);
    RegisterMenuTemplates(app);
  app.RegisterScene("MainMenu", [data, spectator](Scene& scene) {
    auto* cm = scene.CreateObject("ConnectionManager")->AddComponent<ConnectionManager>();
    cm->lobbyData = data;
    cm->spectator = spectator;
    BuildConnectionMenu(scene, *cm);
  });
  app.LoadSceneNow("MainMenu");
  ConnectionManager* cm = ConnectionManager::Instance();
  cm->InitNetwork();
  cm->Connect();
  HarnessPlayer* raw = p.get();
  players_.push_back(std::move(p));
  return *raw;
}

ConnectionManager* MatchHarness::connection(int i) {
  return With(i, [] { return ConnectionManager::Instance(); });
}

// Only totals of 4, 6 or 8 places map to a match type, so 3 humans and 1 bot play Duo. Any other
// total returns false before a client is created.
bool MatchHarness::StartThroughLobby() {
  const int places = options_.humans + options_.bots;
  MatchMakingType type;
  if (places == 4) {
    type = MatchMakingType::Duo;
  } else if (places == 6) {
    type = MatchMakingType::Trio;
  } else if (places == 8) {
    type = MatchMakingType::Squad;
  } else {
    return false;
  }
  // With no humans a lone spectator hosts, and the places are left to the bots.
  const bool spectatorHost = options_.humans == 0;
  if (spectatorHost) {
    AddMenuClient("Host", true);
  } else {
    for (int i = 0; i < options_.humans; ++i) {
      const size_t k = static_cast<size_t>(i);
      AddMenuClient(k < options_.names.size() ? options_.names[k] : "Player" + std::to_string(i + 1), false);
    }
  }
  // Hosting needs the lobby, so nobody searches until each client has arrived there.
  if (!StepUntilAll([](HarnessPlayer& p) { return p.net->InLobby(); }, kSetupTimeout)) return false;
  // The first searches alone and creates the room; the others' searches then find it.
  With(0, [&] { ConnectionManager::Instance()->Host(static_cast<int>(type)); });
  if (!StepUntil([&] { return players_[0]->net->InRoom(); }, kSetupTimeout)) return false;
  for (int i = 1; i < size(); ++i) With(i, [&] { ConnectionManager::Instance()->Host(static_cast<int>(type)); });
  if (!StepUntilAll([](HarnessPlayer& p) { return p.net->InRoom(); }, kSetupTimeout)) return false;
  // Everyone enters red; those beyond half of the places cross to blue, then all are ready.
  for (int i = 0; i < size(); ++i) {
    // The spectator neither changes team nor marks itself ready.
    if (spectatorHost) break;
    With(i, [&] {
      ConnectionManager* cm = ConnectionManager::Instance();
      // With 4 places and 4 humans, clients 2 and 3 cross and clients 0 and 1 stay red.
      if (i >= places / 2) cm->ChangeTeam();
      cm->ChangeReadyStatus();
    });
  }
  // Bots join one every 5 to 7 s; the countdown then runs 5 s.
  const double fill = options_.bots * 7.0 + 5.0 + kSetupTimeout + PlayerListItem::kBotReadyDelay;
  const bool started = StepUntilAll(
      [spectatorHost](HarnessPlayer& p) {
        AppScope scope(*p.app);
        // The scene name is checked first, so a controller is asked for only in the match scene. A
        // spectator has no local player to wait for.
        GameController* gc = p.app->scene().name() == kGameSceneName ? GameController::Instance() : nullptr;
        return gc && (spectatorHost || gc->localPlayer());
      },
      fill);
  if (!started) return false;
  for (auto& p : players_) {
    AppScope scope(*p->app);
    // Team and spawn index are read back from the room, since on this path they are not assigned
    // by the harness.
    p->team = RoomLink::PlayerTeam(RoomLink::LocalActor());
    p->spawnIndex = RoomLink::Player(RoomLink::LocalActor(), vocab::player::SpawnIndex, 0);
  }
  return true;
}

void MatchHarness::Step(int frames) {
  for (int f = 0; f < frames; ++f) StepFrame(options_.dt);
}

// Each app takes its step before the hub advances, so the hub moves once per frame, after the
// whole group has acted.
void MatchHarness::StepFrame(double dt) {
  for (auto& p : players_) p->app->Step(dt);
  ++frames_;
  if (hub_) {
    hub_->Advance(dt);
    return;
  }
  // An outside server runs on the wall clock, so game time must not outrun it. If 1.0 s of game
  // time has been stepped in 0.4 s, this sleeps 0.6 s; when the harness is behind, it does not
  // sleep and catches up.
  const auto now = std::chrono::steady_clock::now();
  if (frames_ == 1) wallStart_ = now;
  gameSeconds_ += dt;
  const std::chrono::duration<double> ahead = std::chrono::duration<double>(gameSeconds_) - (now - wallStart_);
  if (ahead.count() > 0) std::this_thread::sleep_for(ahead);
}

// The limit is game time, counted in steps of options_.dt. The condition is tested before each
// step, so one that already holds costs no frame, and once more at the end so that the last step
// counts.
bool MatchHarness::StepUntil(const std::function<bool()>& done, double seconds) {
  for (double t = 0; t < seconds; t += options_.dt) {
    if (done()) return true;
    Step();
  }
  return done();
}

bool MatchHarness::StepUntilAll(const std::function<bool(HarnessPlayer&)>& done, double seconds) {
  // The condition must hold for the players in the same frame, and it holds trivially when there
  // are none. No AppScope is entered here, so a predicate that needs one opens its own.
  return StepUntil(
      [&] {
        for (auto& p : players_) {
          if (!done(*p)) return false;
        }
        return true;
      },
      seconds);
}

void MatchHarness::Advance(double seconds) {
  // Rounds to the nearest whole frame. With a dt of 0.1, 0.3 s divides to just under 3 in floating
  // point, and plain truncation would step only 2 frames.
  const auto n = static_cast<int>(seconds / options_.dt + 0.5);
  Step(n);
}

// Builds the match without the menu, in stages that each wait for the one before: lobby, room,
// properties, bots, scene. At least one human is required, because the first player creates the
// room and hands out the spawn points.
bool MatchHarness::Start() {
  // With no explicit limit, 2 humans and 4 bots make a room for 6.
  const int maxPlayers = options_.maxPlayers > 0 ? options_.maxPlayers : options_.humans + options_.bots;
  for (int i = 0; i < options_.humans; ++i) Add("Player" + std::to_string(i + 1));
  if (!StepUntilAll([](HarnessPlayer& p) { return p.net->InLobby(); }, kSetupTimeout)) {
    return Fail("no answer from the room server");
  }
  HarnessPlayer& host = *players_.front();
  host.net->CreateRoom(options_.roomName, MatchRoom(maxPlayers, options_.weather));
  if (!StepUntil([&] { return host.net->InRoom(); }, kSetupTimeout)) {
    return Fail("the room \"" + options_.roomName + "\" could not be made (a room of that name may still exist)");
  }
  // Players join one at a time, each waited for, so they enter in the order of players_.
  for (size_t i = 1; i < players_.size(); ++i) {
    players_[i]->net->JoinRoom(options_.roomName);
    if (!StepUntil([&] { return players_[i]->net->InRoom(); }, kSetupTimeout)) {
      return Fail(players_[i]->name + " could not join the room \"" + options_.roomName + "\"");
    }
  }
  // Teams alternate blue, red; blue takes 0, 2, 4 ... and red 1, 3, 5 ... in player order.
  int nextBlue = 0, nextRed = 1;
  for (size_t i = 0; i < players_.size(); ++i) {
    HarnessPlayer& p = *players_[i];
    p.team = i % 2 == 0 ? Team::Blue : Team::Red;
    p.spawnIndex = p.team == Team::Blue ? nextBlue : nextRed;
    (p.team == Team::Blue ? nextBlue : nextRed) += 2;
    p.net->SetTeam(static_cast<uint8_t>(p.team));
    // Each player shows its own character, as the character screen would have stored it.
    const int skin = static_cast<int>(i % 12);
    {
      AppScope scope(*p.app);
      p.app->Service<PreferencesStore>().SetInt("SelectedCharacterIndex", skin);
    }
    p.net->SetLocalPlayerProperties({Prop(vocab::player::PlayerRank, 1),
                                     Prop(vocab::player::PlayerSkinIndex, static_cast<int32_t>(skin)),
                                     Prop(vocab::player::CharLevel, 1), Prop(vocab::player::Perks, "0-1,1-1"),
                                     Prop(vocab::player::ReadyStatus, true)});
  }
  // The first player writes the spawn index for each member, itself included. By now they are all
  // in the room and have their actor numbers.
  for (auto& p : players_) host.net->SetPlayerProperties(p->net->localActor(),
                                  {Prop(vocab::player::SpawnIndex, static_cast<int32_t>(p->spawnIndex))});
  std::vector<AIParticipant> bots;
  // A generator of its own, seeded from the run, gives the bots the same weapons whenever the seed
  // and bot count are the same.
  std::mt19937 draw(options_.seed);
  for (int b = 0; b < options_.bots; ++b) {
    AIParticipant bot;
    bot.nickName = "Bot" + std::to_string(b + 1);
    // Bots carry on the alternation where the humans stopped: after 3 humans, Bot1 is red at spawn
    // 3 and Bot2 is blue at spawn 4.
    bot.team = (static_cast<int>(players_.size()) + b) % 2 == 0 ? Team::Blue : Team::Red;
    bot.spawnIndex = bot.team == Team::Blue ? nextBlue : nextRed;
    (bot.team == Team::Blue ? nextBlue : nextRed) += 2;
    bot.characterIndex = b % 12;
    bot.weaponData = Utilit::GetRandomWeapons(draw);
    bots.push_back(bot);
  }
  // The bots are added inside each app's scope, from one finished list, so the clients hold the
  // same bots in the same order.
  for (size_t i = 0; i < players_.size(); ++i) {
    AppScope scope(*players_[i]->app);
    for (const AIParticipant& bot : bots) RoomAIList::AddAI(bot);
  }
  // Properties travel through the server, so the level is not loaded until each client sees the
  // full player count, with a spawn index and a non-zero team for each member. Loading earlier
  // could start the match scene with these values still absent.
  const bool propsSeen = StepUntilAll(
      [&](HarnessPlayer& p) {
        const net::NetRoom* room = p.net->room();
        if (!room || room->playerCount() != static_cast<int>(players_.size())) return false;
        for (auto& [actor, member] : room->players) {
          if (!member.Get(vocab::player::SpawnIndex.name) || member.team() == 0) return false;
        }
        return true;
      },
      kSetupTimeout);
  if (!propsSeen) return Fail("the teams and spawn points did not reach every player");
  for (auto& p : players_) {
    AppScope scope(*p->app);
    p->net->LoadLevel(kGameSceneName);
  }
  const bool loaded = StepUntilAll(
      [](HarnessPlayer& p) {
        AppScope scope(*p.app);
        return p.app->scene().name() == kGameSceneName && GameController::Instance() &&
               GameController::Instance()->localPlayer();
      },
      kSetupTimeout);
  return loaded || Fail("the match scene did not load on every player");
}

// Returns false so that a caller can record the reason and leave in one statement.
bool MatchHarness::Fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

GameController* MatchHarness::controller(int i) {
  return With(i, [] { return GameController::Instance(); });
}

// Returns a script that steers a player to push the ball toward the opposing goal. The app is
// captured by reference and must outlive the script. The aim sits behind a shared_ptr, so copies
// of the returned function continue the same aim.
std::function<InputState()> MatchHarness::Striker(App& app) {
  struct Aim {
    float aim = 0.f;
    float nextAim = 0.f;
  };
  auto state = std::make_shared<Aim>();
  return [&app, state] {
    InputState in;
    GameController* gc = app.scene().Instance<GameController>();
    GameObject* me = gc ? gc->localPlayer() : nullptr;
    BallID* ball = gc ? gc->ballHolder.ballID.get() : nullptr;
    Camera* cam = MainCamera(app.scene());
    // Until the match scene has a player, a ball and a camera, the input stays neutral.
    if (!me || !ball || !cam) return in;
    const Vec3 pos = me->transform().position();
    const Vec3 ballPos = ball->transform().position();
    // Attack the goal the other team defends: blue's own is element 0.
    const Vec3 goal = gc->GetGoalPost(gc->team == "blue" ? Team::Red : Team::Blue);
    const Vec3 toGoal = Normalized(Vec3(goal.x - ballPos.x, 0.f, goal.z - ballPos.z));
    // Come at the ball from behind, then run through it; each player aims a little off
    // the line, a new aim now and then, so that seeds give different matches.
    const auto now = static_cast<float>(app.time().time());
    if (now >= state->nextAim) {
      Random& random = app.Service<Random>();
      state->aim = random.Range(-kStrikerAimSpread, kStrikerAimSpread);
      // The next change comes 0.75 to 2.25 s later. Both draws use the app's own Random, so they
      // follow its seed.
      state->nextAim = now + random.Range(kStrikerAimHold * 0.5f, kStrikerAimHold * 1.5f);
    }
    // A horizontal perpendicular to the shot. With the ball at the origin, the goal along +x and
    // an aim of 1, side is (0, 0, -1) and the approach point is (-2.5, 0, -1).
    const Vec3 side = Normalized(Vec3(toGoal.z, 0.f, -toGoal.x));
    const Vec3 behind = ballPos - toGoal * 2.5f + side * state->aim;
    const Vec3 flatToBehind(behind.x - pos.x, 0.f, behind.z - pos.z);
    // True when the direction to the ball is within about 37 degrees of the direction from ball to
    // goal, so that running on pushes it goalward.
    const bool lined = Dot(Normalized(Vec3(ballPos.x - pos.x, 0.f, ballPos.z - pos.z)), toGoal) > 0.8f;
    // Coming within 1 m of the approach point also switches to the ball, so the player does not
    // linger there.
    const Vec3 target = lined || Magnitude(flatToBehind) < 1.f ? ballPos : behind;
    const Vec3 dir = Normalized(Vec3(target.x - pos.x, 0.f, target.z - pos.z));
    // Movement input is relative to the camera. Its axes are flattened and normalised again so
    // that a camera tilted downward does not weaken them; heading straight along the view gives
    // vertical 1 and horizontal 0.
    const Vec3 fwd = Normalized(Vec3(cam->transform().forward().x, 0.f, cam->transform().forward().z));
    const Vec3 right = Normalized(Vec3(cam->transform().right().x, 0.f, cam->transform().right().z));
    in.vertical = Dot(dir, fwd);
    in.horizontal = Dot(dir, right);
    return in;
  };
}

}  // namespace zv::game
