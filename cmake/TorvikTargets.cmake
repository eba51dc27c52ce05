include_guard(GLOBAL)
include(GoogleTest)

# torvik_add_layer(<folder> [EXCLUDE <file names>...] [DEPS <targets>...])
# One static library per src/ folder, named torvik_<folder>, built from every source in it but
# those EXCLUDE names (which the folder builds into a library of their own).
function(torvik_add_layer folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  set(target torvik_${folder})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  foreach(name IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/${folder}/${name})
  endforeach()
  if(sources)
    torvik_unity_batches(sources ${target} ${PROJECT_SOURCE_DIR}/src ${sources})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC torvik_options ${ARG_DEPS})
    target_link_libraries(${target} PRIVATE torvik_fuzz_coverage)
  else()
    # A layer with headers only (or nothing yet) still takes part in the link graph.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE torvik_options ${ARG_DEPS})
  endif()
endfunction()

# torvik_unity_batches(<out-var> <name> <root> <sources>...)
# Unity builds: batches of up to thirty-two sources share one translation unit, so the standard
# library, JSON, Qt, test and project headers are parsed once per batch instead of once per file,
# and the templates they share (the test framework's, JSON's) are instantiated and compiled once
# per batch: the build's compile time is less than half of that of one file at a time. Against
# batches of sixteen, a whole build from nothing takes a quarter less processor time (the release
# tree 811 s instead of 1092, the sanitizer tree 684 s instead of 893); batches of sixty-four gain
# nothing more. A change to one file compiles its whole batch again.
# Sources keep their file-local helpers apart: a library file's anonymous
# namespace holds names no other file of its layer uses, and each test file keeps its helpers in a
# namespace of its own (torvik::<file_name>). The batch files name their sources relative to <root>,
# an include folder of the target, never by absolute path, so that a clone elsewhere writes the same
# batch files and the compiler cache serves it the objects of earlier clones. With TORVIK_UNITY=OFF
# every source compiles on its own (for editors' tools, or to check a file's own includes).
function(torvik_unity_batches out_var name root)
  set(sources ${ARGN})
  if(NOT TORVIK_UNITY)
    set(${out_var} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(batch_size 32)
  list(SORT sources)
  set(generated)
  set(content "")
  set(count 0)
  set(index 0)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${root} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch_size)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${content}")
      list(APPEND generated ${file})
      set(content "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}")
    list(APPEND generated ${file})
  endif()
  # The sources stay listed for editors, but only the batches compile.
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out_var} ${generated} ${sources} PARENT_SCOPE)
endfunction()

# torvik_unity_sources(<out-var> <name> <sources>...)
# The unity batches of a test executable: its test files (*Test.cpp) in batches, named relative to
# tests/; other sources (servers, harnesses) compile on their own.
function(torvik_unity_sources out_var name)
  set(tests ${ARGN})
  set(others ${ARGN})
  list(FILTER tests INCLUDE REGEX "Test\\.cpp$")
  list(FILTER others EXCLUDE REGEX "Test\\.cpp$")
  torvik_unity_batches(batched ${name} ${PROJECT_SOURCE_DIR}/tests ${tests})
  set(${out_var} ${batched} ${others} PARENT_SCOPE)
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
  torvik_unity_sources(sources ${target} ${sources})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE torvik_${layer} torvik_test_support ${ARG_DEPS}
    GTest::gtest GTest::gmock GTest::gtest_main)
  torvik_unit_test_processes(${target})
endfunction()

# torvik_unit_test_processes(<target>)
# Registers a unit test executable with CTest, labelled "unit", and has torvik_unit_tests build
# it, so that every unit-labelled test runs once that target alone is built. By default each test
# is a test of its own, run in a process of its own. With TORVIK_TEST_SHARDS set to N, the
# executable's tests run as N tests instead, each a share of them in one process (GoogleTest's
# sharding): a sanitizer's start costs most of a second, more than most unit tests take.
function(torvik_unit_test_processes target)
  add_dependencies(torvik_unit_tests ${target})
  set(environment "TORVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(NOT TORVIK_TEST_SHARDS)
    gtest_discover_tests(${target} PROPERTIES LABELS unit ENVIRONMENT "${environment}"
      DISCOVERY_TIMEOUT 60)
    return()
  endif()
  math(EXPR last "${TORVIK_TEST_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(name ${target}_shard_${index})
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES LABELS unit ENVIRONMENT
      "${environment};GTEST_TOTAL_SHARDS=${TORVIK_TEST_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# torvik_add_fuzz_target(<name> SOURCE <file> DEPS <targets>...)
# With TORVIK_FUZZ the target links libFuzzer; otherwise it links a small replay main that runs
# the seed files given on the command line, so the target keeps compiling with g++ and its seeds
# are replayed as a unit test (built, as every unit test's executable, by torvik_unit_tests).
function(torvik_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;SEEDS" "DEPS" ${ARGN})
  set(target fuzz_${name})
  if(TORVIK_FUZZ)
    add_executable(${target} ${ARG_SOURCE})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    # A replay has no time to share out: each seed runs every check (fuzz/FuzzBudget.h).
    target_compile_definitions(${target} PRIVATE TORVIK_FUZZ_REPLAY)
    if(ARG_SEEDS)
      add_test(NAME ${target}_replay COMMAND ${target} ${PROJECT_SOURCE_DIR}/${ARG_SEEDS})
      set_tests_properties(${target}_replay PROPERTIES LABELS unit)
      add_dependencies(torvik_unit_tests ${target})
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TORVIK_FUZZ_TARGETS "${target}|${ARG_SEEDS}")
endfunction()
