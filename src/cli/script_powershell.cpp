/*
 * Produces the PowerShell completion script for a program. The script runs the program's own
 * `__complete` command with the words before the cursor and the current one, then takes the first
 * line of the answer as the mode. Only the mode `words` gives completions, one for each non-empty
 * line after it, split at the first tab into value and description.
 */
#include "cli/completion.h"
#include "cli/script_text.h"

namespace cli {

// Returning nothing lets PowerShell fall back to completing paths, which is
// what a file-name answer asks for.
std::string powershellScript(const std::string& program) {
  // CompletionResult rejects an empty tooltip, so a line without a description repeats its value
  // there. The raw string lets the script's quotes and backslashes stand unescaped.
  return fillScript(R"SCRIPT(# powershell completion for @PROGRAM@
# Load it with: @PROGRAM@ completion powershell | Out-String | Invoke-Expression

Register-ArgumentCompleter -Native -CommandName '@PROGRAM@' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    # The words before the cursor, without the program's own name.
    $words = @($commandAst.CommandElements |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } |
        Select-Object -Skip 1 |
        ForEach-Object { $_.ToString() })

    # The legacy way of passing arguments to programs drops an empty one; a
    # pair of quotes arrives as the empty word instead.
    $current = $wordToComplete
    if ($current -eq '' -and $PSNativeCommandArgumentPassing -notin 'Standard', 'Windows') {
        $current = '""'
    }

    # Kept in an array: written bare on the line, PowerShell would take the
    # "--" for itself.
    $request = @('__complete', '--') + $words + @($current)
    $lines = @(& '@PROGRAM@' @request 2>$null)
    if ($lines.Count -eq 0 -or $lines[0] -ne 'words') {
        return
    }

    foreach ($line in ($lines | Select-Object -Skip 1)) {
        if ($line -eq '') { continue }
        $value, $description = $line -split "`t", 2
        if (-not $description) { $description = $value }
        [System.Management.Automation.CompletionResult]::new(
            $value, $value, 'ParameterValue', $description)
    }
}
)SCRIPT",
                    program);
}

}  // namespace cli
