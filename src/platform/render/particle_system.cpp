/*
 * Runs a particle emitter as state stepped by time. Awake seeds the random generator, Start may
 * call Play, and Update hands the frame time to Simulate. Simulate advances the clock, creates
 * particles through Emit and Spawn, moves and fades the live ones, removes the expired and finally
 * runs the stop action. Play, Stop, Pause and Clear only change the flags, clock and particle list
 * that Simulate works from.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"

namespace zv {

namespace {
constexpr float kGravity = -9.81f;
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Awake() {
  if (!seeded_) {
    // distinct but repeatable per object
    SetSeed(static_cast<uint32_t>(gameObject().id() * 2654435761u) ^ 0x5bd1e995u);
    seeded_ = true;
  }
}

void ParticleSystem::Start() {
  // Play sets awakePlayed_ too, so an effect that was played and stopped before Start is not
  // started again here.
  if (main.playOnAwake && !awakePlayed_) {
    awakePlayed_ = true;
    Play(false);
  }
}

void ParticleSystem::Update() { Simulate(app().time().deltaTime()); }

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    ps.awakePlayed_ = true;
    // A system already emitting keeps its clock and a paused one resumes where it was; otherwise
    // the clock, burst index and fractional carry start over. Live particles stay in every case.
    if (!ps.playing_ || !ps.emitting_) {
      if (!ps.paused_) {
        ps.time_ = 0.f;
        ps.nextBurst_ = 0;
        ps.emitAccumulator_ = 0.f;
      }
    }
    ps.playing_ = true;
    ps.emitting_ = true;
    ps.paused_ = false;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
  ForSelfAndChildren(withChildren, [behavior](ParticleSystem& ps) {
    // A plain stop leaves playing_ set, so Simulate can still see the last particle die and run
    // the stop action.
    ps.emitting_ = false;
    ps.paused_ = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) {
      ps.particles_.clear();
      ps.playing_ = false;
    }
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    if (ps.playing_) ps.paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  auto alive = [](const ParticleSystem& ps) { return ps.emitting_ || !ps.particles_.empty(); };
  if (!withChildren) return alive(*this);
  for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(true)) {
    if (alive(*ps)) return true;
  }
  return false;
}

float ParticleSystem::Random01() {
  // xorshift32: cheap, seeded per system, identical on every run
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1. A zero state would yield
  // zero forever, which is why SetSeed replaces 0 with 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

// A randomness of 0.3 gives factors from 0.7 to 1.3.
float ParticleSystem::Spread() { return 1.f + (Random01() * 2.f - 1.f) * randomness; }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  // At the limit the request is dropped: a burst of 10 with 495 of 500 alive adds 5.
  if (static_cast<int>(particles_.size()) >= main.maxParticles) return;
  Vec3 offset{0.f}, dir{0.f, 1.f, 0.f};
  float u = Random01() * 6.2831853f, v = Random01();
  switch (shape.shape) {
    case ParticleShape::Point: {
      float z = Random01() * 2.f - 1.f, r = std::sqrt(std::max(0.f, 1.f - z * z));
      dir = {r * std::cos(u), z, r * std::sin(u)};
      break;
    }
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere: {
      // A uniform height with a uniform angle spreads directions evenly over the sphere; a uniform
      // polar angle would crowd them at the poles.
      float z = Random01() * 2.f - 1.f, r = std::sqrt(std::max(0.f, 1.f - z * z));
      dir = {r * std::cos(u), z, r * std::sin(u)};
      if (shape.shape == ParticleShape::Hemisphere) dir.y = std::abs(dir.y);
      // Volume grows with the cube of the radius, so the cube root fills the ball evenly: v = 0.5
      // lands at about 0.79 of the radius.
      offset = dir * shape.radius * std::cbrt(v);
      break;
    }
    case ParticleShape::Cone: {
      // along the emitter's +y, opening by the cone angle
      float a = glm::radians(shape.angle) * std::sqrt(v);
      dir = {std::sin(a) * std::cos(u), std::cos(a), std::sin(a) * std::sin(u)};
      offset = Vec3{std::cos(u), 0.f, std::sin(u)} * shape.radius * std::sqrt(Random01());
      break;
    }
    case ParticleShape::Box:
      offset = (Vec3{Random01(), Random01(), Random01()} - Vec3(0.5f)) * shape.boxSize;
      dir = {0.f, 1.f, 0.f};
      break;
  }
  Particle p;
  // The minimum keeps Simulate's division of age by lifetime away from zero.
  p.lifetime = std::max(0.01f, main.startLifetime * Spread());
  p.size = p.startSize = main.startSize * Spread();
  p.color = p.startColor = main.startColor;
  float speed = main.startSpeed * Spread();
  // World particles take the emitter's transform once, at birth, so moving the emitter later
  // leaves them where they are.
  if (main.simulationSpace == SimulationSpace::World) {
    const Transform& t = transform();
    p.position = t.TransformPoint(offset);
    p.velocity = t.TransformDirection(dir) * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (paused_ || dt <= 0.f) return;
  if (emitting_) {
    float before = time_;
    time_ += dt;
    if (emission.enabled) {
      // Carries fractions between steps: at rate 10 and 0.016 s each step adds 0.16, so the
      // seventh reaches 1.12, emits one and keeps 0.12.
      emitAccumulator_ += emission.rateOverTime * dt;
      int n = static_cast<int>(emitAccumulator_);
      emitAccumulator_ -= static_cast<float>(n);
      Emit(n);
      for (; nextBurst_ < emission.bursts.size(); ++nextBurst_) {
        const Burst& b = emission.bursts[nextBurst_];
        // Stopping at the first later burst requires the list to be in ascending time order.
        if (b.time > time_) break;
        if (b.time >= before || before == 0.f) Emit(b.count);
      }
    }
    if (time_ >= main.duration) {
      if (main.loop) {
        // The overshoot is kept, so 5.01 with a duration of 5 continues at 0.01. The lower bound
        // avoids a zero divisor.
        time_ = std::fmod(time_, std::max(main.duration, 1e-3f));
        nextBurst_ = 0;
      } else {
        emitting_ = false;
      }
    }
  }
  Vec3 gravity{0.f, kGravity * main.gravityModifier, 0.f};
  // Particles born earlier in this call take the full step as well.
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    float life = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    p.color = p.startColor;
    // With endAlpha 0, a particle halfway through its life has half its starting alpha.
    p.color.a = p.startColor.a * (1.f + (endAlpha - 1.f) * life);
    p.size = p.startSize * (1.f + (endSizeFactor - 1.f) * life);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!emitting_ && particles_.empty() && playing_) {
    // Cleared before the action, so one run of the system triggers it once.
    playing_ = false;
    switch (main.stopAction) {
      case ParticleStopAction::Disable: gameObject().SetActive(false); break;
      case ParticleStopAction::Destroy: scene().Destroy(&gameObject()); break;
      case ParticleStopAction::None: break;
    }
  }
}

}  // namespace zv
