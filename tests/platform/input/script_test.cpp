/*
 * Pins down the script language through parse_script and load_script: which lines are accepted and
 * what command each gives, the exact message for each bad line, how lines are numbered, and how
 * junk and unreadable files are handled. The parser works line by line and goes on after a fault,
 * so one result can gather several errors, and it writes the same messages to the log. The tests
 * need no input device or player; only the last one touches the disk.
 */
#include "platform/input/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"

namespace ny {
namespace {

// Falls back to a default command when nothing was parsed, so a bad line fails its checks without
// indexing an empty vector, and the remaining cases still run.
ScriptCommand parse_one(const std::string& line) {
  const ScriptParseResult r = parse_script(line, "t.txt");
  EXPECT_TRUE(r.ok()) << line << "\n" << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_EQ(r.script.commands.size(), 1u) << line;
  return r.script.commands.empty() ? ScriptCommand{} : r.script.commands[0];
}

TEST(ScriptParse, GoodLines) {
  // Each builder below sets only the fields its command uses. The rest keep their defaults and are
  // compared as well, so a parser that fills in a stray field fails the case.
  struct Case {
    const char* line;
    ScriptCommand want;
  };
  auto cmd = [](ScriptOp op) {
    ScriptCommand c;
    c.op = op;
    return c;
  };
  auto wait_s = [&](double s) {
    auto c = cmd(ScriptOp::WaitSeconds);
    c.seconds = s;
    return c;
  };
  auto wait_f = [&](int f) {
    auto c = cmd(ScriptOp::WaitFrames);
    c.frames = f;
    return c;
  };
  auto key = [&](ScriptOp op, Key k) {
    auto c = cmd(op);
    c.key = k;
    return c;
  };
  // mouse_move has no finger, so its id stays at 0.
  auto vec = [&](ScriptOp op, float x, float y, int id = 0) {
    auto c = cmd(op);
    c.vec = {x, y};
    c.touch_id = id;
    return c;
  };
  auto button = [&](ScriptOp op, MouseButton b) {
    auto c = cmd(op);
    c.button = b;
    return c;
  };
  auto named = [&](ScriptOp op, const char* n) {
    auto c = cmd(op);
    c.name = n;
    return c;
  };
  auto call = [&](const char* p, const char* co, const char* o) {
    auto c = cmd(ScriptOp::Call);
    c.path = p;
    c.component = co;
    c.operation = o;
    return c;
  };
  // Leaves vec at its default, since lifting a finger takes no position.
  auto touch_up = [&](int id) {
    auto c = cmd(ScriptOp::TouchUp);
    c.touch_id = id;
    return c;
  };

  // Commands, keys, buttons and units ignore case. A # opens a comment after a space but not
  // inside a word or quotes: "Panel#2" stays whole, while "Start # the big one" becomes "Start".
  // An unquoted name may hold spaces and keeps them as written, as the double space in "Start
  // Button  2" shows. Within quotes, \" stands for a quote mark.
  const Case cases[] = {
      {"wait 1.5s", wait_s(1.5)},
      {"wait 0.5s", wait_s(0.5)},
      {"wait 2S", wait_s(2.0)},
      {"wait 0s", wait_s(0.0)},
      {"wait 30f", wait_f(30)},
      {"  wait\t3f   ", wait_f(3)},
      {"wait 0f", wait_f(0)},
      {"press E", key(ScriptOp::Press, Key::E)},
      {"press escape", key(ScriptOp::Press, Key::Escape)},
      {"hold LeftShift", key(ScriptOp::Hold, Key::LeftShift)},
      {"release W", key(ScriptOp::Release, Key::W)},
      {"PRESS l", key(ScriptOp::Press, Key::L)},
      {"press Space # jump is not a thing", key(ScriptOp::Press, Key::Space)},
      {"mouse_move 12 -7.5", vec(ScriptOp::MouseMove, 12, -7.5f)},
      {"mouse_down LEFT", button(ScriptOp::MouseDown, MouseButton::Left)},
      {"mouse_up right", button(ScriptOp::MouseUp, MouseButton::Right)},
      {"tap Resume", named(ScriptOp::Tap, "Resume")},
      {"tap Start Button  2", named(ScriptOp::Tap, "Start Button  2")},
      {"tap Panel#2", named(ScriptOp::Tap, "Panel#2")},
      {"tap Start # the big one", named(ScriptOp::Tap, "Start")},
      {"tap \"Say \\\"Hi\\\" #1\"", named(ScriptOp::Tap, "Say \"Hi\" #1")},
      {"warp Exit Gate", named(ScriptOp::Warp, "Exit Gate")},
      {"touch_down 0 100 200.5", vec(ScriptOp::TouchDown, 100, 200.5f, 0)},
      {"touch_move 3 -4 5", vec(ScriptOp::TouchMove, -4, 5, 3)},
      {"touch_up 3", touch_up(3)},
      {"call GameManager GameManager StartClick", call("GameManager", "GameManager", "StartClick")},
      {"call Canvas/PausePanel/Resume Button click",
       call("Canvas/PausePanel/Resume", "Button", "click")},
      {"call \"Canvas/Shop Screen/Buy\" \"Shop\" ShopOff",
       call("Canvas/Shop Screen/Buy", "Shop", "ShopOff")},
      {"quit", cmd(ScriptOp::Quit)},
      {"quit   # done\r", cmd(ScriptOp::Quit)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ScriptCommand got = parse_one(c.line);
    EXPECT_EQ(got.op, c.want.op);
    // Set apart from the expected command because the builders leave line alone; a text of one
    // line is numbered from 1.
    EXPECT_EQ(got.line, 1);
    EXPECT_DOUBLE_EQ(got.seconds, c.want.seconds);
    EXPECT_EQ(got.frames, c.want.frames);
    EXPECT_EQ(got.key, c.want.key);
    EXPECT_EQ(got.button, c.want.button);
    EXPECT_EQ(got.vec, c.want.vec);
    EXPECT_EQ(got.touch_id, c.want.touch_id);
    EXPECT_EQ(got.name, c.want.name);
    EXPECT_EQ(got.path, c.want.path);
    EXPECT_EQ(got.component, c.want.component);
    EXPECT_EQ(got.operation, c.want.operation);
  }
}

TEST(ScriptParse, BadLinesGiveOneMessageEach) {
  const std::pair<const char*, const char*> cases[] = {
      {"jump", "t.txt:1: unknown command 'jump'"},
      {"wait", "t.txt:1: wait: expected 1 argument (DURATION), got 0"},
      {"wait 3", "t.txt:1: wait: '3' needs a unit: seconds like 1.5s or frames like 30f"},
      {"wait 1.5x", "t.txt:1: wait: '1.5x' needs a unit: seconds like 1.5s or frames like 30f"},
      {"wait s", "t.txt:1: wait: 's' is not a duration like 1.5s"},
      {"wait -1s", "t.txt:1: wait: '-1s' is negative"},
      {"wait infs", "t.txt:1: wait: 'infs' is not a duration like 1.5s"},
      {"wait nans", "t.txt:1: wait: 'nans' is not a duration like 1.5s"},
      {"wait 1.5f", "t.txt:1: wait: '1.5f' is not a whole number of frames"},
      {"wait 99999999999f", "t.txt:1: wait: '99999999999f' is not a whole number of frames"},
      {"wait -2f", "t.txt:1: wait: '-2f' is negative"},
      {"wait 1s 2s", "t.txt:1: wait: expected 1 argument (DURATION), got 2"},
      {"press", "t.txt:1: press: expected 1 argument (KEY), got 0"},
      {"press Shift", "t.txt:1: press: unknown key 'Shift'"},
      {"hold W S", "t.txt:1: hold: expected 1 argument (KEY), got 2"},
      {"mouse_move 5", "t.txt:1: mouse_move: expected 2 arguments (DX DY), got 1"},
      {"mouse_move 5 up", "t.txt:1: mouse_move: 'up' is not a number"},
      {"mouse_move 1e39 0", "t.txt:1: mouse_move: '1e39' is not a number"},
      {"mouse_down FOURTH",
       "t.txt:1: mouse_down: unknown mouse button 'FOURTH' (LEFT, RIGHT or MIDDLE)"},
      {"tap", "t.txt:1: tap: missing NAME"},
      {"tap   # nothing", "t.txt:1: tap: missing NAME"},
      {"warp \"Exit", "t.txt:1: warp: unterminated quote"},
      {"warp \"Exit\" Gate", "t.txt:1: warp: expected one quoted NAME"},
      {"touch_down 1 2", "t.txt:1: touch_down: expected 3 arguments (ID X Y), got 2"},
      {"touch_down -1 2 3",
       "t.txt:1: touch_down: finger id '-1' is not a whole number of 0 or more"},
      {"touch_move x 2 3", "t.txt:1: touch_move: finger id 'x' is not a whole number of 0 or more"},
      {"touch_up", "t.txt:1: touch_up: expected 1 argument (ID), got 0"},
      {"call GameManager Pause",
       "t.txt:1: call: expected 3 arguments (PATH COMPONENT OPERATION), got 2"},
      {"call \"Game Manager GameManager Pause", "t.txt:1: call: unterminated quote"},
      {"call \"A\"B C D", "t.txt:1: call: expected a space after the closing quote"},
      {"call \"\" GameManager Pause", "t.txt:1: call: an argument is empty"},
      {"quit now", "t.txt:1: quit: takes no arguments"},
      {"\x01\xff\x7f", "t.txt:1: unknown command '?\?\?'"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    // A new capture for each case, so the log can be compared whole with this line's single error.
    LogCapture log;
    const ScriptParseResult r = parse_script(line, "t.txt");
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], message);
    EXPECT_EQ(log.lines(LogLevel::Error), r.errors);
    EXPECT_TRUE(r.script.commands.empty());
  }
}

TEST(ScriptParse, LinesAreNumberedAcrossCommentsBlanksAndCrlf) {
  // Blank and comment lines count, and CRLF counts as one line end: the bad lines are the sixth
  // and eighth. The second fault is found although the first came before it, and the last line has
  // no newline.
  const std::string text =
      "\xEF\xBB\xBF# a bot that pauses\r\n"
      "\r\n"
      "wait 30f\r\n"
      "   # indented comment\n"
      "press Escape\n"
      "bogus line\n"
      "\n"
      "press Nope\n"
      "quit";
  const ScriptParseResult r = parse_script(text, "bot.txt");
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0], "bot.txt:6: unknown command 'bogus'");
  EXPECT_EQ(r.errors[1], "bot.txt:8: press: unknown key 'Nope'");

