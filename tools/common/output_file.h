// Output files of the command-line tools, written so that no run loses a
// file: the bytes go to a temporary name beside the target and are renamed
// into place only when complete, so a run that fails (a missing data file,
// a full disk, an interrupt) leaves what was there before untouched. A target
// that is one of the run's inputs is refused before anything is written.
//
// The replace rule: an existing regular file is replaced, as cp and cc -o
// replace theirs, keeping its permission bits; there is no -y/-n pair, since
// a replacement happens only once the new file is whole. A target that
// exists and is not a regular file (/dev/null, a FIFO, a terminal) is written
// directly, as standard output is; a directory is refused. A symbolic link is
// followed and the file it names is replaced.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct OutputFile {
  std::FILE* file = nullptr;  // where the bytes go while the output is open
  std::string name;           // for messages: the target, or "standard output"
  std::string target;         // the final path; empty when written directly
  std::string temp;           // the temporary path beside it; empty when direct
};

// True when path names the same file (device and inode) as one of inputs
// that exists. Paths that do not exist match nothing.
bool same_file_as_any(const std::string& path, const std::vector<std::string>& inputs);

// Opens an output: "-" is standard output; any other path as the rule above
// says. False with "PATH: cause" in fault when the path is empty, a
// directory, one of inputs, or its temporary file cannot be made.
bool output_open(OutputFile& out, const std::string& path, const std::vector<std::string>& inputs,
                 std::string& fault);

// Flushes and closes the output and renames the temporary file onto the
// target. False with "NAME: write failed" (or the rename's cause) in fault;
// the temporary file is removed then and the target keeps its old bytes.
bool output_commit(OutputFile& out, std::string& fault);

// Closes the output and removes its temporary file; the target is untouched.
// Also done for every open output when the process exits without a commit
// (std::exit, a fatal line of the demo) or is ended by SIGINT, SIGTERM,
// SIGHUP or SIGPIPE.
void output_abandon(OutputFile& out);

// Writes a whole in-memory file through output_open and output_commit.
bool output_write_all(const std::string& path, const std::vector<std::string>& inputs, const void* data,
                      size_t n, std::string& fault);

// The end of a program: flushes standard output and gives 1, after
// "PROGRAM: standard output: cause" on stderr, when anything written to it
// failed (a full disk, a closed pipe); status otherwise.
int finish_stdout(const char* program, int status);
