// The manual pages the build makes (build/man, from each program's --help
// and docs/man/PROGRAM.h2m): one for every installed program, naming exactly
// the options its help names, and saying what the README's Installing
// section and the help promise.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct Page {
  std::string program, file;
};

std::vector<Page> installed_pages() {
  std::vector<Page> pages = {{"mode13-term", "mode13-term.6"}, {"mode13-record", "mode13-record.1"}, {"fli", "fli.1"}};
  if (std::filesystem::exists(bin_path("fli-play")))
    pages.insert(pages.end(), {{"mode13", "mode13.6"}, {"fli-play", "fli-play.1"}});
  return pages;
}

// The page as plain text: roff's escaped hyphens and font changes undone.
std::string page_text(const std::string& roff) {
  std::string t = std::regex_replace(roff, std::regex(R"(\\-)"), "-");
  t = std::regex_replace(t, std::regex(R"(\\f[BIRP]|\\[,/&])"), "");
  return std::regex_replace(t, std::regex(R"(\\\(aq)"), "'");
}

// Every option named: a word of one or two hyphens and a letter, after a
// space, a bracket, a bar or a line's start.
std::set<std::string> options_in(const std::string& text) {
  std::set<std::string> out;
  std::regex option(R"((^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9_-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    out.insert((*it)[2].str());
  return out;
}

std::string joined(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& o : s) out += o + " ";
  return out;
}

TEST(ManPages, EachNamesExactlyTheOptionsOfItsProgramsHelp) {
  for (const Page& p : installed_pages()) {
    SCOPED_TRACE(p.file);
    std::string path = std::string(MODE13_MAN_DIR) + "/" + p.file;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    std::set<std::string> page = options_in(page_text(read_file(path)));
    std::set<std::string> help = options_in(run_tool(p.program, {"--help"}).out);
    // fli's page holds fli encode's own help too.
    if (p.program == "fli") help.merge(options_in(run_tool("fli", {"encode", "--help"}).out));
    std::set<std::string> only_page, only_help;
    for (const std::string& o : page)
      if (help.count(o) == 0) only_page.insert(o);
    for (const std::string& o : help)
      if (page.count(o) == 0) only_help.insert(o);
    EXPECT_TRUE(only_page.empty()) << "in the page, not in --help: " << joined(only_page);
    EXPECT_TRUE(only_help.empty()) << "in --help, not in the page: " << joined(only_help);
    EXPECT_NE(std::string::npos, read_file(path).find(".SH SYNOPSIS")) << "no synopsis";
  }
}

TEST(ManPages, SayWhatTheProgramsDo) {
  struct Claim {
    const char* file;
    const char* text;
  };
  std::vector<Claim> claims = {
      {"fli.1", "fli play [--term]"},   {"fli.1", "fli encode --flc"},  {"fli.1", "FLC"},
      {"fli.1", "then 256 entries of"}, {"fli.1", "fli-play(1)"},       {"mode13-record.1", "blue, green, red, 255"},
      {"mode13-term.6", "terminal"},    {"mode13-term.6", "mode13(6)"},
  };
  if (std::filesystem::exists(bin_path("fli-play"))) claims.push_back({"mode13.6", "mode13-term"});
  for (const Claim& c : claims) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.text);
    std::string text = std::regex_replace(page_text(read_file(std::string(MODE13_MAN_DIR) + "/" + c.file)),
                                          std::regex(R"(\n\.[A-Z]+ ?|\n)"), " ");
    text = std::regex_replace(text, std::regex(R"(\s+)"), " ");
    text = std::regex_replace(text, std::regex(R"((\w) \((\d)\))"), "$1($2)");  // .BR fli (1)
    EXPECT_NE(std::string::npos, text.find(c.text));
  }
}

// The README's Installing section names every installed program.
TEST(ManPages, TheReadmesInstallingSectionNamesEveryProgram) {
  std::string readme = read_file(std::string(MODE13_SOURCE_DIR) + "/README.md");
  size_t at = readme.find("\n## Installing");
  ASSERT_NE(std::string::npos, at);
  std::string section = readme.substr(at, readme.find("\n## ", at + 1) - at);
  for (const char* program : {"`mode13`", "`mode13-term`", "`mode13-record`", "`fli`", "`fli-play`"})
    EXPECT_NE(std::string::npos, section.find(program)) << program;
}

}  // namespace
