// mode13-term's conversation with its terminal, on a pseudo-terminal of the
// test's own: the questions it asks, the drawing its terminal's answers
// choose (answered, not answered, answered late), Alt and the answers kept
// out of the keys, and the terminal given back on every way the run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/support/term_pty.h"

namespace {

using namespace term_pty;

constexpr char kKittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char kAttributesQuery[] = "\x1b[c";
constexpr char kHalfBlock[] = "\xe2\x96\x80";
constexpr char kKittyImage[] = "\x1b_Ga=T,";
constexpr char kSixelImage[] = "\x1bP0;1;0q";
// What each kind of terminal answers to the three questions.
constexpr char kKittyAnswers[] = "\x1b_Gi=31;OK\x1b\\\x1b[4;480;800t\x1b[?62;22c";
constexpr char kSixelAnswers[] = "\x1b[4;480;800t\x1b[?63;1;2;4;6;9;15;22c";
constexpr char kPlainAnswers[] = "\x1b[?62;22c";

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

PtyRun start(const std::vector<std::string>& env, const std::vector<std::string>& args = {}, int width_px = 0,
             int height_px = 0) {
  std::vector<std::string> argv = {bin_path("mode13-term"), "--data", MODE13_DATA_DIR};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> e = {"MODE13_GRAPHICS=", "COLORTERM=truecolor"};
  e.insert(e.end(), env.begin(), env.end());
  return pty_start(argv, ".", e, 80, 24, width_px, height_px);
}

// What the terminal was left with after the last picture: everything from
// the last picture's end (or the start) on.
std::string after_last_picture(const std::string& out) {
  const size_t end = out.rfind("\x1b[?2026l");
  return end == std::string::npos ? out : out.substr(end);
}

void expect_given_back(PtyRun& r, bool kitty, bool registers_set_again = false) {
  const std::string tail = after_last_picture(r.out);
  EXPECT_EQ(registers_set_again, has(tail, "\x1b[?1070h")) << "mode 1070 set again";
  EXPECT_TRUE(has(tail, "\x1b[?1049l")) << "the alternate screen left";
  EXPECT_TRUE(has(tail, "\x1b[?25h")) << "the cursor shown";
  EXPECT_TRUE(has(tail, "\x1b[?7h")) << "wrap on";
  EXPECT_TRUE(has(tail, "\x1b[2J")) << "the screen and its images cleared";
  if (kitty) {
    EXPECT_TRUE(has(tail, "\x1b_Ga=d,d=A")) << "the kitty images deleted";
  }
  EXPECT_TRUE(same_modes(r.modes, pty_modes(r))) << "the terminal's modes as they were";
}

struct Choice {
  const char* name;
  std::vector<std::string> env;
  std::vector<std::string> args;
  bool asks;            // the kitty query and the device attributes are sent
  const char* answers;  // written once the questions are in; null: none
  const char* drawn;    // what the picture is drawn with
};

const Choice kChoices[] = {
    {"a kitty terminal", {}, {}, true, kKittyAnswers, kKittyImage},
    {"a sixel terminal", {}, {}, true, kSixelAnswers, kSixelImage},
    {"a terminal of neither", {}, {}, true, kPlainAnswers, kHalfBlock},
    {"a terminal that does not answer", {}, {}, true, nullptr, kHalfBlock},
    {"kitty chosen by the option, not asked", {}, {"--graphics", "kitty"}, false, nullptr, kKittyImage},
    {"sixel chosen by the setting", {"MODE13_GRAPHICS=sixel"}, {}, false, nullptr, kSixelImage},
    {"blocks chosen on a kitty terminal", {"MODE13_GRAPHICS=blocks"}, {}, false, kKittyAnswers, kHalfBlock},
    {"inside tmux", {"TMUX=/tmp/tmux-0/default,1,0"}, {}, false, kKittyAnswers, kHalfBlock},
    {"inside tmux, sixel by hand", {"TMUX=/tmp/tmux-0/default,1,0"}, {"--graphics=sixel"}, false, nullptr, kSixelImage},
};

TEST(TermQuery, TheTerminalsAnswersChooseTheDrawing) {
  for (const Choice& c : kChoices) {
    SCOPED_TRACE(c.name);
    PtyRun r = start(c.env, c.args);
    if (c.asks) {
      ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kKittyQuery) && has(o, kAttributesQuery); }))
          << r.out.substr(0, 200);
    }
    if (c.answers != nullptr) pty_write(r, c.answers);
    EXPECT_TRUE(pty_read(r, 20, [&](const std::string& o) { return has(o, c.drawn); }));
    const std::string picture = r.out.substr(r.out.find(c.drawn) == std::string::npos ? 0 : r.out.find(c.drawn));
    for (const char* other : {kHalfBlock, kKittyImage, kSixelImage})
      if (std::string(other) != c.drawn) {
        EXPECT_FALSE(has(picture, other)) << "drawn with another kind as well";
      }
    if (!c.asks) {
      EXPECT_FALSE(has(r.out, kKittyQuery)) << "asked although the choice was made";
    }
    pty_write(r, "\x1b");
    EXPECT_EQ(0, pty_wait(r));
    expect_given_back(r, std::string(c.drawn) == kKittyImage);
    pty_close(r);
  }
}

