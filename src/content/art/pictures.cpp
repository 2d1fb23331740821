#include <algorithm>
#include <cmath>
#include <string>

#include "content/art/art.h"

namespace zv::art {

namespace {
constexpr float kPi = 3.14159265f;
const Color kWhite = Color::White();
// The dark counterpart of kWhite: pupils, outlines and the marks that must show up on white
// shapes.
const Color kInk = Color::Bytes(24, 28, 44);

// Outline of a star with the given number of points, as points * 2 vertices that alternate between
// the outer and inner radius. The default turn of -90 degrees puts the first tip at the top, since
// y grows downwards. Equal radii give a regular polygon instead: 12 points make a 24-sided
// near-circle, which MakeMarker uses. The outline is concave when the radii differ, so it needs a
// polygon fill that copes with that.
std::vector<Vec2> Star(Vec2 c, float outer, float inner, int points, float turn = -kPi / 2) {
  std::vector<Vec2> p;
  for (int i = 0; i < points * 2; ++i) {
    // Vertices are kPi / points apart, 36 degrees for five points. kPi comes first so that the
    // product is a float before the division; i / points alone would be an integer division.
    float r = i % 2 ? inner : outer, a = turn + kPi * i / points;
    p.push_back(c + Vec2{std::cos(a), std::sin(a)} * r);
  }
  return p;
}

// A line from a to b with a solid head at b. The head is sized by the line's thickness t and not
// by the length, so short arrows keep a full head. The tip goes past b by 1.2 t, which callers
// near an edge must allow for.
void Arrow(Image& img, Vec2 a, Vec2 b, float t, const Color& c) {
  img.Line(a, b, t, c);
  // d is the direction and n its perpendicular. The points a and b must differ: a zero-length
  // vector cannot be normalised and would turn the head's corners into NaN.
  Vec2 d = glm::normalize(b - a), n{-d.y, d.x};
  img.FillPolygon({b + d * t * 1.2f, b - d * t * 1.5f + n * t * 1.6f, b - d * t * 1.5f - n * t * 1.6f}, c);
}

// Icon background colour by kind: attack, control, movement, defence, passive.
Color IconBackground(int w) {
  // The numbers are the same weapon indices that MakeWeaponIcon switches on, so a new icon needs a
  // place in both. That function also calls this one to paint gaps into its shapes.
  switch (w) {
    case 0: case 1: case 16: case 17: return Color::Bytes(226, 74, 60);
    case 2: case 3: case 18: case 21: return Color::Bytes(70, 140, 230);
    case 4: case 5: case 6: case 12: case 13: case 15: return Color::Bytes(140, 90, 220);
    case 7: case 9: case 19: case 14: return Color::Bytes(235, 150, 40);
    case 8: case 10: case 11: case 20: return Color::Bytes(50, 170, 110);
    // Takes 22 and above, and negative numbers too.
    default: return Color::Bytes(210, 170, 40);
  }
}

// Six white arms, 60 degrees apart, each with two side twigs. The arms reach exactly r from the
// centre, apart from the thickness of the line.
void Snowflake(Image& img, Vec2 c, float r, float t) {
  for (int i = 0; i < 6; ++i) {
    float a = kPi * i / 3;
    Vec2 d{std::cos(a), std::sin(a)};
    img.Line(c, c + d * r, t, kWhite);
    // Twigs leave the arm at 0.6 r and slant outwards at 45 degrees. They end 0.82 r along the arm
    // and 0.22 r to the side, so they stay short of the arm's tip.
    Vec2 m = c + d * r * 0.6f, n{-d.y, d.x};
    img.Line(m, m + (d + n) * r * 0.22f, t * 0.7f, kWhite);
    img.Line(m, m + (d - n) * r * 0.22f, t * 0.7f, kWhite);
  }
}
}  // namespace

// Draws a character's head and shoulders on a rounded tile in the two colours of its style.
// Several bodies run past the bottom edge on purpose, such as a disc centred at 0.98 with radius
// 0.32, so the Image calls have to cope with coordinates outside the picture.
Image MakePortrait(int index, int size) {
  // Wraps any index into 0 to kCharacterCount - 1. In C++ the remainder of a negative number is
  // negative or zero, so the count is added and the remainder taken again: -1 becomes the last
  // look.
  const int look = ((index % kCharacterCount) + kCharacterCount) % kCharacterCount;
  const CharacterStyle& st = StyleOf(look);
  const Color& body = st.body;
  const Color& accent = st.accent;
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  img.FillRoundRect(0, 0, s, s, s * 0.18f, Color::Bytes(34, 40, 66));
  img.FillCircle(s * 0.5f, s * 0.5f, s * 0.44f, accent.WithAlpha(0.35f));
  // Coordinates below are fractions of the portrait's side.
  auto P = [s](float x, float y) { return Vec2{x * s, y * s}; };
  // These helpers scale positions, radii and thicknesses alike by s, so the numbers in the cases
  // below are all fractions.
  auto circle = [&](float x, float y, float r, const Color& c) { img.FillCircle(x * s, y * s, r * s, c); };
  auto box = [&](float x0, float y0, float x1, float y1, float r, const Color& c) {
    img.FillRoundRect(x0 * s, y0 * s, x1 * s, y1 * s, r * s, c);
  };
  auto poly = [&](std::initializer_list<Vec2> pts, const Color& c) {
    std::vector<Vec2> v;
    for (Vec2 q : pts) v.push_back(q * s);
    img.FillPolygon(v, c);
  };
  auto line = [&](float x0, float y0, float x1, float y1, float t, const Color& c) { img.Line(P(x0, y0), P(x1, y1), t * s, c); };
  // A mirrored pair around the middle line. Each pupil is 0.45 of the white's radius and sits 0.2
  // of it lower, so its lowest point is at 0.65 and it stays inside the white.
  auto eyes = [&](float y, float apart = 0.075f, float r = 0.05f) {
    for (float side : {-1.f, 1.f}) {
      circle(0.5f + side * apart, y, r, kWhite);
      circle(0.5f + side * apart, y + r * 0.2f, r * 0.45f, kInk);
    }
  };
  // Each look drawn from the front as its model stands: the same parts, the same colours.
  switch (look) {
    case 0:  // Cub: round ears, a snout
      circle(0.5f, 0.98f, 0.32f, body);
      circle(0.5f, 0.98f, 0.2f, accent);
      // The ears come before the head, which then covers their inner edges and makes them look
      // attached.
      circle(0.32f, 0.27f, 0.085f, accent);
      circle(0.68f, 0.27f, 0.085f, accent);
      circle(0.5f, 0.47f, 0.22f, body);
      eyes(0.43f);
      circle(0.5f, 0.56f, 0.075f, accent);
      circle(0.5f, 0.535f, 0.025f, kInk);
      break;
    case 1:  // Sprout: a thin stalk, two leaves on a stem
      box(0.39f, 0.68f, 0.61f, 1.1f, 0.1f, body);
      // The stem's foot at 0.32 lies just inside the head, whose top is at 0.31, so drawing the
      // head later hides the joint. The two leaves mirror each other around x = 0.5.
      line(0.5f, 0.32f, 0.5f, 0.2f, 0.025f, accent);
      poly({{0.5f, 0.21f}, {0.36f, 0.12f}, {0.2f, 0.15f}, {0.33f, 0.24f}}, accent);
      poly({{0.5f, 0.21f}, {0.64f, 0.12f}, {0.8f, 0.15f}, {0.67f, 0.24f}}, accent);
      circle(0.5f, 0.5f, 0.19f, body);
      eyes(0.49f, 0.07f, 0.045f);
      line(0.38f, 0.8f, 0.26f, 0.95f, 0.035f, body);
      line(0.62f, 0.8f, 0.74f, 0.95f, 0.035f, body);
      break;
    case 2:  // Robot: box head, visor, aerial
      box(0.24f, 0.76f, 0.76f, 1.06f, 0.03f, body);
      box(0.12f, 0.74f, 0.26f, 0.86f, 0.02f, accent);
      box(0.74f, 0.74f, 0.88f, 0.86f, 0.02f, accent);
      line(0.62f, 0.3f, 0.62f, 0.16f, 0.025f, accent);
      circle(0.62f, 0.15f, 0.04f, accent);
      // Painted after the aerial, to hide its foot. The visor and the square eyes must follow, as
      // they lie within this box.
      box(0.27f, 0.28f, 0.73f, 0.66f, 0.04f, body);
      box(0.31f, 0.39f, 0.69f, 0.52f, 0.03f, accent);
      box(0.37f, 0.43f, 0.45f, 0.48f, 0.01f, kInk);
      box(0.55f, 0.43f, 0.63f, 0.48f, 0.01f, kInk);
      box(0.4f, 0.84f, 0.6f, 0.94f, 0.02f, accent);
      break;
    case 3:  // Wizard: a robe, a wide-brimmed pointed hat, a staff with an orb
      poly({{0.5f, 0.6f}, {0.84f, 1.02f}, {0.16f, 1.02f}}, body);
      line(0.84f, 0.36f, 0.84f, 1.f, 0.025f, accent);
      circle(0.84f, 0.33f, 0.055f, body);
      circle(0.5f, 0.53f, 0.16f, body);
      eyes(0.54f, 0.06f, 0.04f);
      // The brim covers the top of the head, which reaches up to 0.37, and ends at 0.42, above the
      // eyes that start at 0.5. The cone goes on last and overlaps the brim, so no gap shows
      // between them.
      box(0.2f, 0.37f, 0.8f, 0.42f, 0.025f, accent);
      poly({{0.46f, 0.05f}, {0.66f, 0.39f}, {0.34f, 0.39f}}, accent);
      break;
    case 4:  // Bunny: long upright ears, a pink nose
      box(0.34f, 0.05f, 0.46f, 0.4f, 0.06f, body);
      box(0.54f, 0.05f, 0.66f, 0.4f, 0.06f, body);
      box(0.37f, 0.09f, 0.43f, 0.36f, 0.03f, accent);
      box(0.57f, 0.09f, 0.63f, 0.36f, 0.03f, accent);
      // Body and head follow the ears and cover their lower ends.
      circle(0.5f, 0.98f, 0.3f, body);
      circle(0.5f, 0.52f, 0.2f, body);
      eyes(0.5f);
      circle(0.5f, 0.59f, 0.03f, accent);
      break;
    case 5:  // Knight: a helmet with a slit and a plume, a shield
      box(0.28f, 0.72f, 0.72f, 1.06f, 0.1f, body);
      poly({{0.47f, 0.05f}, {0.56f, 0.07f}, {0.56f, 0.22f}, {0.47f, 0.22f}}, accent);
      // The disc is as wide as the box below it, both from 0.3 to 0.7, and together they form one
      // domed helmet. It also hides the foot of the plume, which ends at 0.22 while the dome
      // starts at 0.18.
      circle(0.5f, 0.38f, 0.2f, body);
      box(0.3f, 0.38f, 0.7f, 0.68f, 0.04f, body);
      box(0.34f, 0.46f, 0.66f, 0.51f, 0.02f, accent);
      circle(0.3f, 0.8f, 0.07f, accent);
      circle(0.7f, 0.8f, 0.07f, accent);
      poly({{0.08f, 0.72f}, {0.3f, 0.72f}, {0.3f, 0.92f}, {0.19f, 1.f}, {0.08f, 0.92f}}, accent);
      circle(0.19f, 0.84f, 0.035f, body);
      break;
    case 6:  // Tank: squat and wide, a dome, two cannons and a beacon
      box(0.08f, 0.88f, 0.92f, 1.f, 0.05f, accent);
      box(0.12f, 0.62f, 0.88f, 0.92f, 0.04f, body);
      circle(0.5f, 0.62f, 0.25f, body);
      circle(0.5f, 0.34f, 0.055f, accent);
      eyes(0.55f, 0.08f, 0.05f);
      // A dark disc inside a coloured one leaves a rim 0.035 wide, which reads as the mouth of a
      // barrel.
      for (float x : {0.25f, 0.75f}) {
        circle(x, 0.78f, 0.075f, accent);
        circle(x, 0.78f, 0.04f, kInk);
      }
      break;
    case 7:  // Rocket: a nose cone and tip, fins, a porthole for a face
      poly({{0.32f, 0.66f}, {0.14f, 0.98f}, {0.32f, 0.94f}}, accent);
      poly({{0.68f, 0.66f}, {0.86f, 0.98f}, {0.68f, 0.94f}}, accent);
      box(0.32f, 0.44f, 0.68f, 0.96f, 0.02f, body);
      poly({{0.5f, 0.1f}, {0.69f, 0.46f}, {0.31f, 0.46f}}, accent);
      circle(0.5f, 0.1f, 0.035f, accent);
      // Two discs make the porthole: the smaller one leaves an accent rim 0.03 wide. The eyes
      // reach 0.08 to either side and so fit in the inner radius of 0.1.
      circle(0.5f, 0.66f, 0.13f, accent);
      circle(0.5f, 0.66f, 0.1f, body);
      eyes(0.65f, 0.045f, 0.035f);
      break;
    case 8:  // Ninja: a dark blob, a mask over the eyes, headband tails flying
      // The tails start at x = 0.7, inside the head's right edge at 0.73, and go first so that the
      // head covers their roots.
      line(0.7f, 0.36f, 0.92f, 0.26f, 0.03f, accent);
      line(0.7f, 0.38f, 0.93f, 0.42f, 0.03f, accent);
      line(0.26f, 0.62f, 0.14f, 0.98f, 0.02f, kWhite);
      circle(0.5f, 0.98f, 0.31f, body);
      circle(0.5f, 0.47f, 0.23f, body);
      box(0.27f, 0.33f, 0.73f, 0.38f, 0.02f, accent);
      box(0.3f, 0.42f, 0.7f, 0.53f, 0.04f, accent);
      eyes(0.475f, 0.08f, 0.035f);
      break;
    case 9:  // Unicorn: a horn, small ears, a mane down one side, a muzzle
      // Four discs step down and slightly right, from (0.7, 0.3) to (0.76, 0.69). Drawn before the
      // head, they show only where they stick out on its right side.
      for (int i = 0; i < 4; ++i) circle(0.7f + 0.02f * static_cast<float>(i), 0.3f + 0.13f * static_cast<float>(i), 0.07f, accent);
      box(0.3f, 0.72f, 0.7f, 1.06f, 0.1f, body);
      poly({{0.34f, 0.33f}, {0.37f, 0.18f}, {0.43f, 0.3f}}, body);
      poly({{0.66f, 0.33f}, {0.63f, 0.18f}, {0.57f, 0.3f}}, body);
      circle(0.5f, 0.48f, 0.19f, body);
      poly({{0.5f, 0.04f}, {0.55f, 0.3f}, {0.45f, 0.3f}}, accent);
      line(0.47f, 0.22f, 0.53f, 0.19f, 0.012f, kWhite);
      line(0.46f, 0.27f, 0.54f, 0.24f, 0.012f, kWhite);
      eyes(0.45f, 0.085f, 0.045f);
      circle(0.5f, 0.6f, 0.1f, kWhite.WithAlpha(0.3f));
      circle(0.46f, 0.61f, 0.015f, kInk);
      circle(0.54f, 0.61f, 0.015f, kInk);
      break;
    case 10:  // Viking: a horned helmet over a big beard
      box(0.24f, 0.74f, 0.76f, 1.06f, 0.03f, body);
      poly({{0.3f, 0.38f}, {0.08f, 0.12f}, {0.14f, 0.1f}, {0.36f, 0.32f}}, kWhite);
      poly({{0.7f, 0.38f}, {0.92f, 0.12f}, {0.86f, 0.1f}, {0.64f, 0.32f}}, kWhite);
      // Helmet and face are two overlapping discs. The helmet starts at 0.2 and the face at 0.36,
      // so a helmet band stays visible above the face; swapping the two lines would bury the
      // forehead. The helmet also covers the roots of the horns.
      circle(0.5f, 0.42f, 0.22f, accent);
      circle(0.5f, 0.54f, 0.18f, body);
      eyes(0.5f, 0.07f, 0.04f);
      poly({{0.34f, 0.58f}, {0.66f, 0.58f}, {0.62f, 0.78f}, {0.5f, 0.86f}, {0.38f, 0.78f}}, accent);
      break;
    default:  // Snowman: three snowballs, a scarf, a carrot nose, a top hat
      // The arms begin inside the middle snowball, which is drawn over their inner ends. This
      // branch also takes any look above 10, should the character count grow without a drawing of
      // its own.
      line(0.34f, 0.74f, 0.14f, 0.62f, 0.015f, kInk);
      line(0.66f, 0.74f, 0.86f, 0.62f, 0.015f, kInk);
      circle(0.5f, 1.04f, 0.28f, body);
      circle(0.5f, 0.76f, 0.19f, body);
      box(0.36f, 0.6f, 0.64f, 0.65f, 0.02f, accent);
      box(0.55f, 0.6f, 0.61f, 0.8f, 0.02f, accent);
      circle(0.5f, 0.47f, 0.14f, body);
      eyes(0.44f, 0.05f, 0.03f);
      poly({{0.5f, 0.49f}, {0.66f, 0.52f}, {0.5f, 0.54f}}, accent);
      box(0.3f, 0.32f, 0.7f, 0.35f, 0.01f, kInk);
      box(0.38f, 0.12f, 0.62f, 0.33f, 0.01f, kInk);
      break;
  }
  return img;
}

// Draws a white sign on a rounded tile coloured by IconBackground. Unlike MakePortrait it doesn't
// wrap the index: any w without a case gets the two gems. Where a sign needs a gap, the code
// paints over it in the tile's colour, so those fills must come after the shape they cut and
// before the parts laid on top.
Image MakeWeaponIcon(int w, int size) {
  Image img(size, size, Color::Clear());
  float s = static_cast<float>(size);
  Vec2 c{s * 0.5f, s * 0.5f};
  float t = s * 0.07f;
  img.FillRoundRect(s * 0.04f, s * 0.04f, s * 0.96f, s * 0.96f, s * 0.2f, IconBackground(w));
  // A faint white layer on the upper half gives the tile a glossy look.
  img.FillRoundRect(s * 0.04f, s * 0.04f, s * 0.96f, s * 0.5f, s * 0.2f, Color{1, 1, 1, 0.12f});
  switch (w) {
    case 0:  // punch: a fist
      img.FillRoundRect(s * 0.3f, s * 0.32f, s * 0.7f, s * 0.68f, s * 0.08f, kWhite);
      for (int i = 0; i < 4; ++i) img.Line({s * (0.34f + i * 0.1f), s * 0.34f}, {s * (0.34f + i * 0.1f), s * 0.45f}, s * 0.015f, kInk);
      img.FillRoundRect(s * 0.22f, s * 0.5f, s * 0.34f, s * 0.66f, s * 0.05f, kWhite);
      break;
    case 1:  // kick: a boot
      img.FillPolygon({{s * 0.35f, s * 0.2f}, {s * 0.55f, s * 0.2f}, {s * 0.55f, s * 0.6f}, {s * 0.8f, s * 0.66f}, {s * 0.8f, s * 0.8f}, {s * 0.35f, s * 0.8f}}, kWhite);
      break;
    case 2:  // freeze player: snowflake over a figure
      img.FillCircle(c.x, s * 0.3f, s * 0.1f, Color{1, 1, 1, 0.5f});
      Snowflake(img, c, s * 0.32f, s * 0.05f);
      break;
    case 3:  // freeze ball
      img.Ring(c.x, c.y, s * 0.3f, t, kWhite);
      Snowflake(img, c, s * 0.2f, s * 0.04f);
      break;
    case 4:  // teleport: a spiral of rings
      // Radii 0.12, 0.22 and 0.32 with opacities 1, 0.75 and 0.5, so the rings fade outwards.
      for (int i = 0; i < 3; ++i) img.Ring(c.x, c.y, s * (0.12f + 0.1f * i), s * 0.035f, Color{1, 1, 1, 1.f - i * 0.25f});
      break;
    case 5:  // swap: two arrows
      Arrow(img, {s * 0.25f, s * 0.38f}, {s * 0.75f, s * 0.38f}, t, kWhite);
      Arrow(img, {s * 0.75f, s * 0.62f}, {s * 0.25f, s * 0.62f}, t, kWhite);
      break;
    case 6:  // dash: speed lines and an arrow
      for (int i = 0; i < 3; ++i) img.Line({s * 0.18f, s * (0.35f + 0.15f * i)}, {s * 0.45f, s * (0.35f + 0.15f * i)}, s * 0.04f, kWhite);
      Arrow(img, {s * 0.45f, c.y}, {s * 0.8f, c.y}, t, kWhite);
      break;
    case 7:  // magnet
    case 19: {  // reverse magnet: upside down
      float dir = w == 7 ? 1.f : -1.f;
      // The horseshoe is a ring with one half painted over. For 7 the upper half goes and leaves a
      // U; for 19 everything is flipped and the lower half goes.
      img.Ring(c.x, c.y + dir * s * 0.05f, s * 0.22f, s * 0.12f, kWhite);
      img.FillRect(s * 0.2f, w == 7 ? s * 0.1f : s * 0.55f, s * 0.8f, w == 7 ? s * 0.47f : s * 0.9f, IconBackground(w));
      // The poles are 0.12 wide, like the ring's stroke, and centred at 0.28 and 0.72, which is
      // the middle plus or minus the ring's radius of 0.22. That lines them up with the cut ends.
      // They come after the covering rectangle, which would otherwise wipe part of them out.
      img.FillRect(s * 0.22f, w == 7 ? s * 0.3f : s * 0.48f, s * 0.34f, w == 7 ? s * 0.5f : s * 0.68f, kWhite);
      img.FillRect(s * 0.66f, w == 7 ? s * 0.3f : s * 0.48f, s * 0.78f, w == 7 ? s * 0.5f : s * 0.68f, kWhite);
      break;
    }
    case 8:  // ring shield
      img.Ring(c.x, c.y, s * 0.3f, t, kWhite);
      for (int i = 0; i < 4; ++i) {
        // Four studs on the ring at 45, 135, 225 and 315 degrees.
        float a = kPi * i / 2 + kPi / 4;
        img.FillCircle(c.x + std::cos(a) * s * 0.3f, c.y + std::sin(a) * s * 0.3f, s * 0.07f, kWhite);
      }
      break;
    case 9:  // vacuum: a funnel
      img.FillPolygon({{s * 0.2f, s * 0.25f}, {s * 0.8f, s * 0.25f}, {s * 0.56f, s * 0.55f}, {s * 0.56f, s * 0.8f}, {s * 0.44f, s * 0.8f}, {s * 0.44f, s * 0.55f}}, kWhite);
      break;
    case 10:  // spring trap: a zigzag spring on a plate
      // Each stroke starts where the last one ended: the first goes from x 0.35 to 0.65, the
      // second back again, each 0.1 lower. The fifth ends at y = 0.75, exactly the top of the
      // plate.
      for (int i = 0; i < 5; ++i) img.Line({s * (i % 2 ? 0.65f : 0.35f), s * (0.25f + i * 0.1f)}, {s * (i % 2 ? 0.35f : 0.65f), s * (0.35f + i * 0.1f)}, s * 0.05f, kWhite);
      img.FillRect(s * 0.25f, s * 0.75f, s * 0.75f, s * 0.82f, kWhite);
      break;
    case 11:  // goalpost shield
      img.FillPolygon({{c.x, s * 0.18f}, {s * 0.78f, s * 0.3f}, {s * 0.72f, s * 0.62f}, {c.x, s * 0.84f}, {s * 0.28f, s * 0.62f}, {s * 0.22f, s * 0.3f}}, kWhite);
      img.FillRect(s * 0.36f, s * 0.4f, s * 0.64f, s * 0.62f, IconBackground(w));
      break;
    case 12:  // player portal
    case 13:  // ball portal
      img.Ring(c.x, c.y, s * 0.3f, t, kWhite);
      img.Ring(c.x, c.y, s * 0.18f, s * 0.04f, Color{1, 1, 1, 0.6f});
      // Both portals share the rings; the solid ball in the middle is what tells 13 from 12.
      if (w == 13) img.FillCircle(c.x, c.y, s * 0.1f, kWhite);
      break;
    case 14:  // power charge: a bolt
      img.FillPolygon({{s * 0.56f, s * 0.12f}, {s * 0.28f, s * 0.55f}, {s * 0.48f, s * 0.55f}, {s * 0.42f, s * 0.88f}, {s * 0.72f, s * 0.42f}, {s * 0.52f, s * 0.42f}}, kWhite);
      break;
    case 15:  // speed: chevrons
      for (int i = 0; i < 2; ++i) {
        float x = s * (0.3f + 0.22f * i);
        img.Line({x, s * 0.28f}, {x + s * 0.18f, c.y}, t, kWhite);
        img.Line({x + s * 0.18f, c.y}, {x, s * 0.72f}, t, kWhite);
      }
      break;
    case 16:  // shockwave
    case 17:  // ball shockwave
      for (int i = 0; i < 3; ++i) img.Ring(c.x, c.y, s * (0.14f + 0.1f * i), s * 0.035f, kWhite);
      // Only the core differs between the two: white for the ball's shockwave, dark for the other.
      img.FillCircle(c.x, c.y, s * 0.08f, w == 17 ? kWhite : kInk);
      break;
    case 18:  // blind: an eye with a slash
      img.FillPolygon({{s * 0.15f, c.y}, {c.x, s * 0.3f}, {s * 0.85f, c.y}, {c.x, s * 0.7f}}, kWhite);
      img.FillCircle(c.x, c.y, s * 0.1f, kInk);
      img.Line({s * 0.2f, s * 0.8f}, {s * 0.8f, s * 0.2f}, t, kInk);
      break;
    case 20:  // wall block: bricks
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
          // Bricks are 0.19 by 0.14 on a grid of 0.22 by 0.17, which leaves joints of 0.03 both
          // ways. The middle row shifts right by 0.08 to give the bond; its last brick ends at
          // 0.89, still on the tile.
          float x0 = s * (0.18f + col * 0.22f + (row % 2) * 0.08f), y0 = s * (0.25f + row * 0.17f);
          img.FillRoundRect(x0, y0, x0 + s * 0.19f, y0 + s * 0.14f, s * 0.02f, kWhite);
        }
      break;
    case 21:  // invert controls: two arrows turning round
      img.Ring(c.x, c.y, s * 0.25f, t, kWhite);
      // Cuts the ring into a left and a right arc. The heads that follow sit at the cut, the upper
      // one pointing left and the lower one right, so both arrows turn anticlockwise.
      img.FillRect(s * 0.4f, s * 0.15f, s * 0.6f, s * 0.85f, IconBackground(w));
      img.FillPolygon({{s * 0.6f, s * 0.12f}, {s * 0.6f, s * 0.38f}, {s * 0.42f, s * 0.25f}}, kWhite);
      img.FillPolygon({{s * 0.4f, s * 0.62f}, {s * 0.4f, s * 0.88f}, {s * 0.58f, s * 0.75f}}, kWhite);
      break;
    case 22:  // double experience: two stars
      img.FillPolygon(Star({s * 0.38f, s * 0.55f}, s * 0.22f, s * 0.1f, 5), kWhite);
      img.FillPolygon(Star({s * 0.66f, s * 0.38f}, s * 0.16f, s * 0.07f, 5), kWhite);
      break;
    default:  // double diamonds: two gems
      for (float dx : {-0.14f, 0.14f}) {
        float x = c.x + dx * s;
        img.FillPolygon({{x, s * 0.25f}, {x + s * 0.16f, s * 0.42f}, {x, s * 0.78f}, {x - s * 0.16f, s * 0.42f}}, Color{1, 1, 1, 0.95f});
      }
      break;
  }
  return img;
}