  // Here the UTF-8 byte order mark stands right before a command, not a comment. If it were not
  // skipped, it would become part of the first word and wait would be unknown.
  const ScriptParseResult good =
      parse_script("\xEF\xBB\xBFwait 30f\r\n\n# c\npress Escape\nquit\n", "g.txt");
  ASSERT_TRUE(good.ok());
  ASSERT_EQ(good.script.commands.size(), 3u);
  EXPECT_EQ(good.script.commands[0].line, 1);
  EXPECT_EQ(good.script.commands[1].line, 4);
  EXPECT_EQ(good.script.commands[1].text, "press Escape");
  EXPECT_EQ(good.script.commands[2].line, 5);
  EXPECT_EQ(good.script.file, "g.txt");
}

TEST(ScriptParse, EmptyTextIsAnEmptyScript) {
  // A text without commands is not an error; it gives a valid script with nothing to run.
  for (const char* text : {"", "\n\n", "# only a comment", "   \t  "}) {
    const ScriptParseResult r = parse_script(text, "e.txt");
    EXPECT_TRUE(r.ok()) << text;
    EXPECT_TRUE(r.script.commands.empty());
  }
}

TEST(ScriptParse, GarbageIsReportedNotCrashedOnAndTheFloodIsCapped) {
  std::string garbage;
  // 131 is odd, so the bytes run through all 256 values, zero and newline included. The newlines
  // added every 37 steps alone make 136 lines, enough to go past the cap on errors.
  for (int i = 0; i < 5000; ++i) {
    garbage += static_cast<char>((i * 131) % 256);
    if (i % 37 == 0) garbage += '\n';
    if (i % 53 == 0) garbage += '"';
  }
  // The length of 10 is needed to keep the zero bytes: without it the string would end at the
  // first one and be empty.
  garbage += std::string("\0wait 1s\0\n", 10);
  // A single word of 100000 characters with no newline after it.
  garbage += std::string(100000, 'x');
  LogCapture log;
  const ScriptParseResult r = parse_script(garbage, "junk.bin");
  EXPECT_FALSE(r.ok());
  // One hundred faults are listed, and one last entry says that there were more. That entry has
  // the file name but no line number.
  EXPECT_EQ(r.errors.size(), 101u);
  EXPECT_NE(r.errors.back().find("junk.bin: "), std::string::npos);
  EXPECT_NE(r.errors.back().find("more faults not shown"), std::string::npos);
  // Messages quote the script's own words, so this bounds how much of a long word can reach the
  // log.
  for (const std::string& e : r.errors) EXPECT_LT(e.size(), 200u);
}

