// Default options of the sanitizer runtimes in the checked build; the runtimes call these
// before main. ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS in the environment still win.
extern "C" {

const char* __asan_default_options() {
  return "check_initialization_order=1:strict_init_order=1";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

const char* __lsan_default_options() { return "suppressions=" ZV_LSAN_SUPPRESSIONS; }

}

// Modules stay loaded until exit: the GL driver frees its state only by being unloaded, and
// the leak check at exit cannot name (or suppress by name) a module that is gone.
extern "C" int dlclose(void*) { return 0; }
