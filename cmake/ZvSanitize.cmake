# The checked build: -DZV_SANITIZE=ON (with CMAKE_BUILD_TYPE=Debug) compiles everything
# with AddressSanitizer and UndefinedBehaviorSanitizer. -O1 keeps it fast enough to run
# every test on a CI machine; the first sanitizer report stops the program.
option(ZV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(NOT ZV_SANITIZE)
  return()
endif()

set(zv_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${zv_sanitize_flags} -O1 -g1)
add_link_options(-fsanitize=address,undefined)

# Runtime defaults compiled into every program (the environment still overrides them),
# so ctest, a test's child servers and a developer's shell all run with the same options.
set(ZV_SANITIZER_DEFAULTS_SRC ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
set(ZV_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)

# Adds the runtime defaults to every executable below dir (call after the tree is added).
function(zv_sanitize_executables dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE ${ZV_SANITIZER_DEFAULTS_SRC})
      set_source_files_properties(${ZV_SANITIZER_DEFAULTS_SRC} TARGET_DIRECTORY ${t}
        PROPERTIES COMPILE_DEFINITIONS "ZV_LSAN_SUPPRESSIONS=\"${ZV_LSAN_SUPPRESSIONS}\"")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    zv_sanitize_executables(${d})
  endforeach()
endfunction()
