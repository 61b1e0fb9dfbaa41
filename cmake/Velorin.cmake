# Helpers shared by every folder: one static library per source folder, one
# GoogleTest executable per test folder, one binary per fuzz target.

# velorin_module(NAME [EXCLUDE subfolders...] [DEPS targets...])
# Builds every .cpp below the calling folder into the static library velorin_NAME, except those of a
# tags/ subfolder (a folder's tag modules sit above the engine core, which sits above the folder) and
# of the subfolders named after EXCLUDE (built into libraries of their own).
function(velorin_module name)
  cmake_parse_arguments(M "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub tags ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    # A folder whose sources have not landed yet still gives its dependents the include root.
    add_library(velorin_${name} INTERFACE)
    target_include_directories(velorin_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    velorin_link_deps(velorin_${name} ${M_DEPS})
    return()
  endif()
  add_library(velorin_${name} STATIC ${srcs})
  target_include_directories(velorin_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  velorin_link_deps(velorin_${name} ${M_DEPS})
endfunction()

# velorin_tags(NAME [DEPS targets...])
# Builds the tag modules in the calling folder's tags/ subfolder into velorin_NAME_tags, linked
# against the engine core.
function(velorin_tags name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tags/*.cpp)
  if(NOT srcs)
    add_library(velorin_${name}_tags INTERFACE)
    velorin_link_deps(velorin_${name}_tags velorin_script ${M_DEPS})
    return()
  endif()
  add_library(velorin_${name}_tags STATIC ${srcs})
  target_include_directories(velorin_${name}_tags PUBLIC ${PROJECT_SOURCE_DIR}/src)
  velorin_link_deps(velorin_${name}_tags velorin_script ${M_DEPS})
endfunction()

# velorin_test(NAME [LIBS targets...])
# Builds every .cpp in the calling folder into test_NAME and registers its cases with CTest.
function(velorin_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    VELORIN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}"
    VELORIN_BINARY="$<TARGET_FILE:velorin>")
  velorin_discover_tests(test_${name} unit ${name})
endfunction()

# velorin_discover_tests(TARGET labels...)
# Registers the gtest cases of TARGET with CTest, each carrying every label given. The discovery's
# own PROPERTIES cannot carry a list (it is written out flattened, so only the first label stays);
# the labels are set on the discovered names by a script CTest reads after them. A case whose name
# discovery cannot list keeps the first label.
# A parameterised case is named by its suite's name generator (or its index), never by its printed
# value: a value gtest cannot print comes out as its bytes, heap addresses included, and discovery
# keeps that text in the name, so the name would change from run to run. Every TARGET is also listed
# in the global property VELORIN_GTEST_TARGETS, whose listings tests/CMakeLists.txt checks.
function(velorin_discover_tests target first_label)
  set_property(GLOBAL APPEND PROPERTY VELORIN_GTEST_TARGETS ${target})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES LABELS ${first_label})
  set(labels ${first_label} ${ARGN})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
  file(WRITE "${script}"
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# velorin_fuzz(NAME SOURCE [LIBS targets...]) — only with VELORIN_FUZZ.
function(velorin_fuzz name source)
  if(NOT VELORIN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# velorin_link_deps(TARGET deps...)
# Links a module library to its dependencies: our own velorin_* libraries publicly (a module's headers
# use the types of the modules below it), every other library privately, so that its headers reach this
# module only and a module that includes them without naming them fails to build. A module whose
# header exposes a third-party type links that library publicly itself.
function(velorin_link_deps target)
  set(own ${ARGN})
  list(FILTER own INCLUDE REGEX "^velorin_")
  set(external ${ARGN})
  list(FILTER external EXCLUDE REGEX "^velorin_")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    # Nothing is built from it, so only what its dependents need passes on.
    target_link_libraries(${target} INTERFACE ${own})
  else()
    target_link_libraries(${target} PUBLIC ${own} PRIVATE ${external})
  endif()
endfunction()
