/*
 * Reads an input script, one command to a line, into a list of ScriptCommand values; nothing is
 * carried out here. parse_script() cuts the text into lines, strips comments and hands each line
 * to parse_command(), which picks a parser by the first word. A parser fills in the command or
 * leaves a message in Fault and returns false, and parse_script() adds the file and line number to
 * that message. Reading goes on after a fault, so one run reports many of them, but a script with
 * faults comes back without commands.
 */
#include "platform/input/script.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/core/ascii.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace ny {

namespace {

// Limits the log when the wrong kind of file is given, where nearly every line may be a fault.
constexpr std::size_t kMaxReportedFaults = 100;

// '\r' counts as space, so trim() takes it off the lines of a file with Windows line ends. '\n' is
// not needed, as parse_script() has already split on it.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Words from a script are quoted back in messages; keep the log line printable and short.
std::string shown(std::string_view word) {
  constexpr std::size_t kMax = 40;
  std::string out;
  for (char c : word.substr(0, kMax)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u >= 0x20 && u < 0x7f) ? c : '?';
  }
  if (word.size() > kMax) out += "...";
  return "'" + out + "'";
}

// Why a line was refused, without the file and line number, which parse_script() puts in front.
struct Fault {
  std::string what;
};

// Cuts a line at the comment, honouring quotes: '#' starts a comment at the start of a word.
std::string_view strip_comment(std::string_view line) {
  // A quote opens only at the start of a word, the same rule split_words() uses. In tap "Slot # 2"
  // the # is kept; in tap Slot # 2 it cuts the line after Slot.
  bool in_quote = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_quote) {
      // Steps over the escaped character, so that \" does not end the quote early and expose a
      // later # as a comment.
      if (c == '\\' && i + 1 < line.size()) {
        ++i;
      } else if (c == '"') {
        in_quote = false;
      }
    } else if (c == '"' && (i == 0 || is_space(line[i - 1]))) {
      in_quote = true;
    } else if (c == '#' && (i == 0 || is_space(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  // A quote left open keeps the rest of the line, so split_words() can still find and report it.
  return line;
}

// Splits into words; a word that starts with '"' runs to the closing quote.
bool split_words(std::string_view s, std::vector<std::string>& words, Fault& fault) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (is_space(s[i])) {
      ++i;
      continue;
    }
    std::string word;
    if (s[i] == '"') {
      ++i;
      bool closed = false;
      while (i < s.size()) {
        const char c = s[i++];
        if (c == '\\' && i < s.size() && (s[i] == '"' || s[i] == '\\')) {
          word += s[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) {
        fault.what = "unterminated quote";
        return false;
      }
      // Refuses "a"b, which could otherwise be read as one word or as two.
      if (i < s.size() && !is_space(s[i])) {
        fault.what = "expected a space after the closing quote";
        return false;
      }
    } else {
      while (i < s.size() && !is_space(s[i])) word += s[i++];
    }
    // A pair of quotes with nothing between them adds an empty word, so the parsers must be ready
    // for empty arguments.
    words.push_back(std::move(word));
  }
  return true;
}

bool parse_double(std::string_view s, double& out) {
  if (s.empty()) return false;
  double v = 0.0;
#ifdef __EMSCRIPTEN__
  // The browser's C++ library has no floating-point from_chars: strtod, held to the same form
  // (no space, plus sign or hexadecimal).
  if (s.front() == '+' || std::isspace(static_cast<unsigned char>(s.front())) ||
      s.find_first_of("xX") != std::string_view::npos)
    return false;
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string text(s);
  char* stop = nullptr;
  v = std::strtod(text.c_str(), &stop);
  if (stop != text.c_str() + text.size() || !std::isfinite(v)) return false;
#else
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole word must be used up, so 1.5x fails. "inf" and "nan" are valid to from_chars and are
  // turned away by isfinite.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
#endif
  out = v;
  return true;
}

bool parse_int(std::string_view s, int& out) {
  if (s.empty()) return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A number too large for int sets ec and is refused, not wrapped round. As with parse_double(),
  // out is left alone on failure.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

bool parse_float_arg(std::string_view command, std::string_view word, float& out, Fault& fault) {
  double v = 0.0;
  // The range is checked while the value is still a double: 1e39 is finite there but beyond the
  // largest float, about 3.4e38, and the cast below would be undefined.
  if (!parse_double(word, v) || std::abs(v) > std::numeric_limits<float>::max()) {
    fault.what = std::string(command) + ": " + shown(word) + " is not a number";
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

bool parse_finger(std::string_view command, std::string_view word, int& out, Fault& fault) {
  // parse_int() accepts a minus sign, so -1 parses and is refused by the second test.
  if (!parse_int(word, out) || out < 0) {
    fault.what =
        std::string(command) + ": finger id " + shown(word) + " is not a whole number of 0 or more";
    return false;
  }
  return true;
}

bool expect_count(std::string_view command, const std::vector<std::string>& args, std::size_t count,
                  std::string_view usage, Fault& fault) {
  // Callers run this first and stop when it fails, because they then index args without further
  // checks.
  if (args.size() == count) return true;
  if (count == 0) {
    fault.what = std::string(command) + ": takes no arguments";
  } else {
    fault.what = std::string(command) + ": expected " + std::to_string(count) +
                 (count == 1 ? " argument (" : " arguments (") + std::string(usage) + "), got " +
                 std::to_string(args.size());
  }
  return false;
}

bool parse_wait(const std::vector<std::string>& args, ScriptCommand& cmd, Fault& fault) {
  if (!expect_count("wait", args, 1, "DURATION", fault)) return false;
  const std::string& word = args[0];
  // The unit is the last character, in either case: 1.5S splits into "1.5" and 's'. An empty
  // argument gets '\0', which the unit check below refuses.
  const char unit = word.empty() ? '\0' : ascii_lower(word.back());
  const std::string_view number =
      std::string_view(word).substr(0, word.empty() ? 0 : word.size() - 1);
  if (unit != 's' && unit != 'f') {
    fault.what = "wait: " + shown(word) + " needs a unit: seconds like 1.5s or frames like 30f";
    return false;
  }
  if (unit == 's') {
    double seconds = 0.0;
    if (!parse_double(number, seconds)) {
      fault.what = "wait: " + shown(word) + " is not a duration like 1.5s";
      return false;
    }
    // Zero is allowed, so 0s is a valid wait; only values below zero are refused.
    if (seconds < 0.0) {
      fault.what = "wait: " + shown(word) + " is negative";
      return false;
    }
    cmd.op = ScriptOp::WaitSeconds;
    cmd.seconds = seconds;
    return true;
  }
  double as_number = 0.0;
  int frames = 0;
  if (!parse_int(number, frames)) {
    // The second parse only chooses the message: 2.5f is a number but not a whole one, while abcf
    // is not a number at all.
    const bool numeric = parse_double(number, as_number);
    fault.what = "wait: " + shown(word) +
                 (numeric ? " is not a whole number of frames" : " is not a frame count like 30f");
    return false;
  }
  if (frames < 0) {
    fault.what = "wait: " + shown(word) + " is negative";
    return false;
  }
  cmd.op = ScriptOp::WaitFrames;
  cmd.frames = frames;
  return true;
}

// The rest of the line after the command word, for the commands whose NAME may hold spaces.
bool parse_name(std::string_view command, std::string_view rest, std::string& out, Fault& fault) {
  rest = trim(rest);
  if (rest.empty()) {
    fault.what = std::string(command) + ": missing NAME";
    return false;
  }
  // Without a leading quote the text is taken as it stands, inner spaces included, so tap New Game
  // gives the name "New Game".
  if (rest.front() != '"') {
    out = std::string(rest);
    return true;
  }
  std::vector<std::string> words;
  // A quoted name goes through split_words() to resolve its escapes. Anything after the closing
  // quote makes a second word or a fault, and both are refused.
  if (!split_words(rest, words, fault)) {
    fault.what = std::string(command) + ": " + fault.what;
    return false;
  }
  if (words.size() != 1 || words[0].empty()) {
    fault.what = std::string(command) + ": expected one quoted NAME";
    return false;
  }
  out = std::move(words[0]);
  return true;
}

using Args = std::vector<std::string>;

// press, hold and release: one key by its name.
bool parse_key_command(const std::string& command, const Args& args, ScriptCommand& cmd,
                       Fault& fault) {
  // Release is what remains after the other two, so parse_command() must send only these three
  // words here. op is set before the arguments are checked, which does no harm because
  // parse_script() drops cmd on failure.
  cmd.op = command == "press"  ? ScriptOp::Press
           : command == "hold" ? ScriptOp::Hold
                               : ScriptOp::Release;
  if (!expect_count(command, args, 1, "KEY", fault)) return false;
  const auto key = key_from_name(args[0]);
  if (!key) {
    fault.what = command + ": unknown key " + shown(args[0]);
    return false;
  }
  cmd.key = *key;
  return true;
}

// mouse_at X Y puts the pointer somewhere; mouse_move DX DY moves it by that much.
bool parse_mouse_motion(const std::string& command, const Args& args, ScriptCommand& cmd,
                        Fault& fault) {
  const bool at = command == "mouse_at";
  cmd.op = at ? ScriptOp::MouseAt : ScriptOp::MouseMove;
  // The order of the && chain matters: the count must hold before args[0] and args[1] are read,
  // and the first failure leaves its own message in fault.
  return expect_count(command, args, 2, at ? "X Y" : "DX DY", fault) &&
         parse_float_arg(command, args[0], cmd.vec.x, fault) &&
         parse_float_arg(command, args[1], cmd.vec.y, fault);
}

bool parse_mouse_button(const std::string& command, const Args& args, ScriptCommand& cmd,
                        Fault& fault) {
  cmd.op = command == "mouse_down" ? ScriptOp::MouseDown : ScriptOp::MouseUp;
  if (!expect_count(command, args, 1, "BUTTON", fault)) return false;
  const auto button = mouse_button_from_name(args[0]);
  if (!button) {
    fault.what = command + ": unknown mouse button " + shown(args[0]) + " (LEFT, RIGHT or MIDDLE)";
    return false;
  }
  cmd.button = *button;
  return true;
}

// touch_down and touch_move take a finger and where it is; touch_up the finger alone.
bool parse_touch(const std::string& command, const Args& args, ScriptCommand& cmd, Fault& fault) {
  // Handled apart because it takes one argument instead of three; cmd.vec is not written for it.
  if (command == "touch_up") {
    cmd.op = ScriptOp::TouchUp;
    return expect_count(command, args, 1, "ID", fault) &&
           parse_finger(command, args[0], cmd.touch_id, fault);
  }
  cmd.op = command == "touch_down" ? ScriptOp::TouchDown : ScriptOp::TouchMove;
  return expect_count(command, args, 3, "ID X Y", fault) &&
         parse_finger(command, args[0], cmd.touch_id, fault) &&
         parse_float_arg(command, args[1], cmd.vec.x, fault) &&
         parse_float_arg(command, args[2], cmd.vec.y, fault);
}

bool parse_call(const Args& args, ScriptCommand& cmd, Fault& fault) {
  cmd.op = ScriptOp::Call;
  if (!expect_count("call", args, 3, "PATH COMPONENT OPERATION", fault)) return false;
  // The count alone is not enough, since a quoted empty word counts as an argument.
  for (const std::string& a : args) {
    if (a.empty()) {
      fault.what = "call: an argument is empty";
      return false;
    }
  }
  cmd.path = args[0];
  cmd.component = args[1];
  cmd.operation = args[2];
  return true;
}

// option NAME VALUE and bind ACTION KEY, both handed to the player's options as words.
bool parse_player_option(const std::string& command, const Args& args, ScriptCommand& cmd,
                         Fault& fault) {
  const bool option = command == "option";
  cmd.op = option ? ScriptOp::Option : ScriptOp::Bind;
  if (!expect_count(command, args, 2, option ? "NAME VALUE" : "ACTION KEY", fault)) return false;
  // The two words share the fields that call uses: the option or action name goes in path, its
  // value or key in operation. Neither is checked here, so an unknown key in a bind line is not a
  // fault at this stage.
  cmd.path = args[0];
  cmd.operation = args[1];
  return true;
}

bool parse_command(std::string_view line, ScriptCommand& cmd, Fault& fault) {
  std::size_t word_end = 0;
  while (word_end < line.size() && !is_space(line[word_end])) ++word_end;
  // Only the command word is lowered, so PRESS works like press while names and paths keep their
  // case.
  const std::string command = lowered(line.substr(0, word_end));
  const std::string_view rest = line.substr(word_end);

  // These two must be handled before split_words() runs, since it would break a name with spaces
  // into several arguments.
  if (command == "tap" || command == "warp") {
    cmd.op = command == "tap" ? ScriptOp::Tap : ScriptOp::Warp;
    return parse_name(command, rest, cmd.name, fault);
  }

  Args args;
  if (!split_words(rest, args, fault)) {
    fault.what = command + ": " + fault.what;
    return false;
  }

  if (command == "wait") return parse_wait(args, cmd, fault);
  if (command == "press" || command == "hold" || command == "release")
    return parse_key_command(command, args, cmd, fault);
  if (command == "mouse_at" || command == "mouse_move")
    return parse_mouse_motion(command, args, cmd, fault);
  if (command == "mouse_down" || command == "mouse_up")
    return parse_mouse_button(command, args, cmd, fault);
  if (command == "touch_down" || command == "touch_move" || command == "touch_up")
    return parse_touch(command, args, cmd, fault);
  if (command == "call") return parse_call(args, cmd, fault);
  if (command == "option" || command == "bind")
    return parse_player_option(command, args, cmd, fault);
  if (command == "quit") {
    cmd.op = ScriptOp::Quit;
    return expect_count(command, args, 0, "", fault);
  }
  // Quotes the word as it was typed, not the lowered copy, so it can be found in the script.
  fault.what = "unknown command " + shown(line.substr(0, word_end));
  return false;
}

}  // namespace

ScriptParseResult parse_script(std::string_view text, std::string_view file) {
  ScriptParseResult result;
  result.script.file = std::string(file);
  std::size_t faults = 0;

  // Left in place, the mark would become part of the first command word and make it unknown.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte order mark
  int line_number = 0;
  std::size_t pos = 0;
  // The test is <= so that text ending in a newline gets one last pass, which the break below
  // ends. For "quit\n" the first pass takes "quit" and sets pos to 5, the size; the second finds
  // an empty rest and stops.
  while (pos <= text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so messages give the line an editor
    // shows.
    ++line_number;
    if (end == text.size() && raw.empty()) break;  // nothing after the last newline

    const std::string_view line = trim(strip_comment(raw));
    if (line.empty()) continue;
    ScriptCommand cmd;
    cmd.line = line_number;
    cmd.text = std::string(line);
    Fault fault;
    if (parse_command(line, cmd, fault)) {
      result.script.commands.push_back(std::move(cmd));
      continue;
    }
    // Counting goes on past the limit so the closing message can give the rest: 130 faults give
    // 100 messages and then "30 more faults not shown".
    ++faults;
    if (faults <= kMaxReportedFaults) {
      std::string message =
          std::string(file) + ":" + std::to_string(line_number) + ": " + fault.what;
      log_error(message);
      result.errors.push_back(std::move(message));
    }
  }
  if (faults > kMaxReportedFaults) {
    std::string message = std::string(file) + ": " + std::to_string(faults - kMaxReportedFaults) +
                          " more faults not shown";
    log_error(message);
    result.errors.push_back(std::move(message));
  }
  // The good lines are dropped too, so a caller cannot run a script with steps missing from the
  // middle.
  if (!result.ok()) result.script.commands.clear();
  return result;
}

ScriptParseResult load_script(const std::string& path) {
  // Named by a person, so it may come through a pipe (--script <(...), /dev/stdin).
  const FileRead file = read_named_file_capped(path, file_caps::kScript, "a script");
  // A file that cannot be read gives the same kind of result as a faulty script, with one error
  // and no commands, so callers need only one check.
  if (!file.ok()) {
    ScriptParseResult result;
    result.script.file = path;
    std::string message = path + ": cannot read the script file, which " + file.why;
    log_error(message);
    result.errors.push_back(std::move(message));
    return result;
  }
  return parse_script(file.bytes, path);
}

}  // namespace ny
