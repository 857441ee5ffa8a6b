# Hardening builds. MODE13_SANITIZE builds everything under AddressSanitizer
# and UndefinedBehaviorSanitizer, so the whole test suite can run once more
# with every stray read, write and overflow made fatal. MODE13_FUZZ (clang
# only) adds the libFuzzer instrumentation and the targets under fuzz/.
option(MODE13_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(MODE13_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(MODE13_SANITIZE OR MODE13_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MODE13_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
