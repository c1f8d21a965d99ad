// A small command-line framework: a tree of commands, each a record of texts,
// options, an argument rule and a handler. Parsing, argument rules, help pages,
// completion and reference pages are all rendered from that one record.
// Knows nothing about the store.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class OptionType { Text, Bool, Int, Int64, TextList };

// Every member has a default initialiser so that designated initialisers may
// leave any of them out without a missing-initialiser warning.
struct Option {
  std::string name{};  // long name without the dashes
  char shorthand = 0;  // one-letter form, 0 for none
  OptionType type = OptionType::Text;
  std::string help{};
  // The default written as text: "" (Text, TextList), "false"/"true" (Bool),
  // a decimal (Int, Int64); "" counts as the zero value of every type. A
  // TextList default that is not empty is a list of that one text. Shown in
  // help when it is not the zero value.
  std::string defaultValue{};
  bool required = false;
  bool hidden = false;
  // A credential: parse errors never show its value, nor a stray word that
  // follows it (a value typed after a flag that takes none).
  bool secret = false;
  // The fixed set of values that shell completion offers for the option.
  // Completion only: the parser accepts any value, since the handlers may
  // take other spellings (aliases, different case) of the same choice.
  std::vector<std::string> choices{};
};

// The options of one run: the command's own and those it inherits.
// Reading an undeclared option, or reading one with an accessor of another
// type, is a programming error and throws std::logic_error.
class OptionValues {
 public:
  OptionValues() = default;

  // Any option but a TextList, as text ("true", "42", ...).
  std::string text(std::string_view name) const;
  bool boolean(std::string_view name) const;
  int integer(std::string_view name) const;
  int64_t int64(std::string_view name) const;  // Int or Int64
  std::vector<std::string> list(std::string_view name) const;
  // True when the option was given on the command line.
  bool changed(std::string_view name) const;
  // True when the command has (or inherits) an option of that name.
  bool has(std::string_view name) const;

  // Used by the parser.
  void declare(const Option& option);
  // Checks the value against the option's type; throws a usage error with
  // the parser's text for an unknown name or a bad value. A TextList appends.
  void set(std::string_view name, std::string value);

 private:
  struct Value {
    Option option{};
    std::string text{};                // scalar value, checked and canonical
    std::vector<std::string> items{};  // TextList value
    bool changed = false;
  };
  const Value& find(std::string_view name) const;
  std::map<std::string, Value, std::less<>> values_;
};

struct Command;

// What a handler gets: the command that runs, its positional arguments, its
// parsed options and the process's streams.
struct Invocation {
  const Command& command;
  std::vector<std::string> args;
  const OptionValues& options;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// A handler reports failure by throwing.
using Handler = std::function<void(Invocation&)>;

// Checks the positional arguments; throws a usage error with the rule's text.
using ArgRule = std::function<void(const Command&, const std::vector<std::string>&)>;

ArgRule noArgs();                     // "unknown command {} for {}", both quoted
ArgRule exactArgs(int n);             // "accepts {} arg(s), received {}"
ArgRule rangeArgs(int min, int max);  // "accepts between {} and {} arg(s), received {}"
ArgRule minimumArgs(int n);           // "requires at least {} arg(s), only received {}"
ArgRule arbitraryArgs();              // always passes

// Where a command sits in its tree. Kept apart from the command's own fields
// so that Command stays an aggregate for designated initialisers; only add(),
// linkParents() and addHelpCommand() change it.
class CommandLinks {
  friend struct Command;
  friend void linkParents(Command& root);
  friend void addHelpCommand(Command& root);
  friend bool isHelpCommand(const Command& command);

  Command* parent = nullptr;
  std::vector<std::unique_ptr<Command>> children;
  bool automaticHelp = false;
};

struct Command {
  std::string use{};  // first word is the command's name
  std::string shortHelp{};
  std::string longHelp{};
  std::string example{};
  std::string version{};  // root only: enables --version/-v
  // Root only: answers --version in place of the line "<name> version <version>"
  // (a tool that prints it in another form, say as JSON).
  Handler showVersion{};
  bool hidden = false;
  std::vector<Option> options{};            // this command's own
  std::vector<Option> persistentOptions{};  // its own, and inherited by every descendant
  ArgRule args{};                           // empty: arbitrary for commands with a handler
  Handler run{};                            // empty: a group, which prints its help when run
  CommandLinks links{};                     // never set by hand

  // Registration keeps the order of calls; help lists children sorted by name.
  // Returns the stored child, whose address stays valid.
  Command& add(Command child);

  std::string name() const;  // first word of `use`
  std::string path() const;  // "gantrix media add"
  const Command* parent() const { return links.parent; }
  const std::vector<std::unique_ptr<Command>>& children() const { return links.children; }
  bool runnable() const { return static_cast<bool>(run); }
  // Not hidden, and runnable or holding an available child.
  bool available() const;
  bool hasAvailableChildren() const;
};

// Sets every parent link in the tree. add() links what it stores; this is
// needed after the root itself was moved (execute does it every time).
void linkParents(Command& root);

// The children sorted by name, as help pages and suggestions list them.
std::vector<const Command*> childrenByName(const Command& command);

// Adds the `help` command ("help [command]") to a root that has subcommands,
// once. execute() calls it; it is public for tools that walk the tree first.
void addHelpCommand(Command& root);
// True for the command that addHelpCommand added: available, listed in help,
// but it gets no reference page.
bool isHelpCommand(const Command& command);

// The outcome of one run of the command line.
struct Outcome {
  std::exception_ptr error{};  // null on success
  // The options parsed before success or failure, for the command that was
  // found (or the root). An option not reached by the parser reads as its
  // default, so a failure before --json was read is reported in human form.
  OptionValues options{};
};

struct Streams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// Finds the command, parses its options, answers help and version, runs
// `initialize` (when given), the argument rule and the required-option check,
// then the handler. Never throws: failures come back in the Outcome, handler
// exceptions unchanged.
Outcome execute(Command& root, const std::vector<std::string>& args, Streams streams,
                const std::function<void()>& initialize = {});

// The help page of a command, as -h/--help and `help` print it.
std::string helpText(const Command& command);

// The parent's command path, a space and the Use text (the root: its Use
// alone), then " [flags]" when the command has visible options and Use does
// not already hold "[flags]".
std::string useLine(const Command& command);

// The option lines of a help page: sorted by name, help texts aligned, defaults
// shown as (default "x") for text and (default x) otherwise when not zero.
// Hidden options are left out; lines are joined with "\n", no final newline.
std::string optionLines(const std::vector<Option>& options);

// The help option as every command gets it: -h, --help, "help for <name>".
// It has no one-letter form when another option of the command took 'h'.
Option helpOption(const Command& command);

// Own options (help option included) and inherited options as help shows them.
// The version option is not among them: only the root's help page lists it.
std::vector<Option> localOptions(const Command& command);
std::vector<Option> inheritedOptions(const Command& command);

}  // namespace cli
