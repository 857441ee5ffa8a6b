// Shared helpers of the test suites: folders, files and real processes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/picture.h"
#include "screen/bytereader.h"

// A new empty folder under the test temporary directory, taken away when
// the running test passes.
std::string make_temp_dir(const std::string& tag);
// The folder of this tag for the running test: made by its first call in
// the test, then the same one, swept as make_temp_dir's are.
std::string test_temp_dir(const std::string& tag);
// A new empty folder that lasts the whole process (a suite's shared
// fixture), taken away when the process ends.
std::string process_temp_dir(const std::string& tag);
// Writes the bytes as `name` in the running test's folder of this tag
// (test_temp_dir); gives the file's path.
std::string put_test_file(const std::string& tag, const std::string& name, const std::vector<uint8_t>& bytes);

std::string read_file(const std::string& path);
// The names in a folder, sorted, hidden ones included.
std::vector<std::string> names_in(const std::string& dir);
void write_file(const std::string& path, const std::string& bytes);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void copy_file(const std::string& from, const std::string& to);

// Little-endian fields of bytes a program wrote, through the product's
// reader: a field past the end reads 0 rather than past the buffer.
inline uint32_t le32(const uint8_t* data, size_t size, size_t at) {
  ByteReader r = byte_reader(data, size);
  br_skip(r, at);
  return br_u32(r);
}
inline unsigned le16(const uint8_t* data, size_t size, size_t at) {
  ByteReader r = byte_reader(data, size);
  br_skip(r, at);
  return br_u16(r);
}
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) { return le32(b.data(), b.size(), at); }
inline unsigned le16(const std::vector<uint8_t>& b, size_t at) { return le16(b.data(), b.size(), at); }
inline uint32_t le32(const std::string& b, size_t at) {
  return le32(reinterpret_cast<const uint8_t*>(b.data()), b.size(), at);
}
inline unsigned le16(const std::string& b, size_t at) {
  return le16(reinterpret_cast<const uint8_t*>(b.data()), b.size(), at);
}

// The built programs and data files.
std::string bin_path(const std::string& program);
std::string data_path(const std::string& file);

// Copies the build's data files into dir: all of them, or with animations
// false all but the two animations (*.fli), for a test that writes its own
// in their place.
void copy_data_files(const std::string& dir, bool animations = true);

// A new folder whose six data files are symbolic links to the build's, but
// for the one named, which is left out.
std::string linked_data_folder(const std::string& tag, const std::string& missing = "");

struct ProcessResult {
  int status;       // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

// A program the tests start: argv[0] a full path, run in cwd (empty: the
// test's own folder) with the one environment rule of every child: the
// test's environment without a display (DISPLAY, WAYLAND_DISPLAY), then env's
// NAME=VALUE entries, each replacing the variable of that name. Its standard
// input, output and error go to the descriptors given; kChildNull is
// /dev/null, kChildTty the terminal named by tty, which becomes the child's
// controlling terminal in a session of its own. The caller's descriptors
// are to be close-on-exec (pipe2 with O_CLOEXEC), so that the child holds
// only its three.
constexpr int kChildNull = -1;
constexpr int kChildTty = -2;
struct ChildSpec {
  std::vector<std::string> argv;
  std::string cwd;
  std::vector<std::string> env;
  int in = kChildNull, out = kChildNull, err = kChildNull;
  std::string tty;
};
// Starts the child; its pid, or -1 when fork failed. A child that cannot
// enter cwd or open its streams exits 126; one that cannot run argv[0], 127.
int start_child(const ChildSpec& child);
// The exit status of a finished child: its status, or 128 + its signal.
int child_status(int wait_status);

// How long run_process lets a program run before it kills it.
constexpr int kProcessTimeoutSeconds = 120;

// Runs a program in the folder cwd with the given standard input, no display
// unless env says otherwise, and collects its output. env entries are
// NAME=VALUE added to (or replacing in) the environment. A program still
// running after kProcessTimeoutSeconds is killed (status 128 + 9).
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd, const std::string& input = "",
                          const std::vector<std::string>& env = {});

// Plays the FLI file at path through the player on a fresh headless host,
// moving the clock on by the frame delay + 1 ms between calls so that every
// call decodes one frame, and gives the first count frames in play order,
// each the canvas and the DAC (a 6-bit palette) as the player left them.
std::vector<Picture> play_fli(const std::string& path, int count);

// Splits a stream of records (64000 index bytes + 1024 palette bytes each).
std::vector<std::string> split_records(const std::string& stream);

// One pass of a record: its 320 x 200 indices and its palette as 0xRRGGBB.
struct RecordedPass {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> rgb;
};
// The first `passes` passes of mode13-record over the build's data files,
// at ms milliseconds a pass when given, recorded in dir as run.raw; a
// failed run fails the test.
std::vector<RecordedPass> record_passes(const std::string& dir, int passes, const std::string& ms = "");

// The full path of a program found on PATH, or "" when there is none.
std::string find_program(const std::string& name);

// FFmpeg, the suites' independent reference decoder; a failure of the test
// when it is not on PATH (scripts/install-deps.sh installs it).
std::string ffmpeg_path();

// Runs the build's program (build/bin/PROGRAM) with args in cwd.
ProcessResult run_tool(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "");

// The number of lines of a text: its newline characters.
int count_lines(const std::string& s);

// A record as `ffmpeg -f rawvideo -pix_fmt pal8` writes it: the n index
// bytes, then for each of the 256 entries of an 8-bit palette blue, green,
// red, 255. Written out here, apart from the tools' own writer.
std::string pal8_record(const uint8_t* pixels, size_t n, const uint8_t* rgb);
