// The demo. With no arguments it runs in the folder that holds its six data
// files, as it always has; --data names another folder.
#include "run/args.h"
#include "run/run.h"

int main(int argc, char** argv) {
  DemoArgs args = parse_demo_args(argc, argv, "mode13");
  if (!enter_data_dir(args, "mode13")) return 1;
  return run_demo();
}
