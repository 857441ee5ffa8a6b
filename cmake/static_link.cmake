# Programs linked whole. A program whose MODE13_STATIC property is on (fli)
# is a position-independent static program (-static-pie): the C library, the
# C++ runtime and the picture libraries come from their archives, so that it
# starts with no shared object to load, relocate or bind. Loading libpng,
# zlib, libgif, libwebp, libwebpmux, libm and libc took about 0.8 ms of
# fli's 2.1 ms start here, against 1.0 ms for a bare C program that loads
# only libc; every fli command pays it, and most use none of the picture
# libraries.
#
# The programs and libraries name the picture libraries through mode13_png,
# mode13_gif, mode13_webpmux and mode13_zlib: each gives the shared object,
# or the archive to a program linked whole. Where an archive or the static C
# library is missing, or in a sanitizer, fuzzing or coverage build (whose
# runtimes are shared objects), MODE13_STATIC_PIE is off and every program
# links the shared objects.
set(MODE13_STATIC_PIE OFF)
if(NOT MODE13_SANITIZE AND NOT MODE13_FUZZ AND NOT MODE13_COVERAGE)
  find_library(MODE13_PNG_ARCHIVE NAMES libpng16.a libpng.a)
  find_library(MODE13_Z_ARCHIVE NAMES libz.a)
  find_library(MODE13_GIF_ARCHIVE NAMES libgif.a)
  find_library(MODE13_WEBP_ARCHIVE NAMES libwebp.a)
  find_library(MODE13_WEBPMUX_ARCHIVE NAMES libwebpmux.a)
  if(MODE13_PNG_ARCHIVE AND MODE13_Z_ARCHIVE AND MODE13_GIF_ARCHIVE AND MODE13_WEBP_ARCHIVE AND
     MODE13_WEBPMUX_ARCHIVE)
    # Whether they link into a static program here, each called once.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_INCLUDES ${PNG_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS} ${WEBPMUX_INCLUDE_DIRS})
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    set(CMAKE_REQUIRED_LIBRARIES ${MODE13_PNG_ARCHIVE} ${MODE13_GIF_ARCHIVE} ${MODE13_WEBPMUX_ARCHIVE}
      ${MODE13_WEBP_ARCHIVE} ${MODE13_Z_ARCHIVE} m)
    check_cxx_source_compiles([[
      #include <gif_lib.h>
      #include <png.h>
      #include <webp/mux.h>
      #include <zlib.h>
      int main() {
        return png_access_version_number() == 0 || GifErrorString(0) == nullptr || WebPGetMuxVersion() == 0 ||
               zlibVersion() == nullptr;
      }]] MODE13_STATIC_PIE_LINKS)
    unset(CMAKE_REQUIRED_INCLUDES)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_LIBRARIES)
    set(MODE13_STATIC_PIE ${MODE13_STATIC_PIE_LINKS})
  endif()
endif()

# mode13_picture_library(NAME SHARED ARCHIVES...): the library NAME links
# SHARED (an imported target), or the ARCHIVES in a program linked whole;
# its headers are SHARED's either way.
function(mode13_picture_library name shared)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>)
  if(MODE13_STATIC_PIE)
    target_link_libraries(${name} INTERFACE "$<IF:$<BOOL:$<TARGET_PROPERTY:MODE13_STATIC>>,${ARGN},${shared}>")
  else()
    target_link_libraries(${name} INTERFACE ${shared})
  endif()
endfunction()
mode13_picture_library(mode13_zlib ZLIB::ZLIB ${MODE13_Z_ARCHIVE})
mode13_picture_library(mode13_png PNG::PNG ${MODE13_PNG_ARCHIVE} ${MODE13_Z_ARCHIVE} m)
mode13_picture_library(mode13_gif GIF::GIF ${MODE13_GIF_ARCHIVE})
mode13_picture_library(mode13_webpmux PkgConfig::WEBPMUX ${MODE13_WEBPMUX_ARCHIVE} ${MODE13_WEBP_ARCHIVE} m)

# mode13_link_whole(TARGET): TARGET linked whole where the build allows it;
# otherwise with the C++ runtime linked in at least, outside the sanitizer,
# fuzzing and coverage builds.
function(mode13_link_whole target)
  if(MODE13_STATIC_PIE)
    set_property(TARGET ${target} PROPERTY MODE13_STATIC ON)
    target_link_options(${target} PRIVATE -static-pie)
  elseif(NOT MODE13_SANITIZE AND NOT MODE13_FUZZ AND NOT MODE13_COVERAGE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
