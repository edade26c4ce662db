# Cross build of the Windows module with Debian's mingw-w64 (posix threads):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPLOMIR_TESTS=OFF
# gives build-win/PLOMIR.vst3/Contents/x86_64-win/PLOMIR.vst3, a DLL that needs
# no runtime DLLs besides the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLOMIR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLOMIR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLOMIR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PLOMIR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PLOMIR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread are linked in, so the DLL loads into
# any host process without companions.
set(PLOMIR_MINGW_STATIC "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${PLOMIR_MINGW_STATIC}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${PLOMIR_MINGW_STATIC}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${PLOMIR_MINGW_STATIC}")
