#pragma once
// The game's look, made in code: character bodies per character index, the ball with
// its six lights, goalposts, and the pictures (portraits, weapon icons, badges, pitch).
#include <array>
#include <string>

#include "platform/core/game_object.h"
#include "platform/render/image.h"
#include "platform/render/material.h"

namespace zv::art {

inline constexpr int kCharacterCount = 12;
inline constexpr int kWeaponIconCount = 24;
inline constexpr int kBadgeCount = 10;
inline constexpr int kPerkBackgroundCount = 4;  // not learned, levels 1 to 3
inline constexpr int kBallLightCount = 6;
// The award popups' pictures: first, fastest, hat-trick, winning and overtime goal, then
// the ordinary goal.
inline constexpr int kAwardCount = 6;

enum class BodyShape { Round, Tall, Boxy, Pointy };

struct CharacterStyle {
  BodyShape shape;
  Color body;
  Color accent;
};

// Index wraps into 0..11.
const CharacterStyle& StyleOf(int characterIndex);

struct CharacterLook {
  MaterialPtr body;
  MaterialPtr accent;
  MaterialPtr teamBand;
};
// The name of a character's look ("Cub", "Robot", ...), for tests and tools.
const char* LookName(int characterIndex);
// Children of `root` (under one "Model" object) composing the look of the character:
// each index has a silhouette of its own (ears, hats, horns, fins, ...), drawing only;
// about 1.8 m tall standing on y = -0.9 .. 0.9
// (a capsule collider's extent), eyes towards +z.
CharacterLook BuildCharacterLook(GameObject& root, int characterIndex, const Color& teamColor);

struct BallLook {
  MaterialPtr body;
  std::array<MaterialPtr, kBallLightCount> lights;
};
// A ball of `radius` with six lights around its equator; lights glow when their
// material's "_EMISSION" keyword is on.
BallLook BuildBallLook(GameObject& root, float radius);

// Two posts, a crossbar and a see-through net in the team's colour; the mouth faces +z
// of `root`, centred on it, standing on y = 0.
void BuildGoalpostLook(GameObject& root, const Color& teamColor, float width, float height, float depth);

Image MakePortrait(int characterIndex, int size = 128);
Image MakeWeaponIcon(int weapon, int size = 128);
Image MakeBadge(int rank, int size = 128);
// An award's medal by its index (see kAwardCount).
Image MakeAwardPicture(int award, int size = 128);
// "award/0" to "award/4" by score type; "award/goal" for the ordinary goal.
std::string AwardPictureName(int award);
Image MakePitch(int width = 512, int height = 1024);
// A perk tile's background by perk level (0: not learned).
Image MakePerkBackground(int level, int size = 128);
// A referral mark: an empty ring, or filled once a friend joined.
Image MakeReferralMark(bool filled, int size = 64);
// A target marker (a pin) and an edge arrow pointing right, both white to be tinted.
Image MakeMarker(int size = 64);
Image MakeEdgeArrow(int size = 64);
// The match pitch's surface for a plane: grass with mowing stripes and field markings
// (touchlines, halfway line, centre circle and spot, a box before each goal), worked out
// per pixel by the renderer's "Pitch" shader so they stay sharp up close.
MaterialPtr MakePitchMaterial();

// The match's on-screen controls in the default (red) set or the blue team's set.
enum class HudControl { Jump, Dodge, JoystickBackground, JoystickKnob, Pause, Chat };
inline constexpr int kHudControlCount = 6;
Image MakeHudControl(HudControl control, bool blue, int size);
// The pixels across that the library's picture of `control` has.
int HudControlSize(HudControl control);
// "hud/jump", "hud/jump_blue", ... by control.
std::string HudControlName(HudControl control, bool blue);
// An open eye, white to be tinted: held, it shows a password.
Image MakeEyeIcon(int size = 64);
// One frame of the loading spinner: dots round a ring, the `frame`-th brightest.
inline constexpr int kSpinnerFrames = 8;
Image MakeSpinnerFrame(int frame, int size = 96);

// Adds "portrait/<i>", "weapon/<i>", "badge/<i>", "award/<i>", "award/goal", "perkbg/<i>", "pitch", "marker/target",
// "marker/arrow", "referral/empty", "referral/filled", the on-screen controls, "icon/eye"
// and "spinner/<i>" to the library.
void RegisterPictures(TextureLibrary& library);

}  // namespace zv::art