// A hexagonal badge whose colour and star count together tell the rank. Two ranks share a colour,
// the first with one star and the second with two: rank 5 is gold with one star, rank 6 gold with
// two.
Image MakeBadge(int rank, int size) {
  Image img(size, size, Color::Clear());
  float s = static_cast<float>(size);
  // bronze, silver, gold, then jewel colours for the higher ranks
  static const Color tiers[] = {Color::Bytes(176, 112, 60), Color::Bytes(180, 190, 205), Color::Bytes(240, 196, 60),
                                Color::Bytes(60, 200, 160), Color::Bytes(80, 140, 255), Color::Bytes(200, 90, 240)};
  // Ranks below 1 count as 1, which also keeps the table index from going negative. The index
  // stops at 5, so from rank 13 on the badges repeat those of 11 and 12.
  int r = std::max(rank, 1);
  const Color& tier = tiers[static_cast<size_t>(std::min((r - 1) / 2, 5))];
  Vec2 c{s * 0.5f, s * 0.5f};
  img.FillPolygon({{c.x, s * 0.04f}, {s * 0.9f, s * 0.25f}, {s * 0.9f, s * 0.6f}, {c.x, s * 0.96f}, {s * 0.1f, s * 0.6f}, {s * 0.1f, s * 0.25f}}, tier);
  // A smaller dark hexagon over the coloured one leaves a rim in the tier's colour and a ground
  // for the stars.
  img.FillPolygon({{c.x, s * 0.14f}, {s * 0.8f, s * 0.3f}, {s * 0.8f, s * 0.57f}, {c.x, s * 0.85f}, {s * 0.2f, s * 0.57f}, {s * 0.2f, s * 0.3f}}, Color::Bytes(30, 34, 56));
  int stars = ((r - 1) % 2) + 1;
  for (int i = 0; i < stars; ++i) {
    // Centres the row whatever the count: one star lands on the middle, two at 0.13 of the size to
    // either side.
    float x = c.x + (i - (stars - 1) * 0.5f) * s * 0.26f;
    img.FillPolygon(Star({x, c.y}, s * 0.16f, s * 0.07f, 5), tier);
  }
  return img;
}

