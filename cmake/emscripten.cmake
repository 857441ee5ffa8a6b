# The browser's build (emcmake): flags for every file it compiles, the core's
# among them, set here once rather than by a host. memcpy as WebAssembly's
# own block copy: without it every copy of a picture is a call out to
# JavaScript, the larger part of a pass. WebAssembly's 128-bit vectors,
# through which emscripten carries out the SSE2 operations the sprite
# blender uses natively. Every browser of the last years has both. And what
# emscripten 3.1.6's C++ library lacks of C++20, forced into every C++ file.
if(NOT EMSCRIPTEN)
  return()
endif()
set(MODE13_WEB_CPU -mbulk-memory -msimd128)
add_compile_options(${MODE13_WEB_CPU} -msse2
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/emscripten_compat.h>")
add_link_options(${MODE13_WEB_CPU})
