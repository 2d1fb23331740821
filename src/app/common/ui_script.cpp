#include "app/common/ui_script.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace zv::client {

namespace {

// Walks from the last name upwards, one parent per name, so a path may start anywhere in the
// chain. Running out of parents before names is a mismatch.
bool PathMatches(const GameObject& obj, const std::vector<std::string>& parts) {
  const Transform* t = &obj.transform();
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (!t || t->gameObject().name() != *it) return false;
    t = t->parent();
  }
  return true;
}

// The object's own text wins over one found below it, so a path may name either a label or the
// widget around it.
ui::Text* LabelOf(GameObject* obj) {
  if (!obj) return nullptr;
  if (auto* t = obj->GetComponent<ui::Text>()) return t;
  return obj->GetComponentInChildren<ui::Text>(true);
}

// Written beside and renamed, so a reader waiting for the file never sees half of it.
void WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream(path + ".part") << text;
  std::error_code ignored;
  std::filesystem::rename(path + ".part", path, ignored);
}

}  // namespace

std::unique_ptr<UiScript> UiScript::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the script " + path;
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return FromText(ss.str(), error);
}

std::unique_ptr<UiScript> UiScript::FromText(const std::string& text, std::string& error) {
  auto script = std::make_unique<UiScript>();
  std::istringstream lines(text);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream words(line.substr(first));
    Command c;
    c.line = n;
    words >> c.verb;
    static const char* const kVerbs[] = {"click",       "type",          "wait-active",     "wait-inactive",     "wait-text",
                                         "expect-text", "expect-active", "expect-inactive", "wait",
                                         "screenshot",  "signal",        "wait-file",       "press",             "release",
                                         "wait-count",  "expect-count",  "locate",          "mark",
                                         "wait-moved",  "wait-risen",    "wait-turned",     "slot-key",
                                         "wait-slot-cooling"};
    bool known = false;
    for (const char* v : kVerbs) known = known || c.verb == v;
    if (!known) {
      error = "line " + std::to_string(n) + ": unknown step \"" + c.verb + "\"";
      return nullptr;
    }
    words >> c.path;
    std::getline(words, c.text);
    if (!c.text.empty() && c.text.front() == ' ') c.text.erase(0, 1);
    for (size_t p = c.text.find("\\n"); p != std::string::npos; p = c.text.find("\\n", p + 1)) c.text.replace(p, 2, "\n");
    script->steps_.push_back(std::move(c));
  }
  return script;
}

// The first match in object order wins, so a path that fits several objects needs more parent
// names. Hidden objects are found too, which lets callers tell "hidden" from "no such object".
GameObject* UiScript::FindPath(App& app, const std::string& path) {
  std::vector<std::string> parts;
  std::istringstream in(path);
  for (std::string p; std::getline(in, p, '/');) parts.push_back(p);
  if (parts.empty()) return nullptr;
  // The scene first, then what survives scene loads (the ad overlay).
  for (Scene* scene : {&app.scene(), &app.persistentScene()}) {
    for (const auto& obj : scene->objects()) {
      if (!obj->pendingDestroy() && PathMatches(*obj, parts)) return obj.get();
    }
  }
  return nullptr;
}

// Emptied as it is read, so each request is served once. It can still be pending when Step has
// returned true, if the screenshot was the last step.
std::string UiScript::TakeScreenshotRequest() { return std::exchange(screenshot_, std::string()); }

void UiScript::Fail(const Command& c, const std::string& why) {
  failure_ = "line " + std::to_string(c.line) + " (" + c.verb + " " + c.path + "): " + why;
}

bool UiScript::Step(App& app) {
  AppScope scope(app);
  while (failure_.empty() && next_ < steps_.size()) {
    // False means either "try again next frame" or "failed"; failure_ tells them apart. next_
    // stays on the command in both cases, so finished() remains false after a failure.
    if (!Run(app, steps_[next_])) break;
    log_.push_back("ok " + steps_[next_].verb + " " + steps_[next_].path);
    const bool shot = steps_[next_].verb == "screenshot";
    ++next_;
    waiting_ = false;
    if (shot) break;  // the frame drawn next is the picture: nothing more may change first
  }
  return !failure_.empty() || next_ >= steps_.size();
}