Image MakeAwardPicture(int award, int size) {
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  const Vec2 c{s * 0.5f, s * 0.56f};
  // a medal on a ribbon, each award its own colour and sign
  static const Color medals[] = {Color::Bytes(240, 196, 60), Color::Bytes(80, 200, 255), Color::Bytes(230, 80, 200),
                                 Color::Bytes(250, 150, 40), Color::Bytes(160, 120, 255), Color::Bytes(90, 210, 110)};
  // Out-of-range awards take the nearest valid picture. The medals table has six entries, so
  // kAwardCount must not grow past six without a new colour here.
  const int a = std::clamp(award, 0, kAwardCount - 1);
  const Color& medal = medals[static_cast<size_t>(a)];
  // The ribbons cross, with blue over red, and end at 0.3. The medal's disc starts at 0.14 and is
  // drawn after them, which hides their lower ends.
  img.FillPolygon({{s * 0.3f, 0.f}, {s * 0.46f, 0.f}, {s * 0.56f, s * 0.3f}, {s * 0.4f, s * 0.3f}}, Color::Bytes(210, 50, 60));
  img.FillPolygon({{s * 0.54f, 0.f}, {s * 0.7f, 0.f}, {s * 0.6f, s * 0.3f}, {s * 0.44f, s * 0.3f}}, Color::Bytes(40, 90, 200));
  img.FillCircle(c.x, c.y, s * 0.42f, kInk);
  img.FillCircle(c.x, c.y, s * 0.38f, medal);
  // The dark centre is the ground for the sign. Signs below should stay within 0.3 of c, or they
  // run onto the coloured rim.
  img.FillCircle(c.x, c.y, s * 0.3f, Color::Bytes(30, 34, 56));
  const float t = s * 0.05f;
  switch (a) {
    case 0:  // first goal: a "1"
      img.FillPolygon({{c.x - s * 0.1f, c.y - s * 0.12f}, {c.x + s * 0.03f, c.y - s * 0.2f}, {c.x + s * 0.03f, c.y - s * 0.1f}},
                      kWhite);
      img.FillRect(c.x - s * 0.03f, c.y - s * 0.2f, c.x + s * 0.06f, c.y + s * 0.17f, kWhite);
      img.FillRect(c.x - s * 0.1f, c.y + s * 0.12f, c.x + s * 0.13f, c.y + s * 0.19f, kWhite);
      break;
    case 1:  // fastest goal: a lightning bolt
      img.FillPolygon({{c.x + s * 0.06f, c.y - s * 0.23f}, {c.x - s * 0.12f, c.y + s * 0.03f}, {c.x, c.y + s * 0.03f},
                       {c.x - s * 0.06f, c.y + s * 0.23f}, {c.x + s * 0.12f, c.y - s * 0.04f}, {c.x, c.y - s * 0.04f}},
                      kWhite);
      break;
    case 2:  // hat-trick: three stars
      for (int i = 0; i < 3; ++i) {
        // The middle star is raised by 0.06 and the outer two lowered by 0.05. Neighbouring
        // centres are then about 0.202 apart, just over twice the radius of 0.1, so the stars
        // don't overlap.
        img.FillPolygon(Star({c.x + (i - 1) * s * 0.17f, c.y + (i == 1 ? -s * 0.06f : s * 0.05f)}, s * 0.1f, s * 0.045f, 5),
                        kWhite);
      }
      break;
    case 3:  // winning goal: a cup
      img.FillPolygon({{c.x - s * 0.17f, c.y - s * 0.17f}, {c.x + s * 0.17f, c.y - s * 0.17f}, {c.x + s * 0.1f, c.y + s * 0.03f},
                       {c.x - s * 0.1f, c.y + s * 0.03f}},
                      kWhite);
      img.Ring(c.x - s * 0.17f, c.y - s * 0.08f, s * 0.06f, t * 0.6f, kWhite);
      img.Ring(c.x + s * 0.17f, c.y - s * 0.08f, s * 0.06f, t * 0.6f, kWhite);
      img.FillRect(c.x - s * 0.03f, c.y + s * 0.03f, c.x + s * 0.03f, c.y + s * 0.13f, kWhite);
      img.FillRect(c.x - s * 0.11f, c.y + s * 0.13f, c.x + s * 0.11f, c.y + s * 0.19f, kWhite);
      break;
    case 4:  // overtime goal: a clock
      img.Ring(c.x, c.y, s * 0.2f, t * 0.8f, kWhite);
      img.Line(c, {c.x, c.y - s * 0.14f}, t * 0.7f, kWhite);
      img.Line(c, {c.x + s * 0.1f, c.y + s * 0.05f}, t * 0.7f, kWhite);
      break;
    default:  // a goal: the ball in the net
      // Five lines each way, 0.09 apart. The outermost end at (0.18, 0.22) from the centre, a
      // distance of about 0.28, so the net stays on the dark disc.
      for (int i = -2; i <= 2; ++i) {
        img.Line({c.x + i * s * 0.09f, c.y - s * 0.22f}, {c.x + i * s * 0.09f, c.y + s * 0.22f}, s * 0.012f, Color{1, 1, 1, 0.5f});
        img.Line({c.x - s * 0.22f, c.y + i * s * 0.09f}, {c.x + s * 0.22f, c.y + i * s * 0.09f}, s * 0.012f, Color{1, 1, 1, 0.5f});
      }
      img.FillCircle(c.x, c.y, s * 0.14f, kWhite);
      // With equal radii Star returns a ten-sided polygon, here the ball's dark patch.
      img.FillPolygon(Star(c, s * 0.06f, s * 0.06f, 5), kInk);
      break;
  }
  return img;
}

