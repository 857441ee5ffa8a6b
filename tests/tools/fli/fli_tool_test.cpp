// The `fli` program as a user runs it: encode PNG frames, decode them back,
// look into files, and refuse bad command lines and bad files.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "media/png.h"
#include "media/record.h"
#include "tests/support/support.h"
#include "flic/fliwrite.h"

namespace {

ProcessResult fli(const std::vector<std::string>& args, const std::string& cwd = "") {
  return run_tool("fli", args, cwd);
}

// The record `fli decode` should write for a picture: its pixels and its
// palette widened to 8 bits.
std::string record_of(const Picture& im) {
  uint8_t pal[1024];
  record_palette(im.palette.rgb, 6, pal);
  return std::string(im.pixels.data(), im.pixels.data() + 64000) + std::string(pal, pal + 1024);
}

std::vector<Picture> sample_images(unsigned seed, int n) {
  std::mt19937 rng(seed);
  std::vector<Picture> images(n, fli_picture());
  for (int i = 0; i < n; i++) {
    for (uint8_t& c : images[i].palette.rgb) c = static_cast<uint8_t>(rng() % 64);
    uint8_t v = static_cast<uint8_t>(rng());
    for (int p = 0; p < 64000; p++)
      images[i].pixels[p] = p % 320 < 40 * (i + 1) ? v : static_cast<uint8_t>(p / 320 + i);
  }
  return images;
}

// A PNG of any size and colour type, for the files `fli encode` refuses.
void write_other_png(const std::string& path, int width, int height, int color_type) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3, 1);
  for (int y = 0; y < height; y++) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

TEST(FliTool, EncodeThenDecodeGivesThePicturesBackInPlayOrder) {
  std::string dir = make_temp_dir("fli-encode");
  std::vector<Picture> images = sample_images(21, 4);
  std::vector<std::string> args = {"encode", "--speed", "3", "-o", dir + "/out.fli"};
  for (size_t i = 0; i < images.size(); i++) {
    std::string name = png_name(dir, static_cast<uint32_t>(i + 1));
    Status png = write_png_file(name, images[i].pixels.data(), 320, 200, images[i].palette.rgb, 6);
    ASSERT_TRUE(png.ok()) << png.error();
    args.push_back(name);
  }
  ProcessResult enc = fli(args);
  ASSERT_EQ(0, enc.status) << enc.err;
  EXPECT_EQ("", enc.err);
  Bytes file;
  {
    std::string s = read_file(dir + "/out.fli");
    file.assign(s.begin(), s.end());
  }
  ASSERT_GE(file.size(), 128u);
  EXPECT_EQ(4, file[6] | (file[7] << 8)) << "frames";
  EXPECT_EQ(3, file[16] | (file[17] << 8)) << "speed";
  // Default length: the frames and the ring frame; then twice round.
  struct Case {
    std::vector<std::string> count;
    size_t records;
  };
  for (const Case& c : {Case{{}, 5}, Case{{"--count", "9"}, 9}, Case{{"--count", "1"}, 1}}) {
    std::vector<std::string> dec = {"decode", dir + "/out.fli", "-o", "-"};
    dec.insert(dec.end(), c.count.begin(), c.count.end());
    ProcessResult r = fli(dec);
    ASSERT_EQ(0, r.status) << r.err;
    std::vector<std::string> records = split_records(r.out);
    ASSERT_EQ(c.records, records.size());
    for (size_t k = 0; k < records.size(); k++)
      EXPECT_TRUE(records[k] == record_of(images[k % images.size()])) << "record " << k + 1;
  }
}

TEST(FliTool, EncodeUsesSpeedFiveUnlessTold) {
  std::string dir = make_temp_dir("fli-speed");
  std::vector<Picture> images = sample_images(2, 1);
  Status png = write_png_file(dir + "/a.png", images[0].pixels.data(), 320, 200, images[0].palette.rgb, 6);
  ASSERT_TRUE(png.ok()) << png.error();
  ProcessResult r = fli({"encode", "-o", "out.fli", "a.png"}, dir);
  ASSERT_EQ(0, r.status) << r.err;
  std::string s = read_file(dir + "/out.fli");
  EXPECT_EQ(5, static_cast<uint8_t>(s.at(16)) | (static_cast<uint8_t>(s.at(17)) << 8));
}