TEST(TermQuery, ThePictureFillsThePixelsTheTerminalReports) {
  struct Size {
    const char* name;
    int width_px, height_px;  // from the driver
    const char* answers;
    const char* placed;  // the kitty image's size
  };
  const Size sizes[] = {
      {"the answer to CSI 14 t: 800 x 480", 0, 0, kKittyAnswers, "s=640,v=480,X=0,Y=0"},
      {"the driver's 1000 x 750 (cells 12 x 31) over the answer", 1000, 750, kKittyAnswers, "s=960,v=720,X=0,Y=12"},
      {"no size at all: 10 x 20 cells", 0, 0, "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", "s=640,v=480,X=0,Y=0"},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.name);
    PtyRun r = start({}, {}, s.width_px, s.height_px);
    ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kAttributesQuery); }));
    pty_write(r, s.answers);
    ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kKittyImage); }));
    pty_read(r, 5, [](const std::string& o) { return has(o.substr(o.find(kKittyImage)), ";"); });
    const std::string keys = r.out.substr(r.out.find(kKittyImage));
    EXPECT_TRUE(has(keys.substr(0, keys.find(';')), s.placed)) << keys.substr(0, keys.find(';'));
    pty_write(r, "\x1b");
    EXPECT_EQ(0, pty_wait(r));
    pty_close(r);
  }
}

TEST(TermQuery, ALateAnswerAndAltKeysDoNotEndTheRun) {
  PtyRun r = start({});
  ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kAttributesQuery); }));
  // Half blocks once the wait is out; the answers come after that.
  ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kHalfBlock); }));
  pty_write(r, kKittyAnswers);
  pty_drain(r, 0.5);
  // Alt+x and Alt+Enter, as xterm sends them: ESC and the key at once.
  pty_write(r, "\x1bx");
  pty_drain(r, 0.3);
  pty_write(r, "\x1b\r");
  pty_drain(r, 1.0);
  EXPECT_TRUE(pty_running(r)) << "ended by a late answer or an Alt key, status " << r.status;
  EXPECT_FALSE(has(r.out.substr(r.out.find(kHalfBlock)), kKittyImage)) << "changed its drawing after the wait";
  pty_write(r, "\x1b");
  EXPECT_EQ(0, pty_wait(r));
  expect_given_back(r, false);
  pty_close(r);
}

constexpr char kRegistersQuery[] = "\x1b[?1070$p";

