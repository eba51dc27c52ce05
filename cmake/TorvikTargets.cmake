include_guard(GLOBAL)
include(GoogleTest)

# torvik_add_layer(<folder> [DEPS <targets>...])
# One static library per src/ folder, named torvik_<folder>, built from every source in it.
function(torvik_add_layer folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  set(target torvik_${folder})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC torvik_options ${ARG_DEPS})
  else()
    # A layer with headers only (or nothing yet) still takes part in the link graph.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE torvik_options ${ARG_DEPS})
  endif()
endfunction()

# torvik_unity_tests(<target>)
# Test executables compile as unity builds: several test files share one translation unit, so the
# heavy test and project headers are parsed once per batch instead of once per file. Each test file
# keeps its helpers in a namespace of its own (torvik::<file_name>), so files never clash.
function(torvik_unity_tests target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# torvik_add_unit_tests(<layer> [DEPS <targets>...])
# One test executable per layer from tests/unit/<layer>/*.cpp, labelled "unit".
function(torvik_add_unit_tests layer)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/${layer}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target torvik_unit_${layer})
  add_executable(${target} ${sources})
  torvik_unity_tests(${target})
  target_link_libraries(${target} PRIVATE torvik_${layer} torvik_test_support ${ARG_DEPS}
    GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    PROPERTIES LABELS unit ENVIRONMENT "TORVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# torvik_add_fuzz_target(<name> SOURCE <file> DEPS <targets>...)
# With TORVIK_FUZZ the target links libFuzzer; otherwise it links a small replay main that runs
# the seed files given on the command line, so the target keeps compiling with g++ and its seeds
# are replayed as a unit test.
function(torvik_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;SEEDS" "DEPS" ${ARGN})
  set(target fuzz_${name})
  if(TORVIK_FUZZ)
    add_executable(${target} ${ARG_SOURCE})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    if(ARG_SEEDS)
      add_test(NAME ${target}_replay COMMAND ${target} ${PROJECT_SOURCE_DIR}/${ARG_SEEDS})
      set_tests_properties(${target}_replay PROPERTIES LABELS unit)
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TORVIK_FUZZ_TARGETS "${target}|${ARG_SEEDS}")
endfunction()
