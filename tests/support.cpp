// Shared helpers of the test suites.
#include "tests/support.h"
