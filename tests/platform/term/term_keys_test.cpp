// The terminal's input bytes as DOS key bytes: a table of what terminals
// send, each fed whole and split at every place across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term/keys.h"

namespace {

struct KeyCase {
  const char* name;
  std::string in;
  std::vector<int> out;
};

// The PC's codes for the keys without a character: Up 72, Down 80, Left 75,
// Right 77, Home 71, End 79, PgUp 73, PgDn 81, Ins 82, Del 83, F1-F10
// 59-68, F11 133, F12 134.
const KeyCase kCases[] = {
    {"letter", "a", {'a'}},
    {"space", " ", {32}},
    {"Enter", "\r", {13}},
    {"Ctrl+J", "\n", {10}},
    {"Tab", "\t", {9}},
    {"Ctrl+A", "\x01", {1}},
    {"Ctrl+Z byte", "\x1a", {26}},
    {"Backspace as DEL", "\x7f", {8}},
    {"Ctrl+H", "\x08", {8}},
    {"beyond ASCII (UTF-8)", "\xc3\xa9", {'?'}},
    {"Hangul syllable (UTF-8)", "\xed\x95\x9c", {'?'}},
    {"Up xterm", "\x1b[A", {0, 72}},
    {"Down xterm", "\x1b[B", {0, 80}},
    {"Right xterm", "\x1b[C", {0, 77}},
    {"Left xterm", "\x1b[D", {0, 75}},
    {"Up application mode", "\x1bOA", {0, 72}},
    {"Left application mode", "\x1bOD", {0, 75}},
    {"Ctrl+Up", "\x1b[1;5A", {0, 72}},
    {"Home xterm", "\x1b[H", {0, 71}},
    {"End xterm", "\x1b[F", {0, 79}},
    {"Home application mode", "\x1bOH", {0, 71}},
    {"End application mode", "\x1bOF", {0, 79}},
    {"Home VT220", "\x1b[1~", {0, 71}},
    {"End VT220", "\x1b[4~", {0, 79}},
    {"Home rxvt", "\x1b[7~", {0, 71}},
    {"End rxvt", "\x1b[8~", {0, 79}},
    {"Insert", "\x1b[2~", {0, 82}},
    {"Delete", "\x1b[3~", {0, 83}},
    {"Shift+Delete", "\x1b[3;2~", {0, 83}},
    {"PgUp", "\x1b[5~", {0, 73}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"F1 xterm", "\x1bOP", {0, 59}},
    {"F2 xterm", "\x1bOQ", {0, 60}},
    {"F3 xterm", "\x1bOR", {0, 61}},
    {"F4 xterm", "\x1bOS", {0, 62}},
    {"Shift+F1 xterm", "\x1b[1;2P", {0, 59}},
    {"F1 VT220", "\x1b[11~", {0, 59}},
    {"F4 VT220", "\x1b[14~", {0, 62}},
    {"F5", "\x1b[15~", {0, 63}},
    {"F6", "\x1b[17~", {0, 64}},
    {"F7", "\x1b[18~", {0, 65}},
    {"F8", "\x1b[19~", {0, 66}},
    {"F9", "\x1b[20~", {0, 67}},
    {"F10", "\x1b[21~", {0, 68}},
    {"F11", "\x1b[23~", {0, 133}},
    {"F12", "\x1b[24~", {0, 134}},
    {"Ctrl+F12", "\x1b[24;5~", {0, 134}},
    {"F1 Linux console", "\x1b[[A", {0, 59}},
    {"F3 Linux console", "\x1b[[C", {0, 61}},
    {"F5 Linux console", "\x1b[[E", {0, 63}},
    {"unknown sequence (focus in)", "\x1b[I", {}},
    {"unknown tilde number", "\x1b[99~", {}},
    {"two keys in one read", "x\x1b[Ay", {'x', 0, 72, 'y'}},
    {"two arrows", "\x1b[A\x1b[B", {0, 72, 0, 80}},
    {"Alt+letter", "\x1bq", {'q'}},
    {"Alt+digit",
     "\x1b"
     "7",
     {'7'}},
    {"Alt+Ctrl+letter", "\x1b\x01", {1}},
    {"Alt+Backspace", "\x1b\x7f", {8}},
    {"Alt+Enter gives nothing", "\x1b\r", {}},
    {"Alt+Space", "\x1b ", {' '}},
    {"Alt+[ with nothing after", "\x1b[", {'['}},
    {"Alt+O with nothing after", "\x1bO", {'O'}},
    {"Alt+_ and then a key", "\x1b_x", {'_', 'x'}},
    {"Alt+_ with nothing after", "\x1b_", {'_'}},
    {"Alt+letter beyond ASCII", "\x1b\xc3\xa9", {'?'}},
    {"kitty graphics answer", "\x1b_Gi=31;OK\x1b\\", {}},
    {"kitty graphics error, then a key", "\x1b_Gi=31;EINVAL:unknown\x1b\\a", {'a'}},
    {"kitty answer ended by 8-bit ST",
     "\x1b_Gi=31;OK\x9c"
     "b",
     {'b'}},
    {"device attributes answer", "\x1b[?62;4;6;22c", {}},
    {"size in pixels answer, then a key", "\x1b[4;600;800tz", {'z'}},
    {"Escape twice, the second decided later", "\x1b\x1b[C", {27, 0, 77}},
    {"a control byte cuts a sequence short", "\x1b[1\r", {13}},
};

// Feeds the pieces one read after another, all within the Escape wait, and
// then lets the wait pass.
std::vector<int> feed(const std::vector<std::string>& pieces) {
  KeyParser p;
  key_parser_reset(p);
  std::vector<int> out;
  uint8_t bytes[3];
  int64_t now = 1000;
  for (const std::string& piece : pieces) {
    for (char c : piece) {
      int n = key_parser_byte(p, static_cast<uint8_t>(c), now, bytes);
      out.insert(out.end(), bytes, bytes + n);
    }
    now += 1000;  // a microsecond between reads
    int n = key_parser_idle(p, now, bytes);
    out.insert(out.end(), bytes, bytes + n);
  }
  int n = key_parser_idle(p, now + kEscapeWaitNs, bytes);
  out.insert(out.end(), bytes, bytes + n);
  return out;
}

TEST(TermKeys, SequencesGiveTheDosBytes) {
  for (const KeyCase& k : kCases) EXPECT_EQ(k.out, feed({k.in})) << k.name;
}

TEST(TermKeys, SequencesSplitAcrossReadsGiveTheSameBytes) {
  for (const KeyCase& k : kCases)
    for (size_t cut = 1; cut < k.in.size(); cut++) {
      EXPECT_EQ(k.out, feed({k.in.substr(0, cut), k.in.substr(cut)})) << k.name << " cut at " << cut;
      for (size_t cut2 = cut + 1; cut2 < k.in.size(); cut2++)
        EXPECT_EQ(k.out, feed({k.in.substr(0, cut), k.in.substr(cut, cut2 - cut), k.in.substr(cut2)}))
            << k.name << " cut at " << cut << " and " << cut2;
    }
}

struct ReplyCase {
  const char* name;
  std::string in;
  bool kitty_answered, kitty_ok, attributes, sixel;
  int width, height;
  int private_registers = 0;
};

const ReplyCase kReplies[] = {
    {"kitty says OK", "\x1b_Gi=31;OK\x1b\\", true, true, false, false, 0, 0},
    {"kitty says no", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", true, false, false, false, 0, 0},
    {"xterm vt340 with sixel", "\x1b[?63;1;2;4;6;9;15;16;22;28c", false, false, true, true, 0, 0},
    {"sixel as the last attribute", "\x1b[?62;4c", false, false, true, true, 0, 0},
    {"no sixel (tmux)", "\x1b[?1;2c", false, false, true, false, 0, 0},
    {"the class alone is 4, not an attribute", "\x1b[?4c", false, false, true, false, 0, 0},
    {"size in pixels", "\x1b[4;480;640t", false, false, false, false, 640, 480},
    {"another window report is not the size", "\x1b[8;24;80t", false, false, false, false, 0, 0},
    {"all three, as a pixel terminal answers", "\x1b_Gi=31;OK\x1b\\\x1b[4;600;960t\x1b[?62;4;22c", true, true, true,
     true, 960, 600},
    {"mode 1070 set, as xterm answers", "\x1b[?1070;1$y", false, false, false, false, 0, 0, 1},
    {"mode 1070 reset for good", "\x1b[?1070;4$y", false, false, false, false, 0, 0, 4},
    {"mode 1070 not recognised", "\x1b[?1070;0$y", false, false, false, false, 0, 0, 0},
    {"another mode's state is not 1070's", "\x1b[?2026;1$y", false, false, false, false, 0, 0, 0},
    {"a state beyond 4 is not taken", "\x1b[?1070;7$y", false, false, false, false, 0, 0, 0},
    {"the mode, then the attributes", "\x1b[?1070;2$y\x1b[?63;4c", false, false, true, true, 0, 0, 2},
};

TEST(TermKeys, TheTerminalsAnswersAreReadAndGiveNoKeys) {
  for (const ReplyCase& c : kReplies)
    for (size_t cut = 0; cut < c.in.size(); cut++) {
      KeyParser p;
      key_parser_reset(p);
      uint8_t out[3];
      int keys = 0;
      for (size_t i = 0; i < c.in.size(); i++)
        // One read up to the cut, the rest a moment later.
        keys += key_parser_byte(p, static_cast<uint8_t>(c.in[i]), i < cut ? 0 : 1000, out);
      keys += key_parser_idle(p, 1000 + kEscapeWaitNs, out);
      const TermReplies& r = p.replies;
      EXPECT_EQ(0, keys) << c.name;
      EXPECT_EQ(c.kitty_answered, r.kitty_answered) << c.name;
      EXPECT_EQ(c.kitty_ok, r.kitty_ok) << c.name;
      EXPECT_EQ(c.attributes, r.attributes) << c.name;
      EXPECT_EQ(c.sixel, r.sixel) << c.name;
      EXPECT_EQ(c.width, r.width_px) << c.name;
      EXPECT_EQ(c.height, r.height_px) << c.name;
      EXPECT_EQ(c.private_registers, r.private_registers) << c.name;
    }
}

TEST(TermKeys, AnEndlessStringIsGivenUpAndKeysComeAgain) {
  std::string in = "\x1b_G" + std::string(5000, 'x');
  std::vector<int> got = feed({in, "k"});
  ASSERT_FALSE(got.empty());
  EXPECT_EQ('k', got.back());
}

TEST(TermKeys, ALoneEscapeIsTheEscapeKeyOnceTheWaitIsOut) {
  KeyParser p;
  key_parser_reset(p);
  uint8_t out[3];
  EXPECT_EQ(0, key_parser_byte(p, 27, 5000, out));
  EXPECT_TRUE(key_parser_waiting(p));
  EXPECT_EQ(0, key_parser_idle(p, 5000 + kEscapeWaitNs - 1, out));
  ASSERT_EQ(1, key_parser_idle(p, 5000 + kEscapeWaitNs, out));
  EXPECT_EQ(27, out[0]);
  EXPECT_FALSE(key_parser_waiting(p));
  EXPECT_EQ(0, key_parser_idle(p, 5000 + 2 * kEscapeWaitNs, out));
}

TEST(TermKeys, ABracketAfterTheWaitIsTypedNotASequence) {
  KeyParser p;
  key_parser_reset(p);
  uint8_t out[3];
  std::vector<int> got;
  key_parser_byte(p, 27, 0, out);
  // Nobody asked in between: the bytes themselves tell the wait is out.
  for (char c : std::string("[A")) {
    int n = key_parser_byte(p, static_cast<uint8_t>(c), kEscapeWaitNs + 5, out);
    got.insert(got.end(), out, out + n);
  }
  EXPECT_EQ((std::vector<int>{27, '[', 'A'}), got);
}

TEST(TermKeys, AnOverlongSequenceIsDroppedAndInputGoesOn) {
  std::string in = "\x1b[";
  in += std::string(40, '1');
  in += "~z";
  EXPECT_EQ((std::vector<int>{'z'}), feed({in}));
  EXPECT_EQ((std::vector<int>{'z', 0, 72}), feed({in.substr(0, 30), in.substr(30), "\x1b[A"}));
}

}  // namespace