// Awards before the last get a numbered key; the last one, and any number out of range, share
// "award/goal". RegisterPictures builds its keys here too, so the names it stores and the names
// looked up through this function agree.
std::string AwardPictureName(int award) {
  return award >= 0 && award < kAwardCount - 1 ? "award/" + std::to_string(award) : "award/goal";
}

// A flat picture of the pitch from above. Its grass, stripe and line colours repeat those in
// MakePitchMaterial; change both together to keep them alike.
Image MakePitch(int w, int h) {
  Image img(w, h, Color::Bytes(58, 150, 72));
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  for (int i = 0; i < 10; ++i) {
    // Ten equal bands across the height. The image already has the darker green, so only the odd
    // bands are painted.
    if (i % 2) img.FillRect(0, fh * i / 10.f, fw, fh * (i + 1) / 10.f, Color::Bytes(68, 164, 80));
  }
  Color line = Color{1, 1, 1, 0.9f};
  // Thickness depends on the width alone, as does the centre circle's radius, so the circle stays
  // round in a picture that isn't square. The border lines run one thickness in from the edges to
  // keep their full stroke inside.
  float t = fw * 0.012f;
  img.Line({t, t}, {fw - t, t}, t, line);
  img.Line({t, fh - t}, {fw - t, fh - t}, t, line);
  img.Line({t, t}, {t, fh - t}, t, line);
  img.Line({fw - t, t}, {fw - t, fh - t}, t, line);
  img.Line({0, fh * 0.5f}, {fw, fh * 0.5f}, t, line);
  img.Ring(fw * 0.5f, fh * 0.5f, fw * 0.18f, t, line);
  img.FillCircle(fw * 0.5f, fh * 0.5f, t * 1.5f, line);
  return img;
}

