#pragma once
// Checks for programmer errors (a reference a builder forgot, a handle used after its
// target went): ZV_CHECK(cond, subject, "message"[, value]) logs the subject's object and
// component names with the message, then returns from the calling function (with value,
// if given) in a release build and stops the program in a debug build. Data from outside
// is not checked this way: it is refused where it arrives, never fatally.
#include <string>
#include <string_view>
#include <typeinfo>

// 1: a failed check stops the program (debug builds); 0: it logs and returns (release).
#ifndef ZV_CHECKS_FATAL
#ifdef NDEBUG
#define ZV_CHECKS_FATAL 0
#else
#define ZV_CHECKS_FATAL 1
#endif
#endif

namespace zv {

class Component;
class GameObject;

// Readable type name ("zv::game::Ball") of a type or of an object's dynamic type.
std::string TypeName(const std::type_info& type);
// "object 'Ball'", "object 'Ball', component zv::game::BallId" or "" for none.
std::string Describe(const GameObject* obj);
std::string Describe(const Component* c);
inline std::string Describe(std::string_view what) { return std::string(what); }
inline std::string Describe(std::nullptr_t) { return {}; }

// The mode the engine library was built in (a test may compile its own code in the other).
bool ChecksFatal();

namespace detail {
// Logs the failure to the subject's app (or the current one) and to stderr; stops the
// program when fatal.
void CheckFailed(const char* condition, const std::string& subject, std::string_view message, const char* file,
                 int line, bool fatal);
}  // namespace detail

}  // namespace zv

#define ZV_CHECK(cond, subject, message, ...)                                                           \
  do {                                                                                                  \
    if (!(cond)) [[unlikely]] {                                                                         \
      ::zv::detail::CheckFailed(#cond, ::zv::Describe(subject), message, __FILE__, __LINE__, ZV_CHECKS_FATAL); \
      return __VA_ARGS__;                                                                               \
    }                                                                                                   \
  } while (0)