TEST(ScriptLoad, ReadsAFileAndReportsOneWhichCannotBeRead) {
  // Inside the build tree, so two builds testing at once do not share it.
  const auto dir = std::filesystem::path(NY_BINARY_DIR) / "test_tmp" / "ny_input_script_load";
  // Accepts a directory left by an earlier run, and opening run.txt below truncates it, so
  // leftovers do no harm.
  std::filesystem::create_directories(dir);
  const auto path = (dir / "run.txt").string();
  {
    // The inner block closes the stream, so the text is on disk before load_script opens the file.
    // Binary mode writes the newlines unchanged.
    std::ofstream out(path, std::ios::binary);
    out << "wait 2f\ntap Start\n";
  }
  const ScriptParseResult r = load_script(path);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.script.commands.size(), 2u);
  // The script keeps the path exactly as it was passed in, and that is the name its messages
  // carry.
  EXPECT_EQ(r.script.file, path);
  EXPECT_EQ(r.script.commands[1].name, "Start");

  // Each case is refused for what the path is. /dev/zero matters most: it never reaches an end, so
  // reading it until the end of the file would never return.
  const struct {
    std::string path;
    const char* why;
  } bad_files[] = {{(dir / "missing.txt").string(), "does not exist"},
                   {dir.string(), "is a directory, not a file"},
                   {"/dev/zero", "is a character device, not a file"}};
  for (const auto& [bad, why] : bad_files) {
    LogCapture log;
    const ScriptParseResult missing = load_script(bad);
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0], bad + ": cannot read the script file, which " + why);
    // The failure is logged once as well as returned, as for parse errors.
    EXPECT_EQ(log.count(LogLevel::Error, "cannot read the script file"), 1);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ny