Image MakeMarker(int size) {
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  const Vec2 c{s * 0.5f, s * 0.5f};
  // A pin: this triangle points down to the marked spot, and its top edge at 0.35 runs into the
  // round head centred at 0.3.
  img.FillPolygon({{c.x, s * 0.95f}, {s * 0.18f, s * 0.35f}, {s * 0.82f, s * 0.35f}}, kWhite);
  img.FillPolygon(Star({c.x, s * 0.3f}, s * 0.26f, s * 0.26f, 12), kWhite);
  img.FillPolygon(Star({c.x, s * 0.3f}, s * 0.14f, s * 0.14f, 12), kInk);
  return img;
}

// The notch at x = 0.35 in the tail makes this outline concave.
Image MakeEdgeArrow(int size) {
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  // Points right (angle 0); the HUD turns it towards the target.
  img.FillPolygon({{s * 0.95f, s * 0.5f}, {s * 0.15f, s * 0.1f}, {s * 0.35f, s * 0.5f}, {s * 0.15f, s * 0.9f}}, kWhite);
  return img;
}

Image MakePerkBackground(int level, int size) {
  // Not learned in grey; levels 1 to 3 in the colours of their figures in the descriptions.
  static const Color kLevelColors[kPerkBackgroundCount] = {Color::Bytes(70, 78, 100), Color::Bytes(56, 194, 81),
                                                           Color::Bytes(194, 115, 56), Color::Bytes(161, 56, 194)};
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  // Levels outside the table fall back to entry 0, the grey one. The check comes before the
  // lookup, so a bad level never indexes the array.
  img.FillRoundRect(0, 0, s, s, s * 0.16f, kLevelColors[level < 0 || level >= kPerkBackgroundCount ? 0 : level]);
  img.FillRoundRect(s * 0.07f, s * 0.07f, s * 0.93f, s * 0.93f, s * 0.11f, Color::Bytes(24, 30, 54));
  return img;
}

