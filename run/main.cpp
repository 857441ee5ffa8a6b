// The demo takes no arguments and reads no settings; it runs in the folder
// that holds its six data files.
#include "run/run.h"

int main() { return run_demo(); }