bool UiScript::Run(App& app, const Command& c) {
  if (!waiting_) {
    waiting_ = true;
    waitStart_ = std::chrono::steady_clock::now();
    waitUntilGameTime_ = -1.0;
    stepStartGameTime_ = -1.0;
  }
  // a wait for an object may give its own limit (a whole match, say)
  const bool ownLimit = (c.verb == "wait-active" || c.verb == "wait-inactive") && !c.text.empty();
  const double limit = ownLimit ? std::atof(c.text.c_str()) : kStepTimeoutSeconds;
  const bool timedOut = std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart_).count() > limit;
  if (c.verb == "wait") {
    if (waitUntilGameTime_ < 0.0) waitUntilGameTime_ = app.time().time() + std::atof(c.path.c_str());
    return app.time().time() >= waitUntilGameTime_;
  }
  if (c.verb == "screenshot") {
    screenshot_ = c.path;
    return true;
  }
  if (c.verb == "signal") {
    std::ofstream(c.path) << "ready\n";
    return true;
  }
  if (c.verb == "wait-file") {
    if (std::filesystem::exists(c.path)) return true;
    if (timedOut) Fail(c, "the file never came");
    return false;
  }
  if (c.verb == "mark" || c.verb == "wait-moved" || c.verb == "wait-risen" || c.verb == "wait-turned" ||
      c.verb == "slot-key" || c.verb == "wait-slot-cooling") {
    return RunInMatch(app, c, timedOut);
  }
  GameObject* obj = FindPath(app, c.path);
  const bool shown = obj && obj->activeInHierarchy();
  if (c.verb == "wait-active" || c.verb == "wait-inactive") {
    if (shown == (c.verb == "wait-active")) return true;
    if (timedOut) Fail(c, shown ? "never hidden" : "never shown");
    return false;
  }
  if (c.verb == "wait-text" || c.verb == "expect-text") {
    ui::Text* label = LabelOf(obj);
    if (label && label->text == c.text) return true;
    if (c.verb == "expect-text" || timedOut) {
      Fail(c, obj ? "reads \"" + (label ? label->text : std::string("(no label)")) + "\", not \"" + c.text + "\""
                  : "no such object");
    }
    return false;
  }
  if (c.verb == "wait-count" || c.verb == "expect-count") {
    int count = 0;
    for (int i = 0; obj && i < obj->transform().childCount(); ++i) {
      if (obj->transform().GetChild(i)->gameObject().activeSelf()) ++count;
    }
    if (shown && count == std::atoi(c.text.c_str())) return true;
    if (c.verb == "expect-count" || timedOut) {
      Fail(c, obj ? std::to_string(count) + " shown children, not " + c.text : "no such object");
    }
    return false;
  }
  if (c.verb == "expect-active" || c.verb == "expect-inactive") {
    if (shown == (c.verb == "expect-active")) return true;
    Fail(c, obj ? (shown ? "shown" : "hidden") : "no such object");
    return false;
  }
  if (!shown) {
    if (timedOut) Fail(c, obj ? "hidden" : "no such object");
    return false;
  }
  auto& uiSys = obj->scene().System<ui::UiSystem>();
  if (c.verb == "type") {
    auto* field = obj->GetComponent<ui::InputField>();
    if (!field) {
      Fail(c, "not an input field");
      return false;
    }
    field->ActivateInputField();
    field->SetText("");
    uiSys.TextInput(c.text);
    field->DeactivateInputField();
    return true;
  }
  // click: a press and release at the widget's centre, through the interface's hit test;
  // press and release: one half each, so a hold lasts as long as the steps between.
  auto* rect = obj->GetComponent<ui::RectTransform>();
  if (!rect) {
    Fail(c, "not a widget");
    return false;
  }
  uiSys.UpdateLayout();
  const ui::Rect r = rect->worldRect();
  const Vec2 centre = uiSys.CanvasToScreen(Vec2{r.x + r.width / 2, r.y + r.height / 2});
  if (c.verb == "locate") {
    std::ostringstream at;
    at << centre.x << " " << centre.y << "\n";
    WriteWhole(c.text, at.str());
    return true;
  }
  if (c.verb != "release") uiSys.PointerDown(centre);
  if (c.verb != "press") uiSys.PointerUp(centre);
  return true;
}

bool UiScript::RunInMatch(App& app, const Command& c, bool timedOut) {
  if (c.verb == "slot-key" || c.verb == "wait-slot-cooling") {
    const int slot = std::atoi(c.path.c_str());
    ui::Button* b = SlotButton(app, slot);
    if (c.verb == "slot-key") {
      const std::string key = SlotKey(app, slot);
      if (!key.empty()) {
        WriteWhole(c.text, key + "\n");
        return true;
      }
    } else if (b && !b->interactable()) {
      return true;
    }
    if (timedOut) Fail(c, b ? (c.verb == "slot-key" ? "the slot names no key" : "never cooled down") : "no button on the slot");
    return false;
  }
  const std::optional<MatchSight> now = LookAtMatch(app);
  if (!now) {
    if (timedOut) Fail(c, "no own character in a match");
    return false;
  }
  if (c.verb == "mark") {
    marks_[c.path] = *now;
    return true;
  }
  auto mark = marks_.find(c.path);
  if (mark == marks_.end()) {
    Fail(c, "no mark of that name");
    return false;
  }
  const MatchSight& then = mark->second;
  std::istringstream words(c.text);
  std::string what = c.verb == "wait-moved" ? "" : c.verb;
  if (c.verb == "wait-moved") words >> what;
  float want = 0.f;
  words >> want;
  // "... within SECONDS": it must happen that soon (game time), not just at some point.
  std::string within;
  double limit = -1.0;
  if (words >> within && within == "within") words >> limit;
  if (stepStartGameTime_ < 0.0) stepStartGameTime_ = app.time().time();
  const bool late = limit >= 0.0 && app.time().time() - stepStartGameTime_ > limit;
  auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
  float got = 0.f;
  if (what == "character") {
    got = flat(now->character, then.character);
  } else if (what == "camera") {
    got = flat(now->camera, then.camera);
  } else if (what == "wait-risen") {
    got = now->character.y - then.character.y;
  } else if (what == "wait-turned") {
    got = Angle(now->cameraForward, then.cameraForward);
  } else {
    Fail(c, "moved what? \"" + what + "\"");
    return false;
  }
  if (got >= want) return true;
  if (timedOut || late) {
    std::ostringstream why;
    why << "only " << got << " after " << (late ? limit : kStepTimeoutSeconds) << " s (character at " << now->character.x << ", "
        << now->character.y << ", " << now->character.z << ")";
    Fail(c, why.str());
  }
  return false;
}

}  // namespace zv::client
