#include "cli/completion.h"
#include "cli/script_text.h"

namespace cli {

// File names are completed here rather than left to fish, so that a word
// the program has no candidates for offers nothing instead of every file.
std::string fishScript(const std::string& program) {
  return fillScript(R"SCRIPT(# fish completion for @PROGRAM@
# Load it with: @PROGRAM@ completion fish | source

function __@NAME@_complete
    set -l words (commandline -opc)
    set -e words[1]
    set -l current (commandline -ct)
    set -l lines (command @PROGRAM@ __complete -- $words "$current" 2>/dev/null)
    set -l mode $lines[1]
    set -e lines[1]
    switch "$mode"
        case files
            # In "--name=path" only the path is a file name.
            set -l prefix (string match -r -- '^-[^=]*=' "$current")
            set -l path (string replace -r -- '^-[^=]*=' '' "$current")
            for candidate in (__fish_complete_path "$path")
                echo "$prefix$candidate"
            end
        case words
            for candidate in $lines
                echo $candidate
            end
    end
end

complete -c @PROGRAM@ -f -a '(__@NAME@_complete)'
)SCRIPT",
                    program);
}

}  // namespace cli
