# Windows build of the test suite. Pulled in right after project() with
#   -DCMAKE_PROJECT_PLOMIR_INCLUDE=<repo>/cmake/windows-tests.cmake
# on a Windows (cross) configuration; it adds the Windows-only test host and
# lets CTest run every Windows test program through an emulator (wine) when the
# build machine cannot run them itself.
if(NOT WIN32)
  return()
endif()

# No mingw runtime DLLs next to the programs: each test and the module stand alone.
add_link_options(-static)

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(PLOMIR_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(NOT PLOMIR_WINE64)
    message(FATAL_ERROR "Cross-building the Windows tests needs wine64 to run them (apt-get install wine64).")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${PLOMIR_WINE64})
endif()

# Listing the tests means running the programs; do that when CTest runs (where
# the wine prefix exists), not while building.
if(NOT DEFINED CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

if(PLOMIR_TESTS)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${CMAKE_SOURCE_DIR}/tests/windows/windows_tests.cmake)
endif()