// Indexed PNGs of fewer bits per pixel, a short palette, and interlacing:
// the indices and the colours present come through, missing entries black.
TEST(FliTool, EncodeReadsEveryFormOfIndexedPng) {
  struct Case {
    const char* name;
    int bits;
    int interlace;
  };
  for (Case c : {Case{"4-bit", 4, PNG_INTERLACE_NONE}, Case{"1-bit", 1, PNG_INTERLACE_NONE},
                 Case{"interlaced", 8, PNG_INTERLACE_ADAM7}}) {
    std::string dir = make_temp_dir("fli-pngform");
    Picture want = fli_picture();
    int colours = 1 << (c.bits < 4 ? c.bits : 4);
    png_color palette[16];
    for (int i = 0; i < colours; i++) {
      palette[i] = png_color{static_cast<png_byte>(i * 16 + 3), static_cast<png_byte>(255 - i * 8), 128};
      want.palette.rgb[i * 3] = static_cast<uint8_t>(palette[i].red >> 2);
      want.palette.rgb[i * 3 + 1] = static_cast<uint8_t>(palette[i].green >> 2);
      want.palette.rgb[i * 3 + 2] = static_cast<uint8_t>(palette[i].blue >> 2);
    }
    for (int p = 0; p < 64000; p++) want.pixels[p] = static_cast<uint8_t>((p % 320 / 7 + p / 320 / 5) % colours);
    std::FILE* f = std::fopen((dir + "/in.png").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 320, 200, c.bits, PNG_COLOR_TYPE_PALETTE, c.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, colours);
    png_write_info(png, info);
    png_set_packing(png);  // one index a byte in, packed by libpng
    std::vector<png_bytep> rows(200);
    for (int y = 0; y < 200; y++) rows[y] = want.pixels.data() + y * 320;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    ProcessResult enc = fli({"encode", "-o", "out.fli", "in.png"}, dir);
    ASSERT_EQ(0, enc.status) << c.name << ": " << enc.err;
    ProcessResult dec = fli({"decode", "out.fli", "--count", "1", "-o", "-"}, dir);
    ASSERT_EQ(0, dec.status) << dec.err;
    EXPECT_TRUE(dec.out == record_of(want)) << c.name;
  }
}

TEST(FliTool, EncodeRefusesPngsItCannotUseNamingTheFile) {
  std::string dir = make_temp_dir("fli-badpng");
  std::vector<Picture> images = sample_images(3, 1);
  Status png = write_png_file(dir + "/good.png", images[0].pixels.data(), 320, 200, images[0].palette.rgb, 6);
  ASSERT_TRUE(png.ok()) << png.error();
  write_other_png(dir + "/small.png", 100, 50, PNG_COLOR_TYPE_PALETTE);
  write_other_png(dir + "/small-rgb.png", 100, 50, PNG_COLOR_TYPE_RGB);
  write_file(dir + "/text.png", std::string("not a picture\n"));
  // A PNG signature and header chunk, then nonsense: libpng's own error.
  std::string good = read_file(dir + "/good.png");
  write_file(dir + "/damaged.png", good.substr(0, 33) + std::string(200, '\x5a'));
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {{"small-rgb.png", "--flc"},
                        {"small.png", "320 x 200"},
                        {"text.png", "PNG"},
                        {"missing.png", "No such file"},
                        {"damaged.png", "damaged PNG"}};
  for (const Case& c : cases) {
    std::string bad = dir + "/" + c.file;
    ProcessResult r = fli({"encode", "-o", dir + "/out.fli", dir + "/good.png", bad});
    EXPECT_EQ(1, r.status) << c.file;
    EXPECT_EQ(1, count_lines(r.err)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(bad)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.fli")) << c.file;
  }
}

TEST(FliTool, UsageErrorsExitTwoWithAUsageLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"show", "x.fli"},
      {"play"},
      {"play", "--fast", "x.fli"},
      {"info"},
      {"info", "a.fli", "b.fli"},
      {"decode", "a.fli"},
      {"decode", "-o", "-"},
      {"decode", "a.fli", "-o", "-", "--png", "dir"},
      {"decode", "a.fli", "-o"},
      {"decode", "a.fli", "--count", "0", "-o", "-"},
      {"decode", "a.fli", "--count", "-3", "-o", "-"},
      {"decode", "a.fli", "--count", "many", "-o", "-"},
      {"decode", "a.fli", "--loud", "-o", "-"},
      {"encode", "a.png"},
      {"encode", "-o", "out.fli"},
      {"encode", "--speed", "65536", "-o", "out.fli", "a.png"},
      {"encode", "--speed", "fast", "-o", "out.fli", "a.png"},
  };
  for (const auto& args : cases) {
    ProcessResult r = fli(args);
    std::string what = args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(2, r.status) << what;
    EXPECT_NE(std::string::npos, r.err.find("usage: fli")) << what << ": " << r.err;
    EXPECT_EQ("", r.out) << what;
  }
}

