# The third-party libraries of the Windows build, as imported targets named as
# on Linux (CURL::libcurl, OpenSSL::Crypto, PkgConfig::LIBZIP, ZLIB::ZLIB,
# GTest::gtest, ...), all static, from the prefix scripts/windows-deps built:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DUPDATER_WINDOWS_DEPS=$(scripts/windows-deps | tail -n 1) ...
# A static library does not record what it links, so each target names the
# Windows system libraries its archive calls into (found with nm against the
# mingw import libraries), and the libraries it needs by target, which lets
# CMake put them after it on the link line.
include_guard(GLOBAL)

set(UPDATER_WINDOWS_DEPS "" CACHE PATH
  "Prefix of the Windows libraries: the last line that scripts/windows-deps prints")

if(NOT UPDATER_WINDOWS_DEPS)
  message(FATAL_ERROR
    "UPDATER_WINDOWS_DEPS is not set. Build the Windows libraries with "
    "scripts/windows-deps and pass the folder it prints last:\n"
    "  cmake -DUPDATER_WINDOWS_DEPS=\"$(scripts/windows-deps | tail -n 1)\" ...")
endif()
if(NOT EXISTS "${UPDATER_WINDOWS_DEPS}/windows-deps.stamp")
  message(FATAL_ERROR
    "UPDATER_WINDOWS_DEPS is ${UPDATER_WINDOWS_DEPS}, which is not a complete "
    "prefix built by scripts/windows-deps (no windows-deps.stamp in it). Run "
    "scripts/windows-deps and pass the folder it prints last.")
endif()

# add_updater_windows_dep(<target> <archive> <language> [DEFINES ...] [LIBS ...])
function(add_updater_windows_dep target archive language)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "DEFINES;LIBS")
  set(file "${UPDATER_WINDOWS_DEPS}/lib/${archive}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: run scripts/windows-deps again")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${file}"
    IMPORTED_LINK_INTERFACE_LANGUAGES ${language}
    INTERFACE_INCLUDE_DIRECTORIES "${UPDATER_WINDOWS_DEPS}/include"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}"
    INTERFACE_LINK_LIBRARIES "${arg_LIBS}")
endfunction()

# Debian's mingw zlib, its static archive only, so that no zlib1.dll is needed.
add_updater_windows_dep(ZLIB::ZLIB libz.a C)

# gdi32 is listed because OpenSSL's own libcrypto.pc lists it; user32 is for
# the fatal-error message box, advapi32 for CryptGenRandom and the event log.
add_updater_windows_dep(OpenSSL::Crypto libcrypto.a C
  LIBS ws2_32 gdi32 crypt32 advapi32 user32)
add_updater_windows_dep(OpenSSL::SSL libssl.a C
  LIBS OpenSSL::Crypto)

# crypt32 and advapi32: CURLSSLOPT_NATIVE_CA reads Windows' root store;
# bcrypt: curl's random numbers.
add_updater_windows_dep(CURL::libcurl libcurl.a C
  DEFINES CURL_STATICLIB
  LIBS OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB ws2_32 crypt32 bcrypt advapi32)

# ZIP_STATIC, which keeps zip.h from declaring dllimport functions, is
# already defined in the installed zipconf.h; defining it again here would
# only warn of a redefinition.
add_updater_windows_dep(PkgConfig::LIBZIP libzip.a C
  LIBS ZLIB::ZLIB advapi32)

add_updater_windows_dep(GTest::gtest libgtest.a CXX)
add_updater_windows_dep(GTest::gtest_main libgtest_main.a CXX LIBS GTest::gtest)
add_updater_windows_dep(GTest::gmock libgmock.a CXX LIBS GTest::gtest)
add_updater_windows_dep(GTest::gmock_main libgmock_main.a CXX LIBS GTest::gmock)
