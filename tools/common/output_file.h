// Output files of the command-line tools, written so that no run loses a
// file: the bytes go to a temporary file beside the target and are put into
// place only when complete, so a run that fails (a missing data file, a full
// disk, an interrupt, even SIGKILL) leaves what was there before untouched.
// Where the file system allows it the temporary file has no name at all
// (O_TMPFILE) until it is linked into place, so that nothing is left behind
// however the process ends; elsewhere it is a hidden name beside the target
// (".partial-XXXXXX", short enough for any target name), removed on exit
// and on every signal whose default ends the process. The target's folder is
// held open from the start, so that a run that changes its working folder,
// or works in one deeper than PATH_MAX, still puts the file where it was
// named. A target that is one of the run's inputs is refused before anything
// is written.
//
// The replace rule: an existing regular file is replaced, as cp and cc -o
// replace theirs, keeping its permission bits; there is no -y/-n pair, since
// a replacement happens only once the new file is whole. A target that
// exists and is not a regular file (/dev/null, a FIFO, a terminal) is written
// directly, as standard output is; a directory is refused. A symbolic link is
// followed and the file it names is replaced, or made when the link dangles
// (as cp and the shell's > do).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "base/result.h"

struct OutputFile {
  std::FILE* file = nullptr;  // where the bytes go while the output is open
  std::string name;           // for messages: the target, or "standard output"
  std::string target;         // the final path; empty when written directly
  int dir_fd = -1;            // the target's folder; -1 when written directly
  std::string base;           // the target's name in that folder
  std::string temp;           // the temporary name there; empty when it has none
  bool unnamed = false;       // the temporary file has no name yet (O_TMPFILE)
  bool existed = false;       // the target was there (so it is replaced by rename)
  unsigned mode = 0;          // the permission bits the file gets
};

// True when path names the same file (device and inode) as one of inputs
// that exists. Paths that do not exist match nothing.
bool same_file_as_any(const std::string& path, const std::vector<std::string>& inputs);

// Opens an output: "-" is standard output; any other path as the rule above
// says. Fails with "PATH: cause" when the path is empty, a directory, one
// of inputs, or its temporary file cannot be made.
Status output_open(OutputFile& out, const std::string& path, const std::vector<std::string>& inputs);

// Flushes and closes the output and puts the temporary file into place.
// Fails with "NAME: cause" (output_write_fault's, or the rename's); the
// temporary file is removed then and the target keeps its old bytes.
Status output_commit(OutputFile& out);

// Closes the output and removes its temporary file; the target is untouched.
// Also done for every open output when the process exits without a commit
// (std::exit, a fatal line of the demo) or is ended by a signal whose default
// ends it (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ, SIGALRM,
// SIGUSR1, SIGABRT, SIGSEGV, ...), unless the program had set that signal
// aside (ignored, or a handler of its own).
void output_abandon(OutputFile& out);

// Removes every named temporary file not yet put into place; safe in a
// signal handler (for a handler that ends the process itself).
void output_remove_temporaries();

// "NAME: cause" for a write to the output of that name that just failed: the
// system's reason ("No space left on device") where errno holds one, else
// "write failed".
std::string output_write_fault(const std::string& name);

// Writes a whole in-memory file through output_open and output_commit.
Status output_write_all(const std::string& path, const std::vector<std::string>& inputs, const void* data, size_t n);

// The end of a program: flushes standard output and gives 1, after
// "PROGRAM: standard output: cause" on stderr, when anything written to it
// failed (a full disk, a closed pipe); status otherwise.
int finish_stdout(const char* program, int status);
