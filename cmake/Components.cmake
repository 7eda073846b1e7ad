# The repository's root; a build of a sub-project (the fuzz targets) sets it to reuse the components.
if(NOT DEFINED FW_SOURCE_ROOT)
  set(FW_SOURCE_ROOT ${CMAKE_SOURCE_DIR})
endif()

# fw_component(NAME DIR [DEPS libs...] [INCLUDES dirs...]): one library made of every .cpp below
# DIR (recursively, main.cpp left out), with the source root on the include path so that headers
# are included as "DIR/Sub/File.h". A folder without sources yet becomes an INTERFACE library,
# so that dependents still link.
function(fw_component name dir)
  cmake_parse_arguments(FW "" "" "DEPS;INCLUDES" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${FW_SOURCE_ROOT}/${dir}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    set(_scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(_scope INTERFACE)
  endif()
  target_include_directories(${name} ${_scope} ${FW_SOURCE_ROOT} ${FW_INCLUDES})
  target_link_libraries(${name} ${_scope} ${FW_DEPS})
endfunction()

# fw_tests(NAME DIR [DEPS libs...]): one GoogleTest program per folder of tests: every .cpp
# directly in DIR. Each test runs with the build's bin folder and the fixtures folder known.
function(fw_tests name dir)
  cmake_parse_arguments(FW "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${FW_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    FW_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    FW_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    FW_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
