# Run in script mode at every build (target kx_version_header): writes the version header with the
# project's version and, in a git checkout, the commit it was built from. The file is rewritten
# only when its text changes, so an unchanged commit rebuilds nothing.
#   cmake -DSOURCE_DIR=... -DOUT=.../kx_version.h -DVERSION=x.y.z -P WriteVersion.cmake
set(commit "")
if(EXISTS "${SOURCE_DIR}/.git")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0)
      set(commit "")
    else()
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                              --untracked-files=no
                      OUTPUT_VARIABLE changes RESULT_VARIABLE rc ERROR_QUIET)
      if(rc EQUAL 0 AND NOT changes STREQUAL "")
        string(APPEND commit "-modified")
      endif()
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT [[
// Written by cmake/WriteVersion.cmake at build time; do not edit.
#pragma once
#define KX_VERSION "@VERSION@"
// The commit built from ("" outside a git checkout), "-modified" when files differed from it.
#define KX_COMMIT "@commit@"
]] @ONLY)
