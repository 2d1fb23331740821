#pragma once
// Where things stand in the match scene and what they weigh: the scene data of the
// stadium, one place, each value with why it has it.
#include <array>

#include "platform/core/math.h"

namespace zv::game::layout {

// The pitch: x -50..50, z -100..100. Blue defends +z, red -z.
inline constexpr float kHalfWidth = 50.f;
inline constexpr float kHalfLength = 100.f;
inline constexpr float kWallHeight = 20.f;   // high enough that a blasted player stays in
inline constexpr float kCeilingHeight = 30.f;
inline constexpr float kWallThickness = 2.f;

// Goals sit inside the end walls: mouth 20 m wide and 8 m high, 6 m deep, so the ball
// (radius 1.2) fits wholly inside the volume with room to spare.
inline constexpr float kGoalWidth = 20.f;
inline constexpr float kGoalHeight = 8.f;
inline constexpr float kGoalDepth = 6.f;
inline constexpr float kGoalMouthZ = kHalfLength - kGoalDepth;  // 94
// The blast after a goal starts a little in front of the mouth and low, so players are
// thrown up and away from the goal.
inline constexpr float kBlastOffset = 10.f;

// Characters: 1.8 m capsules of 70 kg. With force 1750 and drag 2.5 they top out near
// 10 m/s (F / (m * drag)) and reach it in about a second.
inline constexpr float kCharacterRadius = 0.5f;
inline constexpr float kCharacterHeight = 1.8f;
inline constexpr float kCharacterMass = 70.f;
inline constexpr float kCharacterDrag = 2.5f;
inline constexpr float kJumpSpeed = 8.f;      // about 3 m high
inline constexpr float kDodgeImpulse = 700.f;  // 10 m/s burst, braked over the next second
// A gentle downward push while controlled keeps characters from floating off bumps.
inline constexpr float kCharacterDownForce = 200.f;

// The ball: radius 1.2 m, 1 kg. A contact push of 150 x 9 m/s for one 0.02 s step gives
// about 27 m/s, the hard-shot end of what reads well on a 200 m pitch.
inline constexpr float kBallRadius = 1.2f;
inline constexpr float kBallMass = 1.f;
inline constexpr float kBallDrag = 0.25f;
inline constexpr float kBallAngularDrag = 0.5f;
inline constexpr float kBallBounciness = 0.55f;
// Extra downward pull so a kicked ball comes back to the floor quickly.
inline constexpr float kBallConstantForce = -6.f;

inline constexpr float kSpawnY = 1.f;
// Spawn points: blue (even) in the +z half, red (odd) mirrored in the -z half.
inline const std::array<Vec3, 10> kSpawnPositions = {{
    {-12.f, kSpawnY, 30.f}, {-12.f, kSpawnY, -30.f}, {12.f, kSpawnY, 30.f},  {12.f, kSpawnY, -30.f},
    {0.f, kSpawnY, 45.f},   {0.f, kSpawnY, -45.f},   {-20.f, kSpawnY, 60.f}, {-20.f, kSpawnY, -60.f},
    {20.f, kSpawnY, 60.f},  {20.f, kSpawnY, -60.f},
}};
// Camera yaw and tilt per spawn: blue looks down the pitch towards -z, red towards +z.
inline constexpr float kBlueYaw = 180.f;
inline constexpr float kRedYaw = 0.f;
inline constexpr float kSpawnTilt = 18.f;
// Teleport points near each team's own goal: [0] blue, [1] red.
inline const std::array<Vec3, 2> kTeleportPoints = {{{0.f, kSpawnY, 80.f}, {0.f, kSpawnY, -80.f}}};
inline const Vec3 kBallSpawn{0.f, 3.f, 0.f};

// Vacuum: reaches the near third of the pitch; about 10 m/s² on the ball at 50 m, so it
// drifts in over a few seconds unless somebody kicks it away.
inline constexpr float kVacuumRadius = 60.f;
inline constexpr float kVacuumForce = 12.f;

// The closing shot: the winners stand in a row at the middle of the pitch, facing the
// camera point a few metres in front of them.
inline const std::array<Vec3, 4> kFinalStandingPositions = {
    {{0.f, kSpawnY, 0.f}, {-2.5f, kSpawnY, 0.f}, {2.5f, kSpawnY, 0.f}, {-5.f, kSpawnY, 0.f}}};
inline const Vec3 kFinalCamPoint{0.f, 1.5f, 0.f};
inline constexpr float kFinalCamYaw = 125.f;
inline constexpr float kFinalCamTilt = 0.f;

// Layers.
inline constexpr int kLayerDefault = 0;
inline constexpr int kLayerUI = 5;
inline constexpr int kLayerStadium = 8;
inline constexpr int kLayerPlayer = 9;
inline constexpr int kLayerBall = 10;
inline constexpr int kLayerGoal = 11;

}  // namespace zv::game::layout
