#pragma once
// A walk-through of the client's interface from a text file, one step a line, run
// between frames: the way a tester clicks through the real client (headless or in a
// window) and checks what the screens say.
//
//   click PATH                 press and release the pointer at the widget's centre
//   press PATH / release PATH  only press (held) / only release there
//   type PATH TEXT             focus an input field, type TEXT, end the edit (empty TEXT clears)
//   wait-active PATH [SECONDS] / wait-inactive PATH [SECONDS]   until the object is shown /
//                              hidden, giving up after SECONDS of wall time when given
//   wait-text PATH TEXT        until the label (or the first label under PATH) reads TEXT
//   expect-text PATH TEXT      the label reads TEXT now
//   expect-active PATH / expect-inactive PATH
//   wait-count PATH N / expect-count PATH N   until / now the shown object has N shown children
//   wait SECONDS               game time
//   screenshot FILE            the next drawn frame, in a window (skipped headless)
//   signal FILE / wait-file FILE   write a file / wait for one: a meeting point with a test
//   locate PATH FILE           once the widget shows, write its centre in window pixels
//                              ("x y") to FILE: where a test outside clicks it
// In a match, what the player sees of it:
//   mark NAME                  remember where the own character and the camera are now
//   wait-moved NAME character|camera METRES   until it is that far (on the ground) from the mark
//   wait-risen NAME METRES     until the character is that much higher than at the mark
//   wait-turned NAME DEGREES   until the camera looks that many degrees away from the mark
//                              (each of the three may end in "within SECONDS" of game time)
//   slot-key SLOT FILE         write the key that weapon slot SLOT (0..3) names to FILE
//   wait-slot-cooling SLOT     until the slot's button is cooling down (disabled)
//   # ...                      a comment
//
// PATH is object names joined by "/", matched against the end of an object's chain of
// parents, so "LoginCard/UsernameInput" finds that field wherever the card sits. In TEXT,
// "\n" stands for a line break.
// Waits give up after kStepTimeoutSeconds of wall time (a server may be slow to start).
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/common/match_probe.h"

namespace zv {
class App;
class GameObject;
}  // namespace zv

namespace zv::client {

inline constexpr double kStepTimeoutSeconds = 30.0;

class UiScript {
 public:
  static std::unique_ptr<UiScript> Load(const std::string& path, std::string& error);
  static std::unique_ptr<UiScript> FromText(const std::string& text, std::string& error);

  // Runs the steps that can run this frame; true when the script is over (done or failed).
  bool Step(App& app);
  bool finished() const { return next_ >= steps_.size(); }
  const std::string& failure() const { return failure_; }
  // A screenshot path the window should write after this frame, once.
  std::string TakeScreenshotRequest();
  const std::vector<std::string>& log() const { return log_; }

  static GameObject* FindPath(App& app, const std::string& path);

 private:
  struct Command {
    int line = 0;
    std::string verb, path, text;
  };
  // True when the step is done and the next may run in the same frame.
  bool Run(App& app, const Command& c);
  // The match verbs; false while waiting (or failed).
  bool RunInMatch(App& app, const Command& c, bool timedOut);
  void Fail(const Command& c, const std::string& why);

  std::vector<Command> steps_;
  size_t next_ = 0;
  std::string failure_;
  std::string screenshot_;
  std::vector<std::string> log_;
  std::map<std::string, MatchSight> marks_;
  bool waiting_ = false;
  std::chrono::steady_clock::time_point waitStart_{};
  double waitUntilGameTime_ = -1.0;
  double stepStartGameTime_ = -1.0;
};

}  // namespace zv::client
