/*
 * Assembles characters, the ball and goalposts from primitive shapes, each a child object with its
 * own local position, scale and rotation. For a character, the index is wrapped into the tables,
 * the style supplies two colours, and one builder function adds parts through a Kit that carries
 * the shared materials. The character and ball functions return the materials they put on the
 * parts, so a caller can recolour or light them later without searching the objects.
 */
#include "content/art/art.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/render/mesh_renderer.h"

namespace zv::art {

namespace {
// The entry's index is the character index. BuildCharacterLook takes the two colours from here,
// while the silhouette comes from the builder at the same index in kLookBuilders.
const std::array<CharacterStyle, kCharacterCount> kStyles = {{
    {BodyShape::Round, Color::Bytes(236, 92, 92), Color::Bytes(255, 221, 87)},
    {BodyShape::Tall, Color::Bytes(92, 200, 120), Color::Bytes(40, 80, 50)},
    {BodyShape::Boxy, Color::Bytes(120, 130, 240), Color::Bytes(230, 230, 250)},
    {BodyShape::Pointy, Color::Bytes(250, 170, 60), Color::Bytes(120, 60, 20)},
    {BodyShape::Round, Color::Bytes(190, 110, 230), Color::Bytes(255, 160, 220)},
    {BodyShape::Tall, Color::Bytes(70, 190, 200), Color::Bytes(250, 250, 250)},
    {BodyShape::Boxy, Color::Bytes(160, 160, 160), Color::Bytes(240, 80, 60)},
    {BodyShape::Pointy, Color::Bytes(245, 235, 120), Color::Bytes(60, 120, 230)},
    {BodyShape::Round, Color::Bytes(60, 60, 70), Color::Bytes(80, 255, 200)},
    {BodyShape::Tall, Color::Bytes(255, 120, 170), Color::Bytes(255, 255, 255)},
    {BodyShape::Boxy, Color::Bytes(130, 90, 60), Color::Bytes(250, 200, 120)},
    {BodyShape::Pointy, Color::Bytes(240, 240, 250), Color::Bytes(255, 90, 90)},
}};

// Position, scale and rotation are relative to the parent. The sizes used below take a sphere or
// box as 1 across and a cylinder as 2 tall, so a cylinder's y scale is half its height.
MeshRenderer* Part(GameObject& parent, const char* name, PrimitiveType type, MaterialPtr mat, Vec3 pos, Vec3 scale,
                   Quat rot = kIdentity) {
  GameObject* go = parent.scene().CreateObject(name, &parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalScale(scale);
  go->transform().SetLocalRotation(rot);
  return go->AddComponent<MeshRenderer>(type, std::move(mat));
}
}  // namespace

// The second remainder handles negative indexes, for which C++ gives a negative first remainder:
// -1 becomes -1 + 12 = 11, and 12 becomes 0.
const CharacterStyle& StyleOf(int i) { return kStyles[static_cast<size_t>(((i % kCharacterCount) + kCharacterCount) % kCharacterCount)]; }

namespace {
// The parts of one look under its "Model" object; y = 0 is the character's centre, the
// feet at -0.9, the eyes towards +z.
struct Kit {
  // Both are references, so a Kit must not outlive the model and look it was made from;
  // BuildCharacterLook keeps it for a single builder call.
  GameObject& model;
  CharacterLook& look;
  // Shared by the parts of one character but left out of CharacterLook, so callers get no handle
  // for recolouring them.
  MaterialPtr white, ink;

