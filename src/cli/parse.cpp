/*
 * Splits command-line words into option values and positional arguments in a single pass. The
 * three reading methods share the cursor next_: run moves it past each word before handing that
 * word on, and readLong and readShorthands move it once more when an option takes the following
 * word as its value. Options are resolved against the accepted list, and values are stored under
 * the long name whichever form was typed.
 */
#include "cli/parse.h"

#include "cli/options.h"
#include "core/error.h"
#include "text/value_text.h"

namespace cli {
namespace {

class LineParser {
 public:
  LineParser(const std::vector<Option>& accepted, const std::vector<std::string>& words,
             OptionValues& values)
      : accepted_(accepted), words_(words), values_(values) {}

  std::vector<std::string> run() {
    for (next_ = 0; next_ < words_.size();) {
      const std::string& word = words_[next_++];
      if (word == "--") {
        // next_ is already past the "--", so the marker is dropped and the words after it are kept
        // as they are, even those starting with a dash.
        positional_.insert(positional_.end(), words_.begin() + next_, words_.end());
        break;
      }
      // An empty word and a lone "-" are positional, and this size check also guards the word[1]
      // read below.
      if (word.size() < 2 || word[0] != '-') {
        positional_.push_back(word);
      } else if (word[1] == '-') {
        readLong(word);
      } else {
        readShorthands(word);
      }
    }
    // Moving the member out leaves the parser spent, so run is meant for one call per object.
    return std::move(positional_);
  }

 private:
  void readLong(const std::string& word) {
    std::string_view body = std::string_view(word).substr(2);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      throw gantrix::usageError("bad flag syntax: " + word);
    }
    size_t equals = body.find('=');
    // Without '=' the position is npos and substr gives the whole body. Only the first '=' splits:
    // "--env=A=B" gives the name "env" and the value "A=B".
    std::string_view name = body.substr(0, equals);
    const Option* option = findByName(accepted_, name);
    if (option == nullptr) throw gantrix::usageError("unknown flag: --" + std::string(name));
    if (equals != std::string_view::npos) {
      values_.set(option->name, std::string(body.substr(equals + 1)));
    } else if (!takesValue(*option)) {
      values_.set(option->name, "true");
    } else if (next_ < words_.size()) {
      // The next word is taken whatever it looks like, so in "--name --" the "--" becomes the
      // value and does not end the options.
      values_.set(option->name, words_[next_++]);
    } else {
      throw gantrix::usageError("flag needs an argument: " + word);
    }
  }

  // -abc: each letter is an option; the first that takes a value takes the
  // rest of the word, or the next word when it is the last letter. Messages
  // name the letters from the failing one on.
  void readShorthands(const std::string& word) {
    std::string_view letters = std::string_view(word).substr(1);
    for (size_t i = 0; i < letters.size(); ++i) {
      const Option* option = findByShorthand(accepted_, letters[i]);
      if (option == nullptr) {
        throw gantrix::usageError("unknown shorthand flag: " + gantrix::quotedChar(letters[i]) +
                                  " in -" + std::string(letters.substr(i)));
      }
      std::string_view after = letters.substr(i + 1);
      // Tested before takesValue so that a Bool can be given a value too: "-v=false" stores
      // "false", where otherwise '=' would be looked up as the next letter.
      if (after.starts_with('=')) {
        values_.set(option->name, std::string(after.substr(1)));
        return;
      }
      if (!takesValue(*option)) {
        values_.set(option->name, "true");
        continue;
      }
      if (!after.empty()) {
        values_.set(option->name, std::string(after));
      } else if (next_ < words_.size()) {
        values_.set(option->name, words_[next_++]);
      } else {
        throw gantrix::usageError("flag needs an argument: " + gantrix::quotedChar(letters[i]) +
                                  " in -" + std::string(letters.substr(i)));
      }
      return;
    }
  }

  // References to the caller's objects, which must outlive the parser; parseOptions creates and
  // runs it within one expression.
  const std::vector<Option>& accepted_;
  const std::vector<std::string>& words_;
  OptionValues& values_;
  size_t next_ = 0;
  std::vector<std::string> positional_;
};

}  // namespace

OptionValues declaredValues(const std::vector<Option>& accepted) {
  OptionValues values;
  for (const Option& option : accepted) values.declare(option);
  return values;
}

std::vector<std::string> parseOptions(const std::vector<Option>& accepted,
                                      const std::vector<std::string>& words, OptionValues& values) {
  return LineParser(accepted, words, values).run();
}

}  // namespace cli