Image MakeReferralMark(bool filled, int size) {
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  const Color orange = Color::Bytes(250, 159, 32);
  // The ring is the same in both states, so a mark doesn't shift when it fills. The disc's radius
  // of 0.3 leaves a clear gap inside the ring.
  img.Ring(s * 0.5f, s * 0.5f, s * 0.42f, s * 0.08f, orange);
  if (filled) img.FillCircle(s * 0.5f, s * 0.5f, s * 0.3f, orange);
  return img;
}

namespace {
// The set used when blue is false. Its actual colour is orange, the same value as in
// MakeReferralMark.
const Color kRedSet = Color::Bytes(250, 159, 32);
const Color kBlueSet = Color::Bytes(40, 207, 255);
// Pixels of each control's picture: about its size on a 1080-line screen.
constexpr int kHudPictureSize[kHudControlCount] = {192, 192, 256, 112, 96, 96};
// Both tables are indexed by the value of HudControl, so their entries must keep the order of the
// enum.
constexpr const char* kHudNames[kHudControlCount] = {"jump", "dodge", "joystick_bg", "joystick_knob", "pause", "chat"};

// Scales the colour and leaves the alpha alone; k below 1 darkens. Nothing is clamped, so a k
// above 1 can push a channel past 1.
Color Shade(const Color& c, float k) { return Color{c.r * k, c.g * k, c.b * k, c.a}; }

// A round button face: a dark rim, the colour, and a soft light over the top half.
void ButtonFace(Image& img, const Color& c) {
  // Takes the width as the side, so the image must be square. The face is 0.9 of the rim's radius,
  // which leaves a dark edge of 0.048 of the side.
  const float s = static_cast<float>(img.width()), r = s * 0.48f;
  img.FillCircle(s / 2, s / 2, r, Shade(c, 0.55f));
  img.FillCircle(s / 2, s / 2, r * 0.9f, c);
  // The light spans about 0.10 to 0.70 of the height while the face starts at 0.068, so it never
  // spills over the rim.
  img.FillCircle(s / 2, s * 0.4f, r * 0.62f, Color{1, 1, 1, 0.14f});
  img.Ring(s / 2, s / 2, r * 0.9f, s * 0.015f, Color{1, 1, 1, 0.5f});
}
}  // namespace

