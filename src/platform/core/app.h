#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/routine/invoke_table.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/time/time.h"

namespace zv {

// Lives as long as the app and hears the frame's edges: inbound messages and replies
// are delivered in OnFrameBegin, outbound ones flushed in OnFrameEnd.
class AppService {
 public:
  virtual ~AppService() = default;
  virtual void OnFrameBegin() {}
  virtual void OnFrameEnd() {}
};

using SceneBuilder = std::function<void(Scene&)>;
using TemplateBuilder = std::function<void(GameObject&)>;

struct AppOptions {
  std::string profile = "default";  // names the preferences and credential files
  std::string dataDir;              // where profiles live; empty: a per-user default
  LogSettings log;
  // Seeds the app's random source; 0 draws a seed from the device.
  uint32_t seed = 0;
};

// Everything that lives for the whole run of one client: clock, routines, services,
// templates, the scenes. Several apps can live in one process (multi-client tests);
// Instance-style accessors resolve through App::Current(), the app being stepped.
class App {
 public:
  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The app whose frame is running on this thread (or made current by AppScope).
  static App* Current();

  const AppOptions& options() const { return options_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  RoutineScheduler& routines() { return routines_; }
  InvokeTable& invokes() { return invokes_; }
  Log& log() { return *log_; }

  Scene& scene() { return *scene_; }
  // Holds the objects that survive scene changes.
  Scene& persistentScene() { return *persistent_; }
  void DontDestroyOnLoad(GameObject* obj);

  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return scenes_.count(name) != 0; }
  // Replaces the current scene at the start of the next frame.
  void LoadScene(const std::string& name);
  // Replaces it now (start-up, tests). Returns false for an unknown name.
  bool LoadSceneNow(const std::string& name);
  bool sceneLoadPending() const { return !pendingScene_.empty(); }
  // Runs after every scene load, with the new scene (the networking hold uses it).
  void OnSceneLoaded(std::function<void(Scene&)> cb) { sceneLoaded_.push_back(std::move(cb)); }

  void RegisterTemplate(const std::string& name, TemplateBuilder builder);
  bool HasTemplate(const std::string& name) const { return templates_.count(name) != 0; }
  const TemplateBuilder* FindTemplate(const std::string& name) const;

  template <class T>
  T& Service() {
    auto key = std::type_index(typeid(T));
    if (AppService* s = ServiceFor(key)) return *static_cast<T*>(s);
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    services_.emplace_back(key, std::move(owned));
    return ref;
  }
  template <class T>
  T* FindService() const {
    return static_cast<T*>(ServiceFor(std::type_index(typeid(T))));
  }

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    if (T* t = scene_->FindObjectOfType<T>(includeInactive)) return t;
    return persistent_->FindObjectOfType<T>(includeInactive);
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    auto out = scene_->FindObjectsOfType<T>(includeInactive);
    auto more = persistent_->FindObjectsOfType<T>(includeInactive);
    out.insert(out.end(), more.begin(), more.end());
    return out;
  }

  // One frame of `dt` seconds: services in, starts, updates, due routines and calls,
  // fixed steps, late updates, end-of-frame routines, services out, removals.
  void Step(double dt);
  // Steps `seconds` of game time in frames of `dt`.
  void Advance(double seconds, double dt = 1.0 / 60.0);

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  uint64_t NextObjectId() { return ++lastObjectId_; }

 private:
  void ApplyPendingScene();
  void ForEachScene(const std::function<void(Scene&)>& f);

  AppOptions options_;
  std::unique_ptr<Log> log_;
  Time time_;
  RoutineScheduler routines_;
  InvokeTable invokes_;
  std::vector<std::pair<std::type_index, std::unique_ptr<AppService>>> services_;
  // Names by address first: one type's name is one string in a program, and comparing
  // type_index compares the names' text with every service passed over.
  AppService* ServiceFor(std::type_index key) const {
    for (auto& [k, s] : services_) {
      if (k.name() == key.name()) return s.get();
    }
    for (auto& [k, s] : services_) {
      if (k == key) return s.get();
    }
    return nullptr;
  }
  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::unordered_map<std::string, TemplateBuilder> templates_;
  std::vector<std::function<void(Scene&)>> sceneLoaded_;
  std::string pendingScene_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> scene_;
  uint64_t lastObjectId_ = 0;
  bool quitRequested_ = false;
};

// Makes an app current outside its Step (test set-up, start-up code).
class AppScope {
 public:
  explicit AppScope(App& app);
  ~AppScope();
  AppScope(const AppScope&) = delete;
  AppScope& operator=(const AppScope&) = delete;

 private:
  App* previous_;
};

// The current scene's one instance of a manager class (the game's static accessors).
template <class T>
T* SceneInstance() {
  App* app = App::Current();
  return app ? app->scene().Instance<T>() : nullptr;
}

}  // namespace zv