// The sixel images of a run, and how many of them draw with a register
// that they do not define (one that an earlier image defined).
void count_images(const std::string& out, int* images, int* borrowing) {
  *images = *borrowing = 0;
  for (size_t p = 0; (p = out.find(kSixelImage, p)) != std::string::npos; p++) {
    const size_t end = out.find("\x1b\\", p);
    if (end == std::string::npos) break;
    ++*images;
    bool defined[256] = {}, borrows = false;
    for (size_t at = out.find('#', p); at < end; at = out.find('#', at + 1)) {
      const int index = std::atoi(out.c_str() + at + 1) & 255;
      const size_t after = out.find_first_not_of("0123456789", at + 1);
      if (out[after] == ';')
        defined[index] = true;
      else
        borrows = borrows || !defined[index];
    }
    *borrowing += borrows;
  }
}

TEST(TermQuery, SixelColoursAreDefinedOnceWhereTheTerminalSharesItsRegisters) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* answers;  // null: none
    bool late;            // answered only once the pictures have begun
    bool reset;           // mode 1070 reset at the start, set again at the end
    bool shared;          // colours defined once
  };
  const Case cases[] = {
      {"xterm: the mode set", {}, "\x1b[?1070;1$y\x1b[?63;1;2;4;6;9;15;16;22;28c", false, true, true},
      {"the mode already reset", {}, "\x1b[?1070;2$y\x1b[?63;4c", false, false, true},
      {"the mode set for good", {}, "\x1b[?1070;3$y\x1b[?63;4c", false, false, false},
      {"the mode not recognised", {}, "\x1b[?1070;0$y\x1b[?63;4c", false, false, false},
      {"no answer to the mode", {}, "\x1b[?63;4c", false, false, false},
      {"sixel by hand, asked too", {"--graphics", "sixel"}, "\x1b[?1070;1$y\x1b[?63;4c", false, true, true},
      {"sixel by hand, no answer", {"--graphics", "sixel"}, nullptr, false, false, false},
      {"sixel by hand, answered late", {"--graphics", "sixel"}, "\x1b[?1070;1$y\x1b[?63;4c", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun r = start({}, c.args, 800, 480);
    ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) {
      return has(o, kRegistersQuery) && has(o, kAttributesQuery);
    })) << r.out.substr(0, 200);
    if (c.late) {
      ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kSixelImage); }));
    }
    if (c.answers != nullptr) pty_write(r, c.answers);
    // A few pictures: the first defines every colour, the later ones few.
    // The whole images are counted as they come in, not parsed again at
    // every read (which under the sanitizers on a busy machine took longer
    // than the wait).
    size_t at = 0;
    int whole = 0;
    ASSERT_TRUE(pty_read(r, 20, [&](const std::string& o) {
      for (size_t p; (p = o.find(kSixelImage, at)) != std::string::npos; whole++) {
        const size_t end = o.find("\x1b\\", p);
        if (end == std::string::npos) break;
        at = end + 2;
      }
      return whole >= 40;
    }));
    const size_t first = r.out.find(kSixelImage);
    EXPECT_EQ(c.reset, has(r.out.substr(0, first), "\x1b[?1070l"));
    EXPECT_FALSE(has(r.out.substr(first), "\x1b[?1070l")) << "the mode changed after the pictures began";
    int images, borrowing;
    count_images(r.out, &images, &borrowing);
    if (c.shared)
      EXPECT_GT(borrowing, 0) << "every image defined every colour it drew with";
    else
      EXPECT_EQ(0, borrowing) << "an image drew with colours it did not define";
    pty_write(r, "\x1b");
    EXPECT_EQ(0, pty_wait(r));
    expect_given_back(r, false, c.reset);
    pty_close(r);
  }
}

