# Run on every build (cmake -P): writes OUTPUT from build_commit.cpp.in with the
# commit of SOURCE_DIR, touching it only when that changed, so a build at the
# same commit compiles nothing and a new commit compiles one file.
#
# A tree that is not the top of its own git checkout (a source tarball, perhaps
# unpacked inside some other repository), or a machine without git, gets no
# commit.
set(GANTRIX_COMMIT "")
set(GANTRIX_COMMIT_MODIFIED false)
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --verify HEAD
                    OUTPUT_VARIABLE GANTRIX_COMMIT RESULT_VARIABLE failed ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    # Tracked files only, as `git describe --dirty` counts them; the status is
    # read without taking the index lock a concurrent git command may hold.
    execute_process(COMMAND ${GIT_PROGRAM} --no-optional-locks -C ${SOURCE_DIR} status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE status_failed ERROR_QUIET)
    if(failed OR NOT GANTRIX_COMMIT MATCHES "^[0-9a-f]+$")
      set(GANTRIX_COMMIT "")
    elseif(status_failed OR NOT changes STREQUAL "")
      set(GANTRIX_COMMIT_MODIFIED true)
    endif()
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_commit.cpp.in ${OUTPUT} @ONLY)
