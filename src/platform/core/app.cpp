/*
 * Drives one client's frames and owns its clock, scenes and services. Step makes the app current
 * on this thread, swaps in a pending scene, then runs services, both scenes and routines in a
 * fixed order with removals last. LoadScene only records a name; LoadSceneNow does the swap,
 * called directly or by the next Step.
 */
#include "platform/core/app.h"

#include "platform/core/check.h"

namespace zv {

namespace {
// The app whose frame runs on this thread: the one piece of per-thread state, so that
// several apps can be stepped in one process.
thread_local App* tCurrentApp = nullptr;
}  // namespace

App::App(AppOptions options)
    : options_(std::move(options)),
      log_(std::make_unique<Log>(options_.log)),
      routines_(time_),
      invokes_(time_),
      persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad")),
      scene_(std::make_unique<Scene>(*this, "")) {
  // Routines are started only by components (Component::StartRoutine).
  routines_.SetErrorHandler([this](const void* owner, std::string_view error) {
    const std::string who = owner ? Describe(static_cast<const Component*>(owner)) : "a removed component";
    log_->Error("routine of " + who + " stopped by an exception: " + std::string(error));
  });
}

App::~App() {
  // Code run by the teardown can still find this app through App::Current().
  AppScope scope(*this);
  scene_->Clear();
  persistent_->Clear();
  scene_.reset();
  persistent_.reset();
  // Services may hold routines or callbacks into the scenes: they go after them, newest first.
  while (!services_.empty()) services_.pop_back();
}

App* App::Current() { return tCurrentApp; }

// Scopes nest: stepping one app inside another's frame puts the outer one back afterwards, so
// scopes must end in reverse order.
AppScope::AppScope(App& app) : previous_(tCurrentApp) { tCurrentApp = &app; }
AppScope::~AppScope() { tCurrentApp = previous_; }

void App::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  // The root is what changes scene, so keeping a child also keeps its parents and siblings.
  GameObject* root = &obj->transform().root()->gameObject();
  if (&root->scene() == persistent_.get()) return;
  root->scene().MoveObjectTo(root, *persistent_);
}

void App::RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }

void App::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    log_->Error("LoadScene: no scene named '" + name + "'");
    return;
  }
  pendingScene_ = name;
}

bool App::LoadSceneNow(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    log_->Error("LoadScene: no scene named '" + name + "'");
    return false;
  }
  AppScope scope(*this);
  // Cleared before teardown and building, so a LoadScene called by the builder or a callback stays
  // pending for the next Step.
  pendingScene_.clear();
  scene_->Clear();
  scene_ = std::make_unique<Scene>(*this, name);
  scene_->BeginConstruction();
  it->second(*scene_);
  scene_->EndConstruction();
  scene_->ValidateReferences();
  for (auto& cb : sceneLoaded_) cb(*scene_);
  return true;
}

void App::ApplyPendingScene() {
  if (pendingScene_.empty()) return;
  // Taken into a local because LoadSceneNow clears pendingScene_ while it still needs its name
  // argument.
  std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  LoadSceneNow(name);
}

void App::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
  templates_[name] = std::move(builder);
}

const TemplateBuilder* App::FindTemplate(const std::string& name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? nullptr : &it->second;
}

void App::ForEachScene(const std::function<void(Scene&)>& f) {
  f(*persistent_);
  f(*scene_);
}

void App::Step(double dt) {
  AppScope scope(*this);
  ApplyPendingScene();
  const int fixedSteps = time_.BeginFrame(dt);
  // Indexed because a service may create another through Service<T>(), which can reallocate
  // services_; the newcomer is then called in the same pass.
  for (size_t i = 0; i < services_.size(); ++i) services_[i].second->OnFrameBegin();
  ForEachScene([](Scene& s) { s.RunStarts(); });
  ForEachScene([](Scene& s) { s.RunUpdates(); });
  routines_.RunDue();
  invokes_.RunDue();
  for (int i = 0; i < fixedSteps; ++i) {
    time_.BeginFixedStep();
    // Starts run again so that components enabled during updates or an earlier fixed step get
    // Start before their first FixedUpdate.
    ForEachScene([](Scene& s) { s.RunStarts(); });
    ForEachScene([](Scene& s) { s.RunFixedUpdates(); });
    ForEachScene([](Scene& s) { s.RunSystemsFixedStep(Time::kFixedDeltaTime); });
    time_.EndFixedStep();
  }
  ForEachScene([](Scene& s) { s.RunLateUpdates(); });
  routines_.RunEndOfFrame();
  ForEachScene([](Scene& s) { s.RunSystemsFrameEnd(); });
  for (size_t i = 0; i < services_.size(); ++i) services_[i].second->OnFrameEnd();
  ForEachScene([](Scene& s) { s.RunRemovals(); });
}

void App::Advance(double seconds, double dt) {
  // Only whole frames are stepped, so the clock may end past the target.
  const int64_t target = time_.unscaledNs() + static_cast<int64_t>(seconds * 1e9 + 0.5);
  while (time_.unscaledNs() < target) Step(dt);
}

}  // namespace zv