TEST(TermQuery, ASuspendedSixelRunSetsMode1070BackAndResetsItWhenContinued) {
  PtyRun r = start({}, {"--graphics", "sixel"}, 800, 480);
  ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kAttributesQuery); }));
  pty_write(r, "\x1b[?1070;1$y\x1b[?63;4c");
  ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kSixelImage); }));
  const size_t before = r.out.size();
  kill(r.pid, SIGTSTP);
  size_t back = std::string::npos;
  ASSERT_TRUE(pty_read(r, 20, [&](const std::string& o) {
    back = o.find("\x1b[?1049l", before);
    return back != std::string::npos;
  }));
  EXPECT_TRUE(has(r.out.substr(before), "\x1b[?1070h")) << "given back with the mode as it was";
  kill(r.pid, SIGCONT);
  // Taken again: the mode reset before the next picture, every colour
  // defined again. Looked for from the give-back on: a run started in a
  // session of its own may not stop at all (the stop of an orphaned process
  // group is dropped), and take the terminal again in the same read.
  const size_t taken = back + std::strlen("\x1b[?1049l");
  ASSERT_TRUE(pty_read(r, 20, [&](const std::string& o) { return o.find(kSixelImage, taken) != std::string::npos; }));
  const size_t image = r.out.find(kSixelImage, taken);
  EXPECT_TRUE(has(r.out.substr(taken, image - taken), "\x1b[?1070l"));
  pty_read(r, 5, [&](const std::string& o) { return o.find("\x1b\\", image) != std::string::npos; });
  EXPECT_TRUE(has(r.out.substr(image, r.out.find("\x1b\\", image) - image), ";2;"));
  pty_write(r, "\x1b");
  EXPECT_EQ(0, pty_wait(r));
  expect_given_back(r, false, true);
  pty_close(r);
}

TEST(TermQuery, EveryWayOfEndingGivesTheTerminalBack) {
  struct Way {
    const char* name;
    int signal;  // 0: the Escape key
  };
  const Way ways[] = {{"Escape", 0},        {"SIGTERM", SIGTERM},         {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},
                      {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2},         {"SIGALRM", SIGALRM}, {"SIGPIPE", SIGPIPE},
                      {"SIGXCPU", SIGXCPU}, {"SIGRTMIN+2", SIGRTMIN + 2}, {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}};
  struct Mode {
    const char* name;
    const char* answers;  // to the questions asked, if any
  };
  // The sixel terminal with mode 1070 set has it reset while the run lasts.
  const Mode modes[] = {
      {"kitty", nullptr}, {"sixel", nullptr}, {"sixel", "\x1b[?1070;1$y\x1b[?63;4c"}, {"blocks", nullptr}};
  for (const Mode& mode : modes)
    for (const Way& w : ways) {
      const bool reset = mode.answers != nullptr;
      SCOPED_TRACE(std::string(mode.name) + (reset ? " (mode 1070 reset)" : "") + ", " + w.name);
      PtyRun r = start({std::string("MODE13_GRAPHICS=") + mode.name}, {}, 800, 480);
      if (reset) {
        ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, kAttributesQuery); }));
        pty_write(r, mode.answers);
      }
      ASSERT_TRUE(pty_read(r, 20, [](const std::string& o) { return has(o, "\x1b[?2026l"); }));
      if (reset) {
        EXPECT_TRUE(has(r.out, "\x1b[?1070l"));
      }
      if (w.signal == 0)
        pty_write(r, "\x1b");
      else
        kill(r.pid, w.signal);
      EXPECT_EQ(w.signal == 0 ? 0 : 128 + w.signal, pty_wait(r));
      expect_given_back(r, std::string(mode.name) == "kitty", reset);
      pty_close(r);
    }
}

TEST(TermQuery, ADumbTerminalIsRefusedInOneLine) {
  PtyRun r = start({"TERM=dumb"});
  EXPECT_EQ(1, pty_wait(r));
  EXPECT_EQ(std::string::npos, r.out.find('\x1b')) << "escape sequences sent to a dumb terminal";
  EXPECT_EQ(1, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;
  EXPECT_TRUE(has(r.out, "TERM=dumb")) << r.out;
  pty_close(r);
}

}  // namespace