TEST(FliTool, UnusableFilesExitOneWithOneLineNamingThem) {
  std::string dir = make_temp_dir("fli-badfile");
  write_file(dir + "/short.fli", std::string(50, '\0'));
  Bytes wrong = fli_file(0, {fli_frame({})});
  wrong[4] = 0x34;  // 0xAF34: neither FLI nor FLC
  write_file(dir + "/magic.fli", wrong);
  struct Case {
    const char* file;
    const char* says;
  };
  const Case cases[] = {{"missing.fli", "No such file"}, {"short.fli", "128-byte header"}, {"magic.fli", "magic"}};
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.file;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decode", path, "-o", "-"}, std::vector<std::string>{"info", path}}) {
      ProcessResult r = fli(args);
      EXPECT_EQ(1, r.status) << args[0] << " " << c.file;
      EXPECT_EQ("", r.out) << args[0] << " " << c.file;
      EXPECT_EQ(1, count_lines(r.err)) << r.err;
      EXPECT_NE(std::string::npos, r.err.find(path)) << r.err;
      EXPECT_NE(std::string::npos, r.err.find(c.says)) << r.err;
    }
  }
}

}  // namespace

namespace {

// An animation arriving through a pipe or a FIFO is read once and decodes
// as the file itself does; it is never read twice (which gave black frames)
// nor waited on after its writer ends, and a writer opening the FIFO a
// little after fli is waited for (which read as empty).
TEST(FliTool, AnAnimationThroughAPipeOrAFifoDecodesAsTheFileDoes) {
  const std::string fli = bin_path("fli"), orbit = data_path("orbit.fli");
  ProcessResult file = run_process({fli, "decode", orbit, "--count", "30", "-o", "-"}, "");
  ASSERT_EQ(0, file.status) << file.err;
  ASSERT_EQ(30u * 65024u, file.out.size());
  ProcessResult piped =
      run_process({"/bin/sh", "-c", "cat '" + orbit + "' | '" + fli + "' decode /dev/stdin --count 30 -o -"}, "");
  EXPECT_EQ(0, piped.status) << piped.err;
  EXPECT_TRUE(piped.out == file.out) << "piped decode differs from the file's";
  std::string dir = make_temp_dir("fli-fifo");
  ASSERT_EQ(0, mkfifo((dir + "/in.fli").c_str(), 0600));
  // The writer holds its end open before fli starts (the shell opens the FIFO
  // both ways on descriptor 3, which fli does not inherit), so the order in
  // which the two programs start cannot matter.
  ProcessResult fifo = run_process(
      {"/bin/sh", "-c",
       "exec 3<>in.fli; '" + fli + "' decode in.fli --count 30 -o - 3>&- & cat '" + orbit + "' >&3; exec 3>&-; wait"},
      dir);
  EXPECT_EQ(0, fifo.status) << fifo.err;
  EXPECT_TRUE(fifo.out == file.out) << "FIFO decode differs from the file's";
  // A writer that opens the FIFO after fli has looked at it is waited for
  // (dd opens it under timeout, so that a reader gone early leaves no
  // writer blocked).
  fifo = run_process({"/bin/sh", "-c",
                      "(sleep 0.3; exec timeout 5 dd status=none if='" + orbit + "' of=in.fli) & '" + fli +
                          "' decode in.fli --count 30 -o -; wait"},
                     dir);
  EXPECT_EQ(0, fifo.status) << fifo.err;
  EXPECT_TRUE(fifo.out == file.out) << "FIFO decode with a late writer differs from the file's";
  std::filesystem::remove_all(dir);
}

}  // namespace
