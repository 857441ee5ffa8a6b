// fli-play: the window of `fli play`, a program of its own so that the other
// `fli` commands start without loading SDL2 and the libraries beneath it.
// `fli` has read the command line already and runs this one in its place
// with the files named: fli-play FILE...
#include <string>
#include <vector>

#include "tools/fli/fli_tool.h"
#include "tools/common/output_file.h"

int main(int argc, char** argv) {
  std::vector<std::string> files(argv + 1, argv + argc);
  return finish_stdout("fli", fli_play_command(files));
}
