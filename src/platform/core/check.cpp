/*
 * Turns failed checks into readable text that names the object and component concerned, logs it
 * and, when fatal, aborts. The text goes to the current app's log if there is one; stderr gets it
 * when there is none or the failure is fatal.
 */
#include "platform/core/check.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/app.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace zv {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates with malloc, so the buffer is released with free; if demangling fails,
  // the raw name is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string Describe(const GameObject* obj) {
  return obj ? "object '" + obj->name() + "'" : std::string("no object");
}

std::string Describe(const Component* c) {
  if (!c) return "no component";
  return Describe(&c->gameObject()) + ", component " + TypeName(typeid(*c));
}

bool ChecksFatal() { return ZV_CHECKS_FATAL != 0; }

namespace detail {

void CheckFailed(const char* condition, const std::string& subject, std::string_view message, const char* file,
                 int line, bool fatal) {
  std::string text = "check failed: ";
  if (!subject.empty()) text += subject + ": ";
  text += message;
  text += " (" + std::string(condition) + " at " + file + ":" + std::to_string(line) + ")";
  App* app = App::Current();
  if (app) {
    app->log().Write(fatal ? LogLevel::Critical : LogLevel::Error, text);
    // abort runs no destructors, so buffered log lines must be written out now.
    if (fatal) app->log().Flush();
  }
  if (!app && !fatal) std::fprintf(stderr, "%s\n", text.c_str());
  if (fatal) {
    // The app's console sink may be off (tests): the reason must reach stderr.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
  }
}

}  // namespace detail

// Fatal in every build, unlike ZV_CHECK, which follows ZV_CHECKS_FATAL.
void StaleRefUsed(const std::type_info& type) {
  detail::CheckFailed("ref", "Ref<" + TypeName(type) + ">",
                      "dereferenced after its target was removed (or while unset); test it first", __FILE__,
                      __LINE__, true);
  // CheckFailed is not declared noreturn; this makes certain that control never goes back to the
  // caller.
  std::abort();
}

}  // namespace zv
