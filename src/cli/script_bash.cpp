#include "cli/completion.h"
#include "cli/script_text.h"

namespace cli {

// With bash-completion loaded, its word splitter joins "--os=win" back into
// one word (bash itself splits at "=" and ":"); without it the raw words are
// used, and only the "--name=value" form goes uncompleted. The program's
// answer is read as data: nothing of it is ever evaluated.
std::string bashScript(const std::string& program) {
  return fillScript(R"SCRIPT(# bash completion for @PROGRAM@
# Load it with: source <(@PROGRAM@ completion bash)

__@NAME@_trim_prefix() {
    # bash replaces only the text after the last word-break character of
    # the current word, so the candidates must lose what comes before it.
    local cur=$1 c part prefix=""
    for c in = :; do
        [[ $COMP_WORDBREAKS == *"$c"* && $cur == *"$c"* ]] || continue
        part=${cur%"${cur##*"$c"}"}
        (( ${#part} > ${#prefix} )) && prefix=$part
    done
    [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]#"$prefix"}")
    return 0
}

_@NAME@() {
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
        _get_comp_words_by_ref -n =: cur words cword
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
    fi

    local mode line
    local -a candidates=()
    {
        IFS= read -r mode
        while IFS= read -r line; do
            candidates+=("${line%%$'\t'*}")
        done
    } < <(command @PROGRAM@ __complete -- "${words[@]:1:cword-1}" "$cur" 2>/dev/null)

    COMPREPLY=()
    case $mode in
        files)
            compopt -o default 2>/dev/null
            ;;
        words)
            COMPREPLY=("${candidates[@]}")
            __@NAME@_trim_prefix "$cur"
            ;;
    esac
    return 0
}

complete -F _@NAME@ @PROGRAM@
)SCRIPT",
                    program);
}

}  // namespace cli
