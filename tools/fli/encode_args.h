// The command line of `fli encode` and its help.
#pragma once
#include <string>

#include "tools/fli/fli_encode.h"

// Reads argv[first...] into options: false with the reason in `why` (for a
// usage line) on an unknown option, a bad value or a missing -o or input.
bool encode_parse_args(int argc, char** argv, int first, EncodeOptions& options, std::string& why);

// The usage lines of encode, for fli's usage text.
extern const char kEncodeUsage[];
// What `fli encode --help` prints after the usage lines.
extern const char kEncodeHelp[];
