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
#include "run/run.h"
#include "tools/cli.h"

namespace {

const char kUsage[] =
    "usage: mode13-record [--data DIR] [--passes N] [--key PASS:BYTE]... [--ms-per-pass MS]\n"
    "                     (-o OUT.raw | -o - | --png DIR | --gif OUT.gif)\n";

struct RecordOptions {
  std::string data_dir = ".";
  unsigned long passes = 700;
  double ms_per_pass = 1000.0 / 70.0;
  std::vector<std::pair<uint32_t, uint8_t>> keys;
  std::string raw_out, png_dir, gif_out;  // exactly one is named
};

// Where the pictures go; exactly one of raw, png_dir and gif is in use.
struct Outputs {
  std::FILE* raw = nullptr;
  RecordStream raw_stream{};  // the records go by the descriptor, stdio unused
  std::string raw_name;  // for messages
  std::string png_dir;
  std::FILE* gif_file = nullptr;
  std::string gif_name;
  GifWriter* gif = nullptr;
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "mode13-record: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

int fail(const std::string& what) {
  std::fprintf(stderr, "mode13-record: %s\n", what.c_str());
  return 1;
}

// Output paths are taken relative to where the tool was started, before it
// moves into the data folder.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

std::pair<uint32_t, uint8_t> parse_key(const std::string& k) {
  size_t colon = k.find(':');
  unsigned long pass = 0, byte = 0;
  if (colon == std::string::npos || !parse_uint(k.substr(0, colon).c_str(), UINT32_MAX, pass) ||
      !parse_uint(k.substr(colon + 1).c_str(), 255, byte))
    usage("--key takes PASS:BYTE, a pass number and a byte from 0 to 255");
  return {static_cast<uint32_t>(pass), static_cast<uint8_t>(byte)};
}

double parse_ms(const char* s) {
  char* end = nullptr;
  errno = 0;
  double ms = std::strtod(s, &end);
  if (errno != 0 || end == s || *end != '\0' || !(ms >= 0) || ms > 1e9)
    usage("--ms-per-pass takes a decimal number of milliseconds, 0 or more");
  return ms;
}

RecordOptions parse_options(int argc, char** argv) {
  RecordOptions o;
  int outputs = 0;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage("missing value after " + a);
      return argv[++i];
    };
    if (a == "--data") {
      o.data_dir = value();
    } else if (a == "--passes") {
      if (!parse_uint(value(), 100000000ul, o.passes)) usage("--passes takes a whole number");
    } else if (a == "--key") {
      o.keys.push_back(parse_key(value()));
    } else if (a == "--ms-per-pass") {
      o.ms_per_pass = parse_ms(value());
    } else if (a == "-o" || a == "--png" || a == "--gif") {
      std::string& out = a == "-o" ? o.raw_out : a == "--png" ? o.png_dir : o.gif_out;
      out = value();
      outputs++;
    } else {
      usage("unknown argument " + a);
    }
  }
  if (outputs != 1) usage("name exactly one output");
  return o;
}

// Opens the one output named; 0, or 1 after its message.
int open_outputs(const RecordOptions& o, Outputs& out) {
  if (!o.raw_out.empty()) {
    out.raw_name = o.raw_out == "-" ? "standard output" : o.raw_out;
    out.raw = o.raw_out == "-" ? stdout : std::fopen(o.raw_out.c_str(), "wb");
    if (out.raw == nullptr) return fail(o.raw_out + ": " + std::strerror(errno));
    out.raw_stream = record_stream(fileno(out.raw));
  }
  if (!o.png_dir.empty()) {
    out.png_dir = absolute(o.png_dir);
    std::error_code ec;
    std::filesystem::create_directories(out.png_dir, ec);
    if (ec) return fail(out.png_dir + ": " + ec.message());
  }
  if (!o.gif_out.empty()) {
    out.gif_name = absolute(o.gif_out);
    out.gif_file = std::fopen(out.gif_name.c_str(), "wb");
    if (out.gif_file == nullptr) return fail(out.gif_name + ": " + std::strerror(errno));
    out.gif = gif_open(file_sink(out.gif_file), kScreenWidth, kScreenHeight);
    if (out.gif == nullptr) return fail(out.gif_name + ": write failed");
  }
  return 0;
}

