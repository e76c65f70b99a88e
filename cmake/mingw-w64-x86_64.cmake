# Cross build for 64-bit Windows with Debian's mingw-w64, posix-thread flavour (the one with
# std::thread). Tests run under Wine.
#
# The dependencies (wxWidgets, libcurl, expat, libpng, GoogleTest) come from the cache that
# tools/windows/deps.sh fills; ./build-windows passes their install prefixes as
# PINLAN_WINDOWS_DEPS (a CMake list), or set the environment variable of that name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PINLAN_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${PINLAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PINLAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PINLAN_MINGW_TRIPLE}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

if(NOT PINLAN_WINDOWS_DEPS AND DEFINED ENV{PINLAN_WINDOWS_DEPS})
  set(PINLAN_WINDOWS_DEPS "$ENV{PINLAN_WINDOWS_DEPS}")
endif()
# try_compile projects read this file again without the cache: hand the list on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PINLAN_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${PINLAN_MINGW_TRIPLE} ${PINLAN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only static archives: the program is linked -static and must need no DLL but the system's
# (mingw's zlib also ships an import library that would otherwise win).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config must see the Windows builds' .pc files, never the host's.
set(PINLAN_WINDOWS_PKG_CONFIG_PATH "")
foreach(prefix IN LISTS PINLAN_WINDOWS_DEPS)
  list(APPEND PINLAN_WINDOWS_PKG_CONFIG_PATH ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" PINLAN_WINDOWS_PKG_CONFIG_PATH "${PINLAN_WINDOWS_PKG_CONFIG_PATH}")
set(ENV{PKG_CONFIG_LIBDIR} "${PINLAN_WINDOWS_PKG_CONFIG_PATH}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_USE_STATIC_LIBS ON)

# wxWidgets is found through its wx-config, a host script inside the wx prefix.
foreach(prefix IN LISTS PINLAN_WINDOWS_DEPS)
  if(EXISTS ${prefix}/bin/wx-config AND NOT wxWidgets_CONFIG_EXECUTABLE)
    set(wxWidgets_CONFIG_EXECUTABLE ${prefix}/bin/wx-config)
  endif()
endforeach()
