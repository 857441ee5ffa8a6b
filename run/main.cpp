// The demo, whichever host it is linked with (mode13 the window, mode13-term
// the terminal). With no arguments it runs in the folder that holds its six
// data files, as it always has; --data names another folder.
#include <cstring>

#include "run/args.h"
#include "run/run.h"

int main(int argc, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  const char* program = slash != nullptr ? slash + 1 : argv[0];
  DemoArgs args = parse_demo_args(argc, argv, program);
  if (!enter_data_dir(args, program)) return 1;
  return run_demo();
}
