# install_packages.cmake: the npm packages the page's tests use (axe-core), installed into the
# build tree at the versions package-lock.json pins. Run by CTest before the page's tests; a tree
# that already holds the pinned versions is left as it is, so that a rerun needs no registry.
# Usage: cmake -DNPM=npm -DSOURCE=web/tests -DTARGET=build/web/npm -P install_packages.cmake
foreach(file package.json package-lock.json)
  file(COPY_FILE ${SOURCE}/${file} ${TARGET}/${file} ONLY_IF_DIFFERENT)
endforeach()
set(stamp ${TARGET}/installed-package-lock.json)
if(EXISTS ${stamp} AND EXISTS ${TARGET}/node_modules)
  file(SHA256 ${stamp} installed)
  file(SHA256 ${TARGET}/package-lock.json wanted)
  if(installed STREQUAL wanted)
    return()
  endif()
endif()
if(NOT NPM)
  message(FATAL_ERROR "npm was not found: scripts/install-deps.sh test installs it")
endif()
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --loglevel=error
                WORKING_DIRECTORY ${TARGET} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "npm ci failed in ${TARGET}")
endif()
file(COPY_FILE ${TARGET}/package-lock.json ${stamp})
