#include "cli/completion.h"
#include "cli/script_text.h"

namespace cli {

// Works both ways zsh loads completions: sourced (it registers itself with
// compdef) and autoloaded from a directory of $fpath as _<program> (the file
// is then the function's body, which defines the function and calls it).
std::string zshScript(const std::string& program) {
  return fillScript(R"SCRIPT(#compdef @PROGRAM@
# zsh completion for @PROGRAM@
# Load it with: source <(@PROGRAM@ completion zsh)

_@NAME@() {
    local -a request lines described
    local mode line value

    # The words before the cursor and the typed part of the current one,
    # unquoted as the program would receive them.
    request=("${(@Q)words[2,CURRENT-1]}" "${(Q)PREFIX}")
    lines=("${(@f)$(command @PROGRAM@ __complete -- "${request[@]}" 2>/dev/null)}")
    mode=${lines[1]}
    shift lines

    case $mode in
        files)
            # In "--name=path" only the path is a file name.
            [[ $PREFIX == -*=* ]] && compset -P '*='
            _files
            return
            ;;
        words) ;;
        *) return 1 ;;
    esac

    for line in "${lines[@]}"; do
        [[ -n $line ]] || continue
        value=${line%%$'\t'*}
        if [[ $line == *$'\t'* ]]; then
            described+=("${value//:/\\:}:${line#*$'\t'}")
        else
            described+=("${value//:/\\:}")
        fi
    done
    (( ${#described} )) || return 1
    _describe -t values '@PROGRAM@' described
}

if [[ ${funcstack[1]} == _@NAME@ ]]; then
    _@NAME@ "$@"
else
    compdef _@NAME@ @PROGRAM@
fi
)SCRIPT",
                    program);
}

}  // namespace cli
