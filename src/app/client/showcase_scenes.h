#pragma once
// Scenes that show one piece of the game's look for screenshots and the picture tests:
// every character look and portrait side by side, the pitch's markings up close, an award
// popup, the ball's outline.
#include "platform/core/app.h"

namespace zv::client {

// The twelve character looks in two rows of six, facing the camera.
inline constexpr const char* kCharacterLooksScene = "CharacterLooks";
// The match pitch seen from a character's height beside its halfway line: on the left the
// old painted picture ("pitch"), on the right the markings worked out per pixel.
inline constexpr const char* kPitchCloseUpScene = "PitchCloseUp";
// The goal popup over the pitch, grown to its full size after about 0.4 s.
inline constexpr const char* kGoalPopupScene = "GoalPopup";

// The twelve portraits in two rows of six, each with its look's name, and the award
// popups' six pictures below them.
inline constexpr const char* kPicturesScene = "Pictures";
// Two balls over the pitch: the left one with a magenta outline 6 px wide at 1080 lines,
// the right one with an outline of width 0.
inline constexpr const char* kBallOutlineScene = "BallOutline";

void RegisterShowcaseScenes(App& app);

}  // namespace zv::client
