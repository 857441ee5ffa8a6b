// The command line of `fli encode` and its help.
#pragma once
#include <string>

#include "base/result.h"
#include "tools/fli/fli_encode.h"

// Reads argv[first...] into options; on an unknown option, a bad value or a
// missing -o or input, the Status holds the reason (for a usage line).
Status encode_parse_args(int argc, char** argv, int first, EncodeOptions& options);

// The usage lines of encode, for fli's usage text.
extern const char kEncodeUsage[];
// What `fli encode --help` prints after the usage lines.
extern const char kEncodeHelp[];
