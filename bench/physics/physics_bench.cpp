// One fixed step of a match-sized scene: the stadium box, 8 capsule characters chasing
// a ball, everything dynamic and in motion.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/app.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace zv;

constexpr float kHalfWidth = 50.f, kHalfLength = 100.f, kHeight = 30.f, kWall = 1.f;
constexpr float kChaseForce = 1750.f;  // a character's move force
constexpr float kCharacterMass = 70.f;
constexpr int kCharacters = 8;

struct Match {
  App app;
  std::vector<Rigidbody*> characters;
  Rigidbody* ball = nullptr;
  int frame = 0;

  PhysicsWorld& physics() { return app.scene().System<PhysicsWorld>(); }

  void Box(const char* name, const Vec3& at, const Vec3& size) {
    GameObject* o = app.scene().CreateObject(name);
    o->SetTag("Stadium");
    o->transform().SetPosition(at);
    o->AddComponent<BoxCollider>()->SetSize(size);
  }

  Match() {
    Box("Floor", {0, -kWall / 2, 0}, {2 * kHalfWidth, kWall, 2 * kHalfLength});
    Box("Ceiling", {0, kHeight + kWall / 2, 0}, {2 * kHalfWidth, kWall, 2 * kHalfLength});
    Box("WallE", {kHalfWidth + kWall / 2, kHeight / 2, 0}, {kWall, kHeight, 2 * kHalfLength});
    Box("WallW", {-kHalfWidth - kWall / 2, kHeight / 2, 0}, {kWall, kHeight, 2 * kHalfLength});
    Box("WallN", {0, kHeight / 2, kHalfLength + kWall / 2}, {2 * kHalfWidth, kHeight, kWall});
    Box("WallS", {0, kHeight / 2, -kHalfLength - kWall / 2}, {2 * kHalfWidth, kHeight, kWall});
    for (int i = 0; i < kCharacters; ++i) {
      GameObject* c = app.scene().CreateObject("Character");
      float side = i % 2 ? -1.f : 1.f;
      c->transform().SetPosition({-30.f + 8.f * static_cast<float>(i), 0.9f, side * 40.f});
      auto* rb = c->AddComponent<Rigidbody>();
      rb->SetMass(kCharacterMass);
      rb->SetDrag(1.f);
      rb->SetFreezeRotation(true);
      auto* cap = c->AddComponent<CapsuleCollider>();
      cap->SetRadius(0.4f);
      cap->SetHeight(1.8f);
      characters.push_back(rb);
    }
    GameObject* b = app.scene().CreateObject("Ball");
    b->transform().SetPosition({0, 1, 0});
    ball = b->AddComponent<Rigidbody>();
    ball->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    auto* sphere = b->AddComponent<SphereCollider>();
    sphere->SetRadius(0.5f);
    sphere->SetMaterial({0.4f, 0.6f});
    for (int i = 0; i < 100; ++i) Step();  // land everything and make the contacts
  }

  void Step() {
    Vec3 target = ball->position();
    for (Rigidbody* c : characters) {
      Vec3 d = target - c->position();
      d.y = 0;
      c->AddForce(Normalized(d) * kChaseForce);
    }
    if (++frame % 25 == 0) ball->AddForce({(frame % 50 ? 1.f : -1.f) * 12.f, 6.f, 9.f}, ForceMode::VelocityChange);
    physics().FixedStep(0.02);
  }
};

void BM_FixedStepMatchScene(benchmark::State& state) {
  Match m;
  for (auto _ : state) m.Step();
  state.counters["bodies"] = static_cast<double>(m.physics().bodyCount());
  state.counters["shapes"] = static_cast<double>(m.physics().shapeCount());
}
BENCHMARK(BM_FixedStepMatchScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
