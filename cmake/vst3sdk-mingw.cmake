# Pulled in after project() of the VST 3 SDK's own build when its command-line
# tools are cross-built with mingw-w64 (scripts/test.d/45-validator.sh):
#   -DCMAKE_PROJECT_INCLUDE=<repo>/cmake/vst3sdk-mingw.cmake
# The tools start from wmain, which MinGW links only with -municode. It goes to
# executables alone: in CMAKE_EXE_LINKER_FLAGS it would break CMake's own
# compiler checks, which link a plain main.
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-municode>")
