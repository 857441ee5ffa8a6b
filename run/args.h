// The demo's command line, shared by the programs that play it (mode13 and
// the other hosts' programs). With no arguments the demo runs as it always
// has, in the current folder; an installed program runs in the data folder
// it was installed with.
#pragma once

struct DemoArgs {
  const char* data_dir;  // the folder of the six data files; null: stay where started
};

// Reads the command line of program: --data DIR, --help or -h, --version.
// Help and version are printed on standard output and end the process
// (status 0, or 1 when standard output cannot take them); anything else ends
// it with a usage line on standard error and status 2.
DemoArgs parse_demo_args(int argc, char** argv, const char* program);

// The data folder of an installed program: the way from the program's own
// folder to it that the program was built with, made absolute. Null for a
// program of the build tree, which plays the current folder's files.
const char* installed_data_dir();

// Moves into the data folder when one is named; false after a line on
// standard error naming the folder and the cause.
bool enter_data_dir(const DemoArgs& args, const char* program);