int HudControlSize(HudControl control) { return kHudPictureSize[static_cast<int>(control)]; }

// Only the blue set has a suffix: "hud/jump" and "hud/jump_blue". The same function names the
// pictures when they are registered.
std::string HudControlName(HudControl control, bool blue) {
  return std::string("hud/") + kHudNames[static_cast<int>(control)] + (blue ? "_blue" : "");
}

// Draws one touch control in the colour of its set. The switch has no default, so a value outside
// the enum gives a fully transparent picture.
Image MakeHudControl(HudControl control, bool blue, int size) {
  const Color c = blue ? kBlueSet : kRedSet;
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  const Vec2 m{s / 2, s / 2};
  switch (control) {
    case HudControl::Jump:
      ButtonFace(img, c);
      for (float dy : {-0.1f, 0.08f}) {  // two chevrons pointing up
        // Two strokes meet at the apex in the middle. The upper chevron runs from 0.5 up to 0.32,
        // the lower from 0.68 up to 0.5.
        img.Line({s * 0.32f, s * (0.6f + dy)}, {m.x, s * (0.42f + dy)}, s * 0.07f, kWhite);
        img.Line({m.x, s * (0.42f + dy)}, {s * 0.68f, s * (0.6f + dy)}, s * 0.07f, kWhite);
      }
      break;
    case HudControl::Dodge:
      ButtonFace(img, c);
      for (int i = 0; i < 3; ++i) img.Line({s * 0.22f, s * (0.4f + 0.1f * i)}, {s * 0.4f, s * (0.4f + 0.1f * i)}, s * 0.035f, kWhite);
      Arrow(img, {s * 0.42f, m.y}, {s * 0.7f, m.y}, s * 0.07f, kWhite);
      break;
    case HudControl::JoystickBackground:
      img.FillCircle(m.x, m.y, s * 0.48f, Color{0.06f, 0.08f, 0.16f, 0.45f});
      img.Ring(m.x, m.y, s * 0.46f, s * 0.03f, c.WithAlpha(0.9f));
      img.Ring(m.x, m.y, s * 0.3f, s * 0.01f, Color{1, 1, 1, 0.25f});
      for (int i = 0; i < 4; ++i) {  // a small arrow head at each compass point
        const float a = kPi * i / 2;
        const Vec2 d{std::cos(a), std::sin(a)}, n{-d.y, d.x};
        // The heads reach from 0.34 to 0.4 of the side, between the inner ring at 0.3 and the
        // outer one at 0.46. At i = 0 the head points right, then down, left and up.
        const Vec2 tip = m + d * s * 0.4f;
        img.FillPolygon({tip, tip - d * s * 0.06f + n * s * 0.05f, tip - d * s * 0.06f - n * s * 0.05f}, c.WithAlpha(0.9f));
      }
      break;
    case HudControl::JoystickKnob:
      img.FillCircle(m.x, m.y, s * 0.47f, Shade(c, 0.6f));
      img.FillCircle(m.x, m.y, s * 0.4f, Color::Bytes(240, 244, 255));
      img.FillCircle(m.x, m.y, s * 0.22f, c.WithAlpha(0.85f));
      break;
    case HudControl::Pause:
      img.FillRoundRect(s * 0.04f, s * 0.04f, s * 0.96f, s * 0.96f, s * 0.22f, Color{0.04f, 0.06f, 0.12f, 0.7f});
      // A quarter-strength tint over the dark plate lets the plate hint at the set's colour while
      // the bars stand out at full strength.
      img.FillRoundRect(s * 0.04f, s * 0.04f, s * 0.96f, s * 0.96f, s * 0.22f, c.WithAlpha(0.25f));
      img.FillRoundRect(s * 0.3f, s * 0.26f, s * 0.44f, s * 0.74f, s * 0.04f, c);
      img.FillRoundRect(s * 0.56f, s * 0.26f, s * 0.7f, s * 0.74f, s * 0.04f, c);
      break;
    case HudControl::Chat:
      img.FillRoundRect(s * 0.04f, s * 0.04f, s * 0.96f, s * 0.96f, s * 0.22f, Color{0.04f, 0.06f, 0.12f, 0.7f});
      img.FillRoundRect(s * 0.18f, s * 0.24f, s * 0.82f, s * 0.66f, s * 0.12f, c);
      // The bubble's tail starts at 0.62, above the bubble's lower edge at 0.66, so the two join
      // without a seam.
      img.FillPolygon({{s * 0.3f, s * 0.62f}, {s * 0.46f, s * 0.62f}, {s * 0.28f, s * 0.8f}}, c);
      for (int i = 0; i < 3; ++i) img.FillCircle(s * (0.36f + 0.14f * i), s * 0.45f, s * 0.045f, kWhite);
      break;
  }
  return img;
}

