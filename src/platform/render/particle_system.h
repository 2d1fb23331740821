#pragma once
// A particle effect as plain state: particles are born at the emitter, move, fade and
// die, stepped by the frame time. The client draws them as camera-facing sprites.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace zv {

struct Particle {
  Vec3 position;  // world space (or the emitter's space with local simulation)
  Vec3 velocity;
  Color color;
  float size = 0.f;
  Color startColor;
  float startSize = 0.f;
  float age = 0.f;
  float lifetime = 1.f;
};

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };
enum class ParticleStopAction { None, Disable, Destroy };
enum class SimulationSpace { World, Local };

class ParticleSystem : public Component {
 public:
  struct MainModule {
    float duration = 5.f;
    bool loop = true;
    float startLifetime = 2.f;
    float startSpeed = 2.f;
    float startSize = 0.3f;
    Color startColor = Color::White();
    float gravityModifier = 0.f;
    int maxParticles = 500;
    bool playOnAwake = true;
    SimulationSpace simulationSpace = SimulationSpace::World;
    // What happens once the system has stopped and its last particle is gone.
    ParticleStopAction stopAction = ParticleStopAction::None;
  } main;
  struct Burst {
    float time = 0.f;
    int count = 10;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.f;
    std::vector<Burst> bursts;
  } emission;
  struct ShapeModule {
    ParticleShape shape = ParticleShape::Cone;
    float radius = 0.5f;
    float angle = 25.f;  // cone half-angle, degrees
    Vec3 boxSize{1.f};
  } shape;
  // Multiplies the start colour over a particle's life: alpha falls to `endAlpha`.
  float endAlpha = 0.f;
  // Size at the end of life relative to the start size.
  float endSizeFactor = 1.f;
  // A sprite's height relative to its width: below 1 for wisps that lie low.
  float heightScale = 1.f;
  // Per-particle spread of the start values (0 = all alike).
  float randomness = 0.3f;

  MaterialPtr material = std::make_shared<Material>("Particle");

  // Starts emitting (restarting the duration clock when stopped); with children, the
  // systems of the object's descendants too.
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Spawns `count` particles at once, whether or not the system plays.
  void Emit(int count);
  // Advances by `dt` seconds (what the frame's Update does with the frame time).
  void Simulate(float dt);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  // Emitting or with particles left; with children, any descendant counts.
  bool IsAlive(bool withChildren = true) const;
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return time_; }
  void SetSeed(uint32_t seed) { rng_ = seed ? seed : 1u; }

 protected:
  void Awake() override;
  // Play-on-awake waits for Start, so a builder can set the fields after AddComponent.
  void Start() override;
  void Update() override;

 private:
  template <class F>
  void ForSelfAndChildren(bool withChildren, F&& f);
  float Random01();
  float Spread();
  void Spawn();

  std::vector<Particle> particles_;
  float time_ = 0.f;
  float emitAccumulator_ = 0.f;
  size_t nextBurst_ = 0;
  uint32_t rng_ = 0x9E3779B9u;
  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
  bool seeded_ = false;
  bool awakePlayed_ = false;
};

}  // namespace zv
