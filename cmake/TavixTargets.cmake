# Helpers shared by every folder's CMakeLists.txt.

set(TAVIX_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter -Wno-missing-field-initializers)
set(TAVIX_PCH_DIR ${CMAKE_SOURCE_DIR}/cmake/pch)
option(TAVIX_SHARED_PCH "Compile each kind of precompiled header once and share it between targets" ON)
option(TAVIX_UNITY_BUILD "Compile each target's sources in small batches (unity build)" ON)
set(TAVIX_UNITY_BATCH 8 CACHE STRING "Sources per translation unit of a unity build")

function(tavix_apply_common target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TAVIX_WARNINGS}>)
  if(TAVIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Test sources are compiled without optimisation: the code under test is the libraries', built as
# configured; a test file is mostly GoogleTest macros, fixtures and coroutine lambdas, which GCC
# takes about three times longer to compile at -O2 than at -O0 and whose own speed matters little.
# The test precompiled headers are compiled the same way (GCC rejects a header precompiled at
# another -O level).
set(TAVIX_TEST_OPTIMIZATION -O0 CACHE STRING "Optimisation flag for test sources (empty: the build type's)")
function(tavix_apply_test_options target)
  if(TAVIX_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${TAVIX_TEST_OPTIMIZATION})
  endif()
endfunction()

# The layers below the browser never see a widget or a web view: their libraries, and their unit-test
# suites, must not reach GTK or WebKit, not even through a library they link (checked at the end of
# configuration by tavix_check_ui_free).
set(TAVIX_UI_FREE_FOLDERS platform model service cloud scripts answers vault learning resume recognition sites queue
  updates)
set(TAVIX_UI_TARGETS tavix_platform_ui PkgConfig::GTKMM PkgConfig::WEBKIT PkgConfig::WEBEXT)

# Precompiled headers: one of each kind for the whole build. The first target of a kind asks for a
# small holder target (tavix_pch_<kind>) that compiles the header once; every target of that kind
# reuses its result (REUSE_FROM), so the build makes four precompiled headers instead of one per
# target. The holder gets the include folders the header needs and the same common flags as every
# target (warnings, sanitizers); the users' own definitions do not reach into the header, so GCC
# accepts it for all of them (-Winvalid-pch, which CMake adds, would say otherwise).
set(TAVIX_PCH_LINKS_core PkgConfig::GIO PkgConfig::SIGCXX nlohmann_json::nlohmann_json)
set(TAVIX_PCH_LINKS_ui ${TAVIX_PCH_LINKS_core} PkgConfig::GTKMM PkgConfig::WEBKIT)
set(TAVIX_PCH_LINKS_test_core ${TAVIX_PCH_LINKS_core} GTest::gtest GTest::gmock)
set(TAVIX_PCH_LINKS_test_ui ${TAVIX_PCH_LINKS_ui} GTest::gtest GTest::gmock)

function(_tavix_pch_holder kind)
  set(holder tavix_pch_${kind})
  if(TARGET ${holder})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the ${kind} precompiled header once for every target that reuses it.\n")
  endif()
  add_library(${holder} STATIC EXCLUDE_FROM_ALL ${source})
  # A static library with no users: these give it the include folders and options of the
  # libraries the header includes, and link nothing anywhere.
  target_link_libraries(${holder} PRIVATE ${TAVIX_PCH_LINKS_${kind}})
  target_precompile_headers(${holder} PRIVATE ${TAVIX_PCH_DIR}/${kind}_pch.hpp)
  tavix_apply_common(${holder})
  if(kind MATCHES "^test_")
    tavix_apply_test_options(${holder})
  endif()
endfunction()

# tavix_use_pch(<target> core|ui|test_core|test_ui|none)
function(tavix_use_pch target kind)
  if(kind STREQUAL "none" OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  if(TAVIX_SHARED_PCH)
    _tavix_pch_holder(${kind})
    target_precompile_headers(${target} REUSE_FROM tavix_pch_${kind})
  else()
    target_precompile_headers(${target} PRIVATE ${TAVIX_PCH_DIR}/${kind}_pch.hpp)
  endif()
endfunction()

# Unity builds (the libraries, the web extension, the browser test harness and the test suites):
# a target's sources are compiled TAVIX_UNITY_BATCH at a time as one translation unit, so the headers
# and the template code they share are compiled once per batch. Batches of eight cost a third less
# processor time than batches of four (the browser library and its suites: 465 s against 687 s),
# and still keep a one-file change to one batch's rebuild. A source that cannot share a translation
# unit (clashing names in anonymous namespaces, file-local macros) is set apart with
#   set_source_files_properties(<file> PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
function(tavix_use_unity target)
  if(TAVIX_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVIX_UNITY_BATCH})
    # GCC takes every .cpp of a batch but the first for a header and would warn about each of their
    # types that uses an anonymous namespace (coroutine frames included).
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# tavix_add_library(<folder> [PCH core|ui|none] [LINKS libs...])
# Builds every .cpp under the folder (recursively) into one static library named tavix_<folder>.
function(tavix_add_library folder)
  cmake_parse_arguments(ARG "" "PCH" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target tavix_${folder})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  tavix_apply_common(${target})
  set_property(GLOBAL APPEND PROPERTY TAVIX_LIBRARIES ${target})
  if(folder IN_LIST TAVIX_UI_FREE_FOLDERS)
    set_property(GLOBAL APPEND PROPERTY TAVIX_UI_FREE_TARGETS ${target})
  endif()
  if(ARG_PCH)
    tavix_use_pch(${target} ${ARG_PCH})
  endif()
  tavix_use_unity(${target})
endfunction()

# Fails the configuration when a UI-free target links, directly or through another library, the
# platform's UI half, GTK or WebKit.
function(_tavix_ui_reach target out_chain)
  set(chain "")
  get_property(seen GLOBAL PROPERTY _TAVIX_UI_SEEN)
  if(target IN_LIST seen)
    set(${out_chain} "" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _TAVIX_UI_SEEN ${target})
  if(target IN_LIST TAVIX_UI_TARGETS)
    set(${out_chain} "${target}" PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${target})
    set(${out_chain} "" PARENT_SCOPE)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    _tavix_ui_reach(${link} sub)
    if(sub)
      set(${out_chain} "${target} -> ${sub}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out_chain} "" PARENT_SCOPE)
endfunction()

function(tavix_check_ui_free)
  get_property(targets GLOBAL PROPERTY TAVIX_UI_FREE_TARGETS)
  foreach(target IN LISTS targets)
    set_property(GLOBAL PROPERTY _TAVIX_UI_SEEN "")
    _tavix_ui_reach(${target} chain)
    if(chain)
      message(FATAL_ERROR "${target} must stay free of GTK and WebKit, but reaches them: ${chain}")
    endif()
  endforeach()
endfunction()

# tavix_add_test_folder(<folder> LINKS libs... [BROWSER_LINKS libs...] [OWN_DISPLAY])
# BROWSER_LINKS are linked into the browser and end-to-end suites only (the web-view harness), so a
# UI-free folder's unit suite stays UI-free. With OWN_DISPLAY each browser and end-to-end case of the
# folder runs on a display of its own (tools/lib/own-display starts an Xvfb for it): for cases that
# need the keyboard focus, which another case's window on a shared display could take while
# `ctest -j` runs them side by side. With CASE_PROCESSES each browser case runs in a process of its own,
# like the end-to-end cases.
# tests/<folder>/*_test.cpp        -> <folder>_tests          (label unit)
# tests/<folder>/*_browsertest.cpp -> <folder>_browser_tests  (label browser, needs a display)
# tests/<folder>/*_e2etest.cpp     -> <folder>_e2e_tests      (label e2e)
# Unit and browser suites are registered with CTest one GoogleTest suite per test (`Suite`, running
# `--gtest_filter=Suite.*`); end-to-end cases (and CASE_PROCESSES browser cases) one by one
# (`Suite.Case`).
function(tavix_add_test_folder folder)
  cmake_parse_arguments(ARG "OWN_DISPLAY;CASE_PROCESSES" "" "LINKS;BROWSER_LINKS" ${ARGN})
  foreach(kind unit browser e2e)
    if(kind STREQUAL "unit")
      set(pattern "*_test.cpp")
      set(target ${folder}_tests)
      set(main tavix_test_main_unit)
    elseif(kind STREQUAL "browser")
      set(pattern "*_browsertest.cpp")
      set(target ${folder}_browser_tests)
      set(main tavix_test_main_gtk)
    else()
      set(pattern "*_e2etest.cpp")
      set(target ${folder}_e2e_tests)
      set(main tavix_test_main_gtk)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    if(NOT sources)
      continue()
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} ${main} GTest::gtest GTest::gmock)
    if(NOT kind STREQUAL "unit")
      target_link_libraries(${target} PRIVATE ${ARG_BROWSER_LINKS})
    endif()
    # Unit suites of the UI-free layers are held to the same rule as the layers themselves.
    if(kind STREQUAL "unit" AND folder IN_LIST TAVIX_UI_FREE_FOLDERS)
      set_property(GLOBAL APPEND PROPERTY TAVIX_UI_FREE_TARGETS ${target})
      tavix_use_pch(${target} test_core)
    else()
      tavix_use_pch(${target} test_ui)
    endif()
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
    target_compile_definitions(${target} PRIVATE
      TAVIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TAVIX_BINARY_DIR="${CMAKE_BINARY_DIR}")
    tavix_apply_common(${target})
    tavix_apply_test_options(${target})
    tavix_use_unity(${target})
    # A browser case starts WebKit's web and network processes but spends most of its time waiting
    # on them (about 0.6 of a processor over its run, 0.13 each of the preparation-run cases at four
    # at once on two processors), so it counts as one processor. An end-to-end journey drives the
    # whole application with its stand-ins: 0.54 to 0.61 of a processor alone (user and system time
    # over wall time of the Phenom batch and a résumé-table row, each alone on two processors), and
    # four at once kept two processors 75 % busy, six 79 % with one row of 39 failing; it counts as
    # two, so `tools/test`'s six on two processors run three journeys at once.
    if(kind STREQUAL "e2e")
      set(processors 2)
    else()
      set(processors 1)
    endif()
    if(ARG_OWN_DISPLAY AND NOT kind STREQUAL "unit")
      set(emulator ${CMAKE_SOURCE_DIR}/tools/lib/own-display)
    else()
      set(emulator "")
    endif()
    if(kind STREQUAL "e2e" OR (ARG_CASE_PROCESSES AND kind STREQUAL "browser"))
      # An end-to-end journey drives the whole application in its process, and so do the browser
      # cases of a CASE_PROCESSES folder (a registered application stays registered for the rest of
      # its process): each case runs alone.
      # gtest_discover_tests takes the runner of the cases from this property when it is called.
      # A parameterised case is registered by the name its suite's name generator gives (every
      # INSTANTIATE_TEST_SUITE_P has one, see tests/support/test_support/case_name.h), without the
      # printed parameter that CTest would otherwise append: for a struct that is its raw bytes,
      # pointers among them, which change from build to build.
      set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${emulator})
      gtest_discover_tests(${target}
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${kind} TIMEOUT 300 PROCESSORS ${processors})
    else()
      # Unit and browser cases run one suite per process (cmake/TavixAddSuites.cmake).
      set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND}
          -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
          -D CTEST_FILE=${ctest_file}
          -D TEST_EMULATOR=${emulator}
          -D TEST_LABEL=${kind}
          -D TEST_TIMEOUT=600
          -D TEST_PROCESSORS=${processors}
          -D TEST_WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/TavixAddSuites.cmake
        BYPRODUCTS ${ctest_file}
        VERBATIM)
      # Until the program is built, CTest shows one failing placeholder instead of its suites.
      set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
      file(WRITE ${include_file}
        "if(EXISTS [==[${ctest_file}]==])\n"
        "  include([==[${ctest_file}]==])\n"
        "else()\n"
        "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
        "endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    endif()
  endforeach()
endfunction()