  // Every part made this way points to the same material, so a later change to look.body shows on
  // all of them at once.
  MeshRenderer* Body(const char* name, PrimitiveType t, Vec3 pos, Vec3 scale, Quat rot = kIdentity) {
    return Part(model, name, t, look.body, pos, scale, rot);
  }
  MeshRenderer* Accent(const char* name, PrimitiveType t, Vec3 pos, Vec3 scale, Quat rot = kIdentity) {
    return Part(model, name, t, look.accent, pos, scale, rot);
  }
  MeshRenderer* Ink(const char* name, PrimitiveType t, Vec3 pos, Vec3 scale, Quat rot = kIdentity) {
    return Part(model, name, t, ink, pos, scale, rot);
  }
  // Two eyes on a head front at `z`, `apart` from the middle.
  void Eyes(float y, float z, float apart = 0.14f, float size = 0.2f) {
    for (float side : {-1.f, 1.f}) {
      // The pupil must come through the eyeball to be seen. With size 0.2 the eye ends 0.1 ahead
      // of its centre, while the pupil, centred 0.09 ahead with a radius of 0.045, reaches 0.135.
      Part(model, side < 0 ? "EyeL" : "EyeR", PrimitiveType::Sphere, white, {apart * side, y, z}, Vec3(size));
      Part(model, side < 0 ? "PupilL" : "PupilR", PrimitiveType::Sphere, ink, {apart * side, y, z + size * 0.45f},
           Vec3(size * 0.45f));
    }
  }
  // A pair of parts mirrored across x = 0 (`pos` and `rot` are the right one's).
  void Pair(const char* left, const char* right, PrimitiveType t, const MaterialPtr& m, Vec3 pos, Vec3 scale,
            Vec3 euler = Vec3(0.f)) {
    Part(model, right, t, m, pos, scale, Euler(euler));
    // A mirror image across x = 0 keeps the turn about x and reverses those about y and z. The
    // cub's right arm at x = 0.6 tilts 25 degrees, so the left one at -0.6 tilts -25; with equal
    // signs both would lean the same way.
    Part(model, left, t, m, {-pos.x, pos.y, pos.z}, scale, Euler(euler.x, -euler.y, -euler.z));
  }
  void Feet(float apart = 0.22f, Vec3 scale = {0.3f, 0.18f, 0.4f}) {
    // With the default height of 0.18 the soles end at -0.82 - 0.09 = -0.91, about the bottom of
    // the collider.
    Pair("FootL", "FootR", PrimitiveType::Sphere, look.accent, {apart, -0.82f, 0.1f}, scale);
  }
  // The belt in the team colour.
  void Belt(float y, float radius) {
    // The cylinder's width scale is a diameter, hence the doubling, and 0.05 is half the band's
    // height. No other part uses the team material, so a builder without a belt would show no team
    // colour.
    Part(model, "TeamBand", PrimitiveType::Cylinder, look.teamBand, {0, y, 0}, {radius * 2.f, 0.05f, radius * 2.f});
  }
};

// Round ears on a round body: a bear cub.
void Cub(Kit& k) {
  k.Body("Body", PrimitiveType::Sphere, {0, -0.25f, 0}, Vec3(1.15f));
  // A smaller sphere pushed forward: its front reaches z = 0.22 + 0.375 = 0.595 against the body's
  // 0.575, so it shows as a patch on the front.
  k.Accent("Belly", PrimitiveType::Sphere, {0, -0.3f, 0.22f}, {0.75f, 0.8f, 0.75f});
  k.Body("Head", PrimitiveType::Sphere, {0, 0.48f, 0}, Vec3(0.8f));
  k.Pair("EarL", "EarR", PrimitiveType::Sphere, k.look.accent, {0.3f, 0.84f, 0}, Vec3(0.28f));
  k.Accent("Snout", PrimitiveType::Sphere, {0, 0.4f, 0.34f}, {0.3f, 0.22f, 0.2f});
  k.Pair("ArmL", "ArmR", PrimitiveType::Sphere, k.look.body, {0.6f, -0.15f, 0.1f}, {0.3f, 0.45f, 0.3f}, {0, 0, 25});
  k.Eyes(0.58f, 0.3f);
  k.Belt(-0.55f, 0.4f);
  k.Feet();
}

// A tall stalk with two leaves on top and long thin arms.
void Sprout(Kit& k) {
  k.Body("Body", PrimitiveType::Capsule, {0, -0.15f, 0}, {0.7f, 0.75f, 0.7f});
  k.Body("Head", PrimitiveType::Sphere, {0, 0.52f, 0}, Vec3(0.66f));
  k.Accent("Stem", PrimitiveType::Cylinder, {0, 0.9f, 0}, {0.06f, 0.1f, 0.06f});
  k.Pair("LeafL", "LeafR", PrimitiveType::Sphere, k.look.accent, {0.2f, 1.02f, 0}, {0.42f, 0.1f, 0.2f}, {0, 0, 25});
  k.Pair("ArmL", "ArmR", PrimitiveType::Capsule, k.look.body, {0.45f, -0.2f, 0}, {0.14f, 0.3f, 0.14f}, {0, 0, 20});
  // The hands sit at the lower ends of the arms: a half length of 0.3 tilted 20 degrees from
  // (0.45, -0.2) ends near (0.55, -0.48). Moving or tilting the arms means moving the hands too.
  k.Pair("HandL", "HandR", PrimitiveType::Sphere, k.look.accent, {0.56f, -0.5f, 0}, Vec3(0.18f));
  k.Eyes(0.56f, 0.26f, 0.13f, 0.18f);
  k.Belt(-0.3f, 0.36f);
  k.Feet(0.18f);
}

// Box body and head, a visor, boxy arms and an aerial: a robot.
void Robot(Kit& k) {
  k.Body("Body", PrimitiveType::Box, {0, -0.25f, 0}, {0.95f, 0.95f, 0.75f});
  k.Body("Head", PrimitiveType::Box, {0, 0.5f, 0}, {0.72f, 0.56f, 0.66f});
  // Takes the place of eyes. It is centred on the head's front face, z = 0.66 / 2 = 0.33, so half
  // of its depth stands out; set 0.03 further back, it would vanish into the head.
  k.Accent("Visor", PrimitiveType::Box, {0, 0.52f, 0.33f}, {0.58f, 0.2f, 0.06f});
  k.Accent("Aerial", PrimitiveType::Cylinder, {0.22f, 0.92f, 0}, {0.05f, 0.16f, 0.05f});
  k.Accent("AerialTip", PrimitiveType::Sphere, {0.22f, 1.1f, 0}, Vec3(0.12f));
  k.Pair("ShoulderL", "ShoulderR", PrimitiveType::Box, k.look.accent, {0.58f, 0.1f, 0}, {0.26f, 0.22f, 0.4f});
  k.Pair("ArmL", "ArmR", PrimitiveType::Box, k.look.body, {0.6f, -0.3f, 0.05f}, {0.2f, 0.6f, 0.22f});
  k.Accent("Panel", PrimitiveType::Box, {0, -0.2f, 0.38f}, {0.4f, 0.3f, 0.04f});
  k.Belt(-0.55f, 0.52f);
  k.Feet(0.25f, {0.34f, 0.18f, 0.44f});
}

// A cone robe, a wide-brimmed pointed hat and a staff.
void Wizard(Kit& k) {
  // A cone is placed by its base, not its middle: the robe rises from -0.9 to -0.9 + 1.3 = 0.4,
  // and its point ends inside the head.
  k.Body("Body", PrimitiveType::Cone, {0, -0.9f, 0}, {1.15f, 1.3f, 1.15f});
  k.Body("Head", PrimitiveType::Sphere, {0, 0.42f, 0}, Vec3(0.62f));
  k.Accent("Brim", PrimitiveType::Cylinder, {0, 0.64f, 0}, {0.95f, 0.03f, 0.95f});
  k.Accent("Hat", PrimitiveType::Cone, {0, 0.65f, 0}, {0.55f, 0.65f, 0.55f}, Euler(-12, 0, 0));
  k.Accent("Staff", PrimitiveType::Cylinder, {0.55f, -0.05f, 0.15f}, {0.06f, 0.85f, 0.06f});
  k.Body("Orb", PrimitiveType::Sphere, {0.55f, 0.85f, 0.15f}, Vec3(0.22f));
  k.Eyes(0.44f, 0.25f, 0.12f, 0.17f);
  k.Belt(-0.35f, 0.3f);
  k.Feet(0.2f);
}

// Long upright ears and a puff of a tail: a bunny.
void Bunny(Kit& k) {
  k.Body("Body", PrimitiveType::Sphere, {0, -0.3f, 0}, {1.0f, 1.05f, 0.95f});
  k.Body("Head", PrimitiveType::Sphere, {0, 0.4f, 0}, Vec3(0.72f));
  k.Pair("EarL", "EarR", PrimitiveType::Capsule, k.look.body, {0.17f, 0.95f, -0.05f}, {0.18f, 0.3f, 0.1f}, {0, 0, -10});
  // Same place and tilt as the outer ear but 0.05 further forward, so that it shows from the
  // front; the two pairs must be changed together.
  k.Pair("EarInL", "EarInR", PrimitiveType::Capsule, k.look.accent, {0.17f, 0.95f, 0.0f}, {0.1f, 0.24f, 0.06f}, {0, 0, -10});
  k.Accent("Tail", PrimitiveType::Sphere, {0, -0.4f, -0.5f}, Vec3(0.35f));
  k.Accent("Nose", PrimitiveType::Sphere, {0, 0.34f, 0.36f}, Vec3(0.1f));
  k.Eyes(0.48f, 0.28f);
  k.Belt(-0.3f, 0.47f);
  k.Feet(0.22f, {0.3f, 0.16f, 0.5f});
}

// A helmet with a plume, and a shield on the arm: a knight.
void Knight(Kit& k) {
  k.Body("Body", PrimitiveType::Capsule, {0, -0.15f, 0}, {0.82f, 0.7f, 0.75f});
  k.Body("Helmet", PrimitiveType::Cylinder, {0, 0.5f, 0}, {0.64f, 0.3f, 0.64f});
  k.Body("HelmetTop", PrimitiveType::Sphere, {0, 0.78f, 0}, {0.64f, 0.36f, 0.64f});
  k.Accent("Slit", PrimitiveType::Box, {0, 0.52f, 0.3f}, {0.44f, 0.08f, 0.08f});
  k.Accent("Plume", PrimitiveType::Box, {0, 1.02f, -0.08f}, {0.1f, 0.3f, 0.5f});
  k.Accent("Shield", PrimitiveType::Box, {-0.5f, -0.15f, 0.12f}, {0.08f, 0.62f, 0.46f});
  // The shield's outer face is at x = -0.5 - 0.04 = -0.54, so a boss centred at -0.55 stands out
  // by about half.
  k.Body("Boss", PrimitiveType::Sphere, {-0.55f, -0.15f, 0.12f}, Vec3(0.16f));
  k.Pair("PauldronL", "PauldronR", PrimitiveType::Sphere, k.look.accent, {0.4f, 0.18f, 0}, {0.32f, 0.2f, 0.36f});
  k.Belt(-0.25f, 0.42f);
  k.Feet();
}

// Squat and wide, two cannon arms and a beacon: a tank.
void Tank(Kit& k) {
  k.Body("Body", PrimitiveType::Box, {0, -0.35f, 0}, {1.3f, 0.8f, 0.9f});
  // A quarter turn about x lays the capsule along z, so its y scale becomes the length of the
  // track. The tracks stand in for feet, and the cannons below are turned forward in the same way.
  k.Pair("TrackL", "TrackR", PrimitiveType::Capsule, k.look.accent, {0.62f, -0.72f, 0}, {0.24f, 0.5f, 0.24f}, {90, 0, 0});
  k.Body("Dome", PrimitiveType::Sphere, {0, 0.22f, 0}, {0.8f, 0.6f, 0.8f});
  k.Pair("CannonL", "CannonR", PrimitiveType::Cylinder, k.look.accent, {0.45f, 0.05f, 0.45f}, {0.16f, 0.32f, 0.16f}, {90, 0, 0});
  k.Accent("Beacon", PrimitiveType::Sphere, {0, 0.58f, -0.05f}, {0.2f, 0.24f, 0.2f});
  k.Eyes(0.3f, 0.3f, 0.13f, 0.17f);
  k.Belt(-0.02f, 0.4f);
}

// A rocket: a cylinder with a nose cone and fins, its porthole for a face.
void Rocket(Kit& k) {
  k.Body("Body", PrimitiveType::Cylinder, {0, -0.2f, 0}, {0.8f, 0.55f, 0.8f});
  k.Accent("Nose", PrimitiveType::Cone, {0, 0.35f, 0}, {0.8f, 0.65f, 0.8f});
  k.Accent("Tip", PrimitiveType::Sphere, {0, 1.0f, 0}, Vec3(0.12f));
  for (int i = 0; i < 3; ++i) {
    // The fins stand at 180, 300 and 60 degrees, the first straight behind, which leaves the front
    // free for the face. Turning each by its own angle points its 0.34 depth outwards from the
    // hull.
    const float a = 120.f * static_cast<float>(i) + 180.f;
    const float r = glm::radians(a);
    k.Accent("Fin", PrimitiveType::Box, {std::sin(r) * 0.45f, -0.62f, std::cos(r) * 0.45f}, {0.06f, 0.4f, 0.34f},
             Euler(0, a, 0));
  }
  k.Accent("Porthole", PrimitiveType::Cylinder, {0, 0.05f, 0.34f}, {0.5f, 0.04f, 0.5f}, Euler(90, 0, 0));
  k.Eyes(0.08f, 0.37f, 0.1f, 0.16f);
  // Turned upside down, the cone points from its base at -0.75 down to -0.9, so the flame reaches
  // the ground where other looks have feet.
  k.Accent("Flame", PrimitiveType::Cone, {0, -0.75f, 0}, {0.45f, 0.15f, 0.45f}, Euler(180, 0, 0));
  k.Belt(-0.45f, 0.41f);
}

// A dark blob with a headband whose tails fly behind: a ninja.
void Ninja(Kit& k) {
  k.Body("Body", PrimitiveType::Sphere, {0, -0.3f, 0}, {1.05f, 1.1f, 1.0f});
  k.Body("Head", PrimitiveType::Sphere, {0, 0.45f, 0}, Vec3(0.78f));
  k.Accent("Headband", PrimitiveType::Cylinder, {0, 0.55f, 0}, {0.8f, 0.07f, 0.8f});
  k.Pair("TailL", "TailR", PrimitiveType::Box, k.look.accent, {0.1f, 0.5f, -0.55f}, {0.08f, 0.06f, 0.45f}, {20, 20, 0});
  k.Accent("Mask", PrimitiveType::Box, {0, 0.46f, 0.3f}, {0.5f, 0.16f, 0.2f});
  // The mirrored tilts make the blades lean together: the right one's upper end is at x = 0.22 -
  // 0.45 * sin(30) = -0.005, so they meet behind the head.
  k.Pair("BladeL", "BladeR", PrimitiveType::Box, k.white, {0.22f, 0.1f, -0.45f}, {0.06f, 0.9f, 0.04f}, {0, 0, 30});
  // The mask's front is at z = 0.4, so the eyes are set at 0.36 with a radius of 0.07 to come
  // through it.
  k.Eyes(0.47f, 0.36f, 0.12f, 0.14f);
  k.Belt(-0.3f, 0.5f);
  k.Feet(0.22f, {0.28f, 0.16f, 0.38f});
}

// A horn and a mane down the back: a unicorn.
void Unicorn(Kit& k) {
  k.Body("Body", PrimitiveType::Capsule, {0, -0.2f, 0}, {0.85f, 0.68f, 0.8f});
  k.Body("Head", PrimitiveType::Sphere, {0, 0.5f, 0.04f}, {0.7f, 0.72f, 0.76f});
  k.Body("Muzzle", PrimitiveType::Sphere, {0, 0.4f, 0.34f}, {0.42f, 0.32f, 0.3f});
  k.Accent("Horn", PrimitiveType::Cone, {0, 0.8f, 0.16f}, {0.14f, 0.5f, 0.14f}, Euler(25, 0, 0));
  for (int i = 0; i < 4; ++i) {
    const float t = static_cast<float>(i);
    // Steps down and back from (0.78, -0.26) to (0.12, -0.44) in y and z. The step of 0.22 is less
    // than a tuft's height of 0.26, so the tufts overlap without gaps.
    k.Accent("Mane", PrimitiveType::Sphere, {0, 0.78f - 0.22f * t, -0.26f - 0.06f * t}, {0.18f, 0.26f, 0.22f});
  }
  k.Pair("EarL", "EarR", PrimitiveType::Cone, k.look.body, {0.2f, 0.78f, -0.02f}, {0.14f, 0.22f, 0.1f}, {0, 0, -15});
  k.Eyes(0.58f, 0.28f, 0.16f, 0.17f);
  k.Belt(-0.3f, 0.43f);
  k.Feet(0.22f, {0.26f, 0.2f, 0.32f});
}

// A horned helmet over a big beard: a viking.
void Viking(Kit& k) {
  k.Body("Body", PrimitiveType::Box, {0, -0.3f, 0}, {0.95f, 0.9f, 0.8f});
  k.Body("Head", PrimitiveType::Sphere, {0, 0.45f, 0}, Vec3(0.72f));
  k.Accent("Helmet", PrimitiveType::Sphere, {0, 0.62f, 0}, {0.76f, 0.46f, 0.76f});
  // Each horn pivots on its base at the helmet's side; the right one's -55 degrees swings its tip
  // outwards and up, to about (0.72, 0.94).
  k.Pair("HornL", "HornR", PrimitiveType::Cone, k.white, {0.38f, 0.7f, 0}, {0.16f, 0.42f, 0.16f}, {0, 0, -55});
  k.Accent("Beard", PrimitiveType::Box, {0, 0.18f, 0.3f}, {0.5f, 0.42f, 0.18f}, Euler(-10, 0, 0));
  k.Pair("ArmL", "ArmR", PrimitiveType::Capsule, k.look.body, {0.58f, -0.25f, 0}, {0.24f, 0.3f, 0.24f}, {0, 0, 12});
  k.Eyes(0.5f, 0.3f, 0.13f, 0.16f);
  k.Belt(-0.55f, 0.5f);
  k.Feet(0.24f, {0.34f, 0.2f, 0.44f});
}

// Three stacked snowballs, a carrot nose and a top hat: a snowman.
void Snowman(Kit& k) {
  // The balls overlap so that no gap shows: the base ends at y = -0.005, while the middle one
  // starts at -0.31.
  k.Body("Base", PrimitiveType::Sphere, {0, -0.48f, 0}, Vec3(0.95f));
  k.Body("Middle", PrimitiveType::Sphere, {0, 0.05f, 0}, Vec3(0.72f));
  k.Body("Head", PrimitiveType::Sphere, {0, 0.5f, 0}, Vec3(0.55f));
  k.Accent("Scarf", PrimitiveType::Cylinder, {0, 0.27f, 0}, {0.56f, 0.06f, 0.56f});
  k.Accent("ScarfEnd", PrimitiveType::Box, {0.16f, 0.1f, 0.26f}, {0.12f, 0.3f, 0.05f}, Euler(0, 0, 10));
  // The quarter turn about x aims the cone forward, from z = 0.26 inside the head to 0.52.
  k.Accent("Carrot", PrimitiveType::Cone, {0, 0.48f, 0.26f}, {0.1f, 0.26f, 0.1f}, Euler(90, 0, 0));
  k.Ink("HatBrim", PrimitiveType::Cylinder, {0, 0.74f, 0}, {0.56f, 0.025f, 0.56f});
  k.Ink("Hat", PrimitiveType::Cylinder, {0, 0.9f, 0}, {0.36f, 0.16f, 0.36f});
  k.Pair("TwigL", "TwigR", PrimitiveType::Cylinder, k.ink, {0.5f, 0.12f, 0}, {0.04f, 0.24f, 0.04f}, {0, 0, -60});
  k.Eyes(0.56f, 0.22f, 0.1f, 0.12f);
  k.Belt(-0.2f, 0.3f);
}

using LookBuilder = void (*)(Kit&);
// One builder per character index: every look has a silhouette of its own.
constexpr std::array<LookBuilder, kCharacterCount> kLookBuilders = {
    Cub, Sprout, Robot, Wizard, Bunny, Knight, Tank, Rocket, Ninja, Unicorn, Viking, Snowman};
// Must keep the order of kLookBuilders and kStyles: index 3 is the wizard's colours, builder and
// name.
constexpr std::array<const char*, kCharacterCount> kLookNames = {
    "Cub", "Sprout", "Robot", "Wizard", "Bunny", "Knight", "Tank", "Rocket", "Ninja", "Unicorn", "Viking", "Snowman"};
}  // namespace

const char* LookName(int characterIndex) {
  return kLookNames[static_cast<size_t>(((characterIndex % kCharacterCount) + kCharacterCount) % kCharacterCount)];
}

CharacterLook BuildCharacterLook(GameObject& root, int characterIndex, const Color& teamColor) {
  const CharacterStyle& st = StyleOf(characterIndex);
  // The materials must exist before the builder runs, because the parts take their pointers from
  // `look`; the returned copy then refers to the materials actually on the model.
  CharacterLook look{MakeMaterial(st.body), MakeMaterial(st.accent), MakeMaterial(teamColor)};
  GameObject* model = root.scene().CreateObject("Model", &root);
  Kit kit{*model, look, MakeMaterial(Color::White()), MakeMaterial(Color::Bytes(20, 20, 30))};
  const int i = ((characterIndex % kCharacterCount) + kCharacterCount) % kCharacterCount;
  kLookBuilders[static_cast<size_t>(i)](kit);
  return look;
}

BallLook BuildBallLook(GameObject& root, float radius) {
  BallLook look;
  look.body = MakeMaterial(Color::Bytes(235, 238, 245));
  GameObject* body = root.scene().CreateObject("BallBody", &root);
  body->transform().SetLocalScale(Vec3(radius * 2.f));
  body->AddComponent<MeshRenderer>(PrimitiveType::Sphere, look.body);
  // a dark seam band so spin reads
  auto seam = MakeMaterial(Color::Bytes(50, 56, 70));
  // The seam and lights hang from the root, not from the scaled body, whose scale would otherwise
  // apply to them a second time.
  GameObject* band = root.scene().CreateObject("Seam", &root);
  // Slightly wider than the ball's diameter of 2 * radius, so the band stands out from the surface
  // instead of being buried in it.
  band->transform().SetLocalScale({radius * 2.02f, radius * 0.12f, radius * 2.02f});
  band->AddComponent<MeshRenderer>(PrimitiveType::Cylinder, seam);
  for (int i = 0; i < kBallLightCount; ++i) {
    // One material per light lets each be switched alone. Only the glow colour is set here; the
    // "_EMISSION" keyword is left to the caller.
    auto m = MakeMaterial(Color::Bytes(70, 90, 110));
    m->SetColor("_EmissionColor", Color{0.3f, 0.95f, 1.4f, 1.f});
    look.lights[static_cast<size_t>(i)] = m;
    // Light 0 faces +z and light 1 is at (0.87, 0, 0.5) times the radius. The 60 degrees are 360 /
    // 6, so another kBallLightCount needs another step.
    float a = glm::radians(60.f * i);
    GameObject* light = root.scene().CreateObject("Light" + std::to_string(i), &root);
    light->transform().SetLocalPosition(Vec3{std::sin(a), 0.f, std::cos(a)} * radius);
    light->transform().SetLocalScale(Vec3(radius * 0.38f));
    light->AddComponent<MeshRenderer>(PrimitiveType::Sphere, m);
  }
  return look;
}

void BuildGoalpostLook(GameObject& root, const Color& teamColor, float width, float height, float depth) {
  auto frame = MakeMaterial(teamColor);
  auto white = MakeMaterial(Color::Bytes(245, 245, 245));
  auto net = MakeMaterial(Color{teamColor.r, teamColor.g, teamColor.b, 0.28f});
  // The net's opacity of 0.28 needs a blended mode to let the background show through.
  net->SetBlendMode(BlendMode::Transparent);
  float post = 0.35f;
  float hw = width * 0.5f;
  for (float side : {-1.f, 1.f}) {
    // The goal's depth runs towards -z from the mouth at z = 0. Half the height serves as both the
    // centre and the cylinder's y scale, so a post runs from 0 to `height`.
    Part(root, "Post", PrimitiveType::Cylinder, white, {side * hw, height * 0.5f, 0}, {post, height * 0.5f, post});
    Part(root, "BackPost", PrimitiveType::Cylinder, frame, {side * hw, height * 0.5f, -depth}, {post * 0.7f, height * 0.5f, post * 0.7f});
    Part(root, "SideNet", PrimitiveType::Box, net, {side * hw, height * 0.5f, -depth * 0.5f}, {0.05f, height, depth});
  }
  // Turned about z, the cylinder lies along x, so its y scale of half the width spans both posts.
  Part(root, "Crossbar", PrimitiveType::Cylinder, white, {0, height, 0}, {post, hw, post}, Euler(0, 0, 90));
  Part(root, "BackBar", PrimitiveType::Cylinder, frame, {0, height, -depth}, {post * 0.7f, hw, post * 0.7f}, Euler(0, 0, 90));
  Part(root, "BackNet", PrimitiveType::Box, net, {0, height * 0.5f, -depth}, {width, height, 0.05f});
  Part(root, "TopNet", PrimitiveType::Box, net, {0, height, -depth * 0.5f}, {width, 0.05f, depth});
  Part(root, "Mouth", PrimitiveType::Box, frame, {0, 0.02f, -depth * 0.5f}, {width, 0.04f, depth});
}

}  // namespace zv::art
