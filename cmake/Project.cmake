# Helpers shared by every folder of the project.

set(KX_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(KX_WERROR)
  list(APPEND KX_WARNINGS -Werror)
  # GCC 12 reports impossible overlaps inside std::string at -O3 (a known false positive of its
  # -Wrestrict); keep the warning visible but do not fail the build on it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND KX_WARNINGS -Wno-error=restrict)
  endif()
endif()

# kx_library(NAME [DEPS target...])
# One library per source folder: every .cpp beside the CMakeLists.txt is compiled into it, and
# headers are included as "folder/header.h" from src/.
function(kx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kx_test(NAME [DEPS target...])
# One test program per test folder, made of every *_test.cpp there (plus any other .cpp as
# shared fixtures); each GoogleTest case becomes one CTest test, labelled with the program's
# name (ctest -L engine_tests).
function(kx_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/common/test_env.cpp)
  target_compile_options(${name} PRIVATE ${KX_WARNINGS})
  # Shared test helpers are included as "common/…".
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             KX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${name})
endfunction()
