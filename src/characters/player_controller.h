#pragma once
// Moves a human player's character with forces from the stick, relative to the orbit
// camera, with jump, dodge and a heavier fall.
#include <vector>

#include "characters/character_motor.h"

namespace zv::game {

class PlayerController : public CharacterMotor {
 protected:
  void FixedUpdate() override;
  void OnJumped() override;
  void OnBallTouched() override;
  void ClaimBallByMagnet(BallID& ball) override;
  void AfterTeleport() override;
  void MirrorControls(bool inverted) override;

 private:
  Transform* CameraTransform() const;
};

// Shows the character's chosen skin on every copy.
class PlayerModification : public Component {
 public:
  std::vector<Ref<GameObject>> playerSkins;
  int skinIndex = 0;

  void ApplySkin(int i);

 protected:
  void Awake() override;
  void Start() override;
};

}  // namespace zv::game