Image MakeEyeIcon(int size) {
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  std::vector<Vec2> lid;
  for (int i = 0; i <= 16; ++i) {  // upper lid left to right, then the lower lid back
    const float t = static_cast<float>(i) / 16.f;
    // A sine arch: the lid is level with the centre at both corners and rises to y = 0.2 in the
    // middle. The lower lid mirrors it down to 0.8.
    lid.push_back({s * (0.08f + 0.84f * t), s * (0.5f - 0.3f * std::sin(kPi * t))});
  }
  // Runs from 15 to 1 because the corners, 16 and 0, are already in the list. Going backwards
  // keeps the outline a single loop of 32 points that doesn't cross itself.
  for (int i = 15; i > 0; --i) {
    const float t = static_cast<float>(i) / 16.f;
    lid.push_back({s * (0.08f + 0.84f * t), s * (0.5f + 0.3f * std::sin(kPi * t))});
  }
  img.FillPolygon(lid, Color{0.55f, 0.6f, 0.7f, 1.f});
  img.FillCircle(s / 2, s / 2, s * 0.17f, kInk);
  img.FillCircle(s * 0.45f, s * 0.44f, s * 0.05f, kWhite);
  return img;
}

// One frame of a turning ring of dots. The dots never move; each frame passes the bright lead to
// the next one clockwise. The frame number wraps, so negative or large values also work.
Image MakeSpinnerFrame(int frame, int size) {
  Image img(size, size, Color::Clear());
  const float s = static_cast<float>(size);
  for (int i = 0; i < kSpinnerFrames; ++i) {
    // Dot 0 is at the top, and the angle grows clockwise on screen.
    const float a = -kPi / 2 + 2 * kPi * i / kSpinnerFrames;
    // the lead dot is brightest, the ones behind it fade
    const int behind = ((frame - i) % kSpinnerFrames + kSpinnerFrames) % kSpinnerFrames;
    // k is 1 for the lead and falls to 1 / kSpinnerFrames for the dot furthest behind. In frame 3,
    // dot 3 leads, dot 2 is one step behind and dot 4 is the faintest. Size and opacity both
    // follow k: the lead has radius 0.09 and full opacity.
    const float k = 1.f - static_cast<float>(behind) / kSpinnerFrames;
    img.FillCircle(s / 2 + std::cos(a) * s * 0.38f, s / 2 + std::sin(a) * s * 0.38f, s * (0.05f + 0.04f * k),
                   kBlueSet.WithAlpha(0.2f + 0.8f * k));
  }
  return img;
}

namespace {
// Paint 0.5 m wide: sharp up close, still a line from the far end of a 200 m pitch.
constexpr float kPitchLineWidth = 0.5f;
constexpr float kPitchLineInset = 1.f;  // the touchlines a step in from the walls
constexpr float kCentreCircleRadius = 18.f;
constexpr float kCentreSpotRadius = 1.f;
// The box before each goal: the 20 m mouth and 8 m either side, 14 m out.
constexpr Vec4 kGoalBox{36.f, 14.f, 0.f, 0.f};
// Ten bands, as in MakePitch.
constexpr float kMowingStripes = 10.f;  // 20 m bands
}  // namespace

// Describes the pitch to a shader in metres instead of painting a texture, so line sharpness
// doesn't depend on a picture's resolution. The property names are plain strings and must match
// those the "Pitch" shader reads.
MaterialPtr MakePitchMaterial() {
  // "_Color" stays the tint the weather sets; the grass has colours of its own.
  auto m = MakeMaterial(Color::White());
  m->SetShader("Pitch");
  m->SetColor("_GrassColor", Color::Bytes(58, 150, 72));
  m->SetColor("_StripeColor", Color::Bytes(68, 164, 80));
  m->SetColor("_LineColor", Color{1.f, 1.f, 1.f, 0.9f});
  m->SetFloat("_LineWidth", kPitchLineWidth);
  m->SetFloat("_LineInset", kPitchLineInset);
  m->SetFloat("_CircleRadius", kCentreCircleRadius);
  m->SetFloat("_SpotRadius", kCentreSpotRadius);
  m->SetVector("_BoxSize", kGoalBox);
  m->SetFloat("_Stripes", kMowingStripes);
  return m;
}

void RegisterPictures(TextureLibrary& lib) {
  for (int i = 0; i < kHudControlCount; ++i) {
    for (bool blue : {false, true}) {
      const auto c = static_cast<HudControl>(i);
      lib.AddMade(HudControlName(c, blue), [c, blue, i] { return MakeHudControl(c, blue, kHudPictureSize[i]); });
    }
  }
  lib.AddMade("icon/eye", [] { return MakeEyeIcon(); });
  for (int i = 0; i < kSpinnerFrames; ++i) lib.AddMade("spinner/" + std::to_string(i), [i] { return MakeSpinnerFrame(i); });
  lib.AddMade("marker/target", [] { return MakeMarker(64); });
  lib.AddMade("marker/arrow", [] { return MakeEdgeArrow(64); });
  for (int i = 0; i < kCharacterCount; ++i) lib.AddMade("portrait/" + std::to_string(i), [i] { return MakePortrait(i); });
  for (int i = 0; i < kWeaponIconCount; ++i) lib.AddMade("weapon/" + std::to_string(i), [i] { return MakeWeaponIcon(i); });
  for (int i = 1; i <= kBadgeCount; ++i) lib.AddMade("badge/" + std::to_string(i), [i] { return MakeBadge(i); });
  for (int i = 0; i < kAwardCount; ++i) lib.AddMade(AwardPictureName(i), [i] { return MakeAwardPicture(i); });
  lib.AddMade("pitch", [] { return MakePitch(); });
  for (int i = 0; i < kPerkBackgroundCount; ++i) lib.AddMade("perkbg/" + std::to_string(i), [i] { return MakePerkBackground(i); });
  lib.AddMade("referral/empty", [] { return MakeReferralMark(false); });
  lib.AddMade("referral/filled", [] { return MakeReferralMark(true); });
}

}  // namespace zv::art
