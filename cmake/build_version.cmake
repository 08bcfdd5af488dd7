# Writes OUTPUT, a header with the project's VERSION and the git commit of
# SOURCE_DIR ("unknown" outside a git checkout; "-modified" when tracked
# files differ from it). Run at every build; the file is only touched when
# its text changes, so an unchanged commit rebuilds nothing.
set(commit unknown)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head)
    set(commit ${head})
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} diff --quiet HEAD --
      RESULT_VARIABLE modified OUTPUT_QUIET ERROR_QUIET)
    if(modified)
      set(commit "${commit}-modified")
    endif()
  endif()
endif()
set(text "// Made by cmake/build_version.cmake at build time.
#pragma once
#define MBK_VERSION \"${VERSION}\"
#define MBK_COMMIT \"${commit}\"
")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
