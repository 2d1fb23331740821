#pragma once
// The end of a timed effect that can be raised again while it runs. Two raises that
// overlap make one effect that lasts until the later of their two ends: a short second
// raise never cuts a long first one, and a long second one carries the first on.
#include <algorithm>
#include <limits>

namespace zv::game {

class EffectSpan {
 public:
  // Raises the effect at `now` for `duration` seconds. Returns true when it was not
  // running (the caller switches it on); either way its end is the later of the two.
  bool Raise(double now, double duration) {
    const bool starts = !Running(now);
    end_ = starts ? now + duration : std::max(end_, now + duration);
    return starts;
  }
  bool Running(double now) const { return now < end_; }
  // Seconds from `now` to the end; zero once it has passed.
  double Remaining(double now) const { return std::max(0.0, end_ - now); }
  // Ends the effect now (a kick that breaks a freeze, the ball that went away).
  void Clear() { end_ = -std::numeric_limits<double>::infinity(); }
  double end() const { return end_; }

 private:
  double end_ = -std::numeric_limits<double>::infinity();
};

}  // namespace zv::game
