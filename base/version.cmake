# Writes the version text the programs print for --version: the project's
# version, and the git revision when the source is a checkout ("-dirty" with
# changes not yet committed). Run at every build; the file is rewritten only
# when its text changes, so nothing relinks for nothing.
#   cmake -DSOURCE_DIR=... -DVERSION=... -DOUTPUT=... -P version.cmake
set(text "${VERSION}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT} -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND revision)
    execute_process(COMMAND ${GIT} -C "${SOURCE_DIR}" diff-index --quiet HEAD --
                    RESULT_VARIABLE dirty ERROR_QUIET)
    if(dirty)
      set(revision "${revision}-dirty")
    endif()
    set(text "${VERSION} (git ${revision})")
  endif()
endif()
set(content "// Made by base/version.cmake at build time.\n#include \"version.h\"\n\nconst char P8050Version[] = \"${text}\";\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
