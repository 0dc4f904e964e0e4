# Cross-compiles for 64-bit Windows with Debian's mingw-w64:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DUPDATER_WINDOWS_DEPS=$(scripts/windows-deps | tail -n 1) ...
# Every program is linked as one self-contained .exe that imports only DLLs
# Windows itself ships: no libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll or zlib1.dll to carry along.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_updater_mingw x86_64-w64-mingw32)
# The posix thread model, not win32: only with it does mingw's libstdc++ have
# std::thread, std::mutex and std::condition_variable.
set(CMAKE_C_COMPILER ${_updater_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_updater_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_updater_mingw}-windres)

# Libraries and headers come only from the mingw sysroot and the prefix that
# scripts/windows-deps built, never from the Linux host; programs (code
# generators, wine) are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${_updater_mingw})
if(UPDATER_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${UPDATER_WINDOWS_DEPS}")
endif()
# try_compile projects read this file again and see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UPDATER_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 is the oldest system supported; the libraries in the deps prefix
# were compiled with the same value.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00")

# -static links libgcc, libstdc++ and winpthread into the program, and makes
# the linker take libz.a and the like rather than their DLL import libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests (ctest, gtest_discover_tests) run the .exe files under wine. Debian
# 12's wine 8.0 has no wine64 command on the PATH; its 64-bit loader is used
# directly when it is there, which also spares the warning about a missing
# 32-bit wine.
if(EXISTS /usr/lib/wine/wine64 OR EXISTS /usr/bin/wine)
  # Through a wrapper that tries again a start that wine itself failed.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
endif()
