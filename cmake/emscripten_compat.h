// What the C++ library of the browser's compiler (emscripten 3.1.6's libc++)
// lacks of C++20 and the core uses. Forced into every file of the web build
// only; native builds use their own library's.
#pragma once
#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
namespace std {
// std::bit_cast: the compiler has the builtin that library versions use.
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