// Writes presented picture number n (from 1); 0, or 1 after its message.
int write_picture(const RecordOptions& o, Outputs& out, const uint8_t* pixels, const uint8_t* dac,
                  uint32_t n) {
  std::string error;
  if (out.raw != nullptr) {
    if (!record_stream_put(out.raw_stream, pixels, kScreenBytes, dac)) return fail(out.raw_name + ": write failed");
  } else if (!out.png_dir.empty()) {
    if (!write_png_file(png_name(out.png_dir, n), pixels, kScreenWidth, kScreenHeight, dac, error))
      return fail(error);
  } else if (!gif_add(out.gif, pixels, dac, o.ms_per_pass)) {
    return fail(out.gif_name + ": write failed");
  }
  return 0;
}

// What the present hook writes with; after a failed write it writes no more.
struct Recording {
  const RecordOptions* options;
  Outputs* out;
  uint32_t recorded;
  bool failed;
};

// Each picture is written from the adapter's screen as it is presented.
void write_presented(void* context, const uint8_t* screen, const uint8_t* dac) {
  auto* r = static_cast<Recording*>(context);
  if (!r->failed) r->failed = write_picture(*r->options, *r->out, screen, dac, ++r->recorded) != 0;
}

// A file mapped whole and read-only; bytes is null when it could not be.
struct MappedFile {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
};

MappedFile map_file(const char* name) {
  MappedFile m;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return m;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) m = MappedFile{static_cast<const uint8_t*>(p), static_cast<size_t>(st.st_size)};
  }
  ::close(fd);
  return m;
}

// The animations are played from their mapped bytes, so that a frame costs
// a copy and no read() calls; mapping (not reading) them costs nothing at
// start for the one that may never be played. A file that cannot be mapped
// is left to the player, which meets it as the demo would. The mappings
// last until the process ends.
void serve_animations(MappedFile (&files)[2]) {
  for (int i = 0; i < 2; i++) {
    const char* name = run_state().animation_names[i].text;
    files[i] = map_file(name);
    if (files[i].bytes != nullptr) serve_file(name, files[i].bytes, files[i].size);
  }
}

// Runs the demo for the passes asked and writes every picture it presents.
int record(const RecordOptions& o, Outputs& out) {
  headless_reset(o.ms_per_pass);
  Recording recording{&o, &out, 0, false};
  headless_on_present(write_presented, &recording);
  for (auto& k : o.keys) headless_script_key(k.first, k.second);
  run_startup();
  MappedFile animations[2];
  serve_animations(animations);
  for (uint32_t pass = 0; pass < o.passes; pass++) {
    headless_begin_pass(pass);
    bool go_on = run_pass();
    if (recording.failed) return 1;
    if (!go_on) break;
  }
  run_shutdown();
  return 0;
}

// Flushes and closes what was written; 0, or 1 after its message.
int close_outputs(Outputs& out) {
  if (out.raw != nullptr) {
    bool ok = std::fflush(out.raw) == 0;
    if (out.raw != stdout) ok = std::fclose(out.raw) == 0 && ok;
    if (!ok) return fail("write failed");
  }
  if (out.gif != nullptr) {
    bool ok = gif_close(out.gif);
    ok = std::fclose(out.gif_file) == 0 && ok;
    if (!ok) return fail(out.gif_name + ": write failed");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  RecordOptions options = parse_options(argc, argv);
  Outputs outputs;
  if (open_outputs(options, outputs) != 0) return 1;
  if (chdir(options.data_dir.c_str()) != 0) return fail(options.data_dir + ": " + std::strerror(errno));
  if (record(options, outputs) != 0) return 1;
  return close_outputs(outputs);
}
