// mode13-record: runs the real frame loop on the headless host and records
// every presented pass, as raw records, PNG pictures or an animated GIF.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/gif.h"
#include "media/png.h"
#include "media/record.h"
#include "media/record_stream.h"
#include "platform/headless/headless.h"
#include "platform/served.h"
#include "platform/vga.h"
#include "run/run.h"
#include "tools/common/file_map.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"
#include "tools/record/record_options.h"

namespace {

// The six files the demo reads; an output must be none of them.
const char* const kDataFiles[] = {"terra.dat", "plane0.cel", "plane1.cel", "plane2.cel", "orbit.fli", "earth.fli"};

// Where the pictures go: one stream (raw records or the GIF), or a folder.
struct Outputs {
  OutputFile stream;
  RecordStream records{};  // raw records go by the descriptor, stdio unused
  std::string png_dir;
  std::vector<std::string> inputs;
  GifWriter* gif = nullptr;
  Progress progress{};
};

Outputs outputs;
std::string data_dir;  // as given, for messages
bool finished = false;

int say_failed(const std::string& what) {
  progress_break(outputs.progress);
  std::fprintf(stderr, "mode13-record: %s\n", what.c_str());
  return 1;
}

// After the demo's own fatal line (which names no cause), the file and the
// cause, on standard error.
void say_why_the_run_failed() {
  if (finished) return;
  progress_break(outputs.progress);
  const OpenFailure& f = vga_last_open_failure();
  if (f.name[0] == '\0') return;
  std::string where = data_dir == "." ? "" : data_dir + "/";
  std::fprintf(stderr, "mode13-record: %s%s: %s\n", where.c_str(), f.name, f.cause);
}

// Output paths are taken relative to where the tool was started, before it
// moves into the data folder.
std::string absolute(const std::string& path) {
  if (path.empty() || path == "-" || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

// Opens the one output named; 0, or 1 after its message.
int open_outputs(const RecordOptions& o, Outputs& out) {
  for (const char* name : kDataFiles) out.inputs.push_back(absolute(o.data_dir + "/" + name));
  if (o.kind == RecordOutput::kPng) {
    out.png_dir = absolute(o.out);
    std::error_code ec;
    std::filesystem::create_directories(out.png_dir, ec);
    if (ec) return say_failed(out.png_dir + ": " + ec.message());
    return 0;
  }
  if (Status opened = output_open(out.stream, absolute(o.out), out.inputs); !opened) return say_failed(opened.error());
  // Pictures on standard output: the demo's lines must not join them.
  if (out.stream.file == stdout) vga_fatal_to_stderr(true);
  out.records = record_stream(fileno(out.stream.file));
  if (o.kind == RecordOutput::kGif) {
    out.gif = gif_open(file_sink(out.stream.file), kScreenWidth, kScreenHeight);
    if (out.gif == nullptr) return say_failed(output_write_fault(out.stream.name));
  }
  return 0;
}

int write_png_picture(Outputs& out, const uint8_t* pixels, const uint8_t* dac, uint32_t n) {
  OutputFile png;
  if (Status opened = output_open(png, png_name(out.png_dir, n), out.inputs); !opened)
    return say_failed(opened.error());
  if (!write_png(file_sink(png.file), pixels, kScreenWidth, kScreenHeight, dac, 6)) {
    output_abandon(png);
    return say_failed(output_write_fault(png.name));
  }
  Status committed = output_commit(png);
  return committed ? 0 : say_failed(committed.error());
}

// Writes presented picture number n (from 1) of pass `pass`; 0, or 1 after
// its message.
int write_picture(const RecordOptions& o, Outputs& out, const uint8_t* pixels, const uint8_t* dac, uint32_t n,
                  uint32_t pass) {
  if (o.kind == RecordOutput::kPng) return write_png_picture(out, pixels, dac, n);
  bool ok = o.kind == RecordOutput::kRaw ? record_stream_put(out.records, pixels, kScreenBytes, dac, 6)
                                         : gif_add(out.gif, pixels, dac, 6, static_cast<double>(pass) * o.ms_per_pass);
  return ok ? 0 : say_failed(output_write_fault(out.stream.name));
}

// What the present hook writes with; after a failed write it writes no more.
struct Recording {
  const RecordOptions* options;
  Outputs* out;
  uint32_t pass;
  uint32_t recorded;
  bool failed;
};

// Each picture is written from the adapter's screen as it is presented, with
// no copy of its own.
void write_presented(void* context, const uint8_t* screen, const uint8_t* dac) {
  auto* r = static_cast<Recording*>(context);
  if (!r->failed) r->failed = write_picture(*r->options, *r->out, screen, dac, ++r->recorded, r->pass) != 0;
}

// A file mapped whole and read-only (bytes null when it could not be), its
// pages past an end it is cut to while the run goes on reading as zeros, so
// that the run plays on as the hosts that read the file do.
FileMap map_data_file(const char* name) {
  FileMap m;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return m;
  struct stat st = {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    file_map(fd, static_cast<size_t>(st.st_size), name, FileMapCut::kZeros, m);
  ::close(fd);
  return m;
}

// The animations are played from their mapped bytes, so that a frame is
// decoded where it lies, with no read() call; mapping (not reading) them costs nothing at
// start for the one that may never be played. A file that cannot be mapped
// (missing, not a regular file) is left to the player, which meets it as the
// demo would. The mappings last until the process ends.
void serve_animations(FileMap (&files)[2]) {
  for (int i = 0; i < 2; i++) {
    const char* name = run_state().animation_names[i].text;
    files[i] = map_data_file(name);
    if (files[i].bytes != nullptr) serve_file(name, files[i].bytes, files[i].size);
  }
}

// Runs the demo for the passes asked and writes every picture it presents;
// the number of passes run, or -1 after a message.
int64_t record(const RecordOptions& o, Outputs& out) {
  headless_reset(o.ms_per_pass);
  Recording recording{&o, &out, 0, 0, false};
  headless_on_present(write_presented, &recording);
  for (auto& k : o.keys) headless_script_key(k.first, k.second);
  run_startup();
  FileMap animations[2];
  serve_animations(animations);
  uint32_t pass = 0;
  while (pass < o.passes) {
    recording.pass = pass;
    headless_begin_pass(pass);
    bool go_on = run_pass();
    if (recording.failed) return -1;
    pass++;
    progress_update(out.progress, pass);
    if (!go_on) break;
  }
  run_shutdown();
  return pass;
}

// Ends what was written; 0, or 1 after its message.
int close_outputs(const RecordOptions& o, Outputs& out, uint32_t passes) {
  if (out.gif != nullptr) {
    bool ok = gif_close(out.gif, static_cast<double>(passes) * o.ms_per_pass);
    out.gif = nullptr;
    if (!ok) {
      output_abandon(out.stream);
      return say_failed(output_write_fault(out.stream.name));
    }
  }
  Status committed = output_commit(out.stream);
  return committed ? 0 : say_failed(committed.error());
}

}  // namespace

int main(int argc, char** argv) {
  RecordOptions options = parse_record_options(argc, argv);
  KeyPlan plan = plan_keys(options.keys, options.passes);
  if (plan.unread > 0)
    std::fprintf(stderr, "mode13-record: %llu key byte%s never read: the run ends after pass %llu\n",
                 static_cast<unsigned long long>(plan.unread), plan.unread == 1 ? " is" : "s are",
                 static_cast<unsigned long long>(plan.last_pass));
  if (open_outputs(options, outputs) != 0) return 1;
  data_dir = options.data_dir;
  std::atexit(say_why_the_run_failed);
  if (chdir(options.data_dir.c_str()) != 0) {
    finished = true;
    output_abandon(outputs.stream);
    return say_failed(options.data_dir + ": " + std::strerror(errno));
  }
  outputs.progress = progress_start("mode13-record", "passes", options.passes);
  int64_t passes = record(options, outputs);
  finished = true;
  if (passes < 0) {
    output_abandon(outputs.stream);
    return 1;
  }
  progress_end(outputs.progress, static_cast<uint64_t>(passes));
  if (close_outputs(options, outputs, static_cast<uint32_t>(passes)) != 0) return 1;
  return finish_stdout("mode13-record", 0);
}
