#!/usr/bin/env bash
# tool_words.sh: the words the tool's own help names, one "KIND COMMAND WORD" a line: its commands
# ("command - inspect"), the other names they answer to ("alias diff compare"), each command's options and the tool's own before any command
# ("option apply --layout NAME", with the value's placeholder when it takes one; "option -
# --version"), its layout names ("layout - rom16") and exit codes ("exit - 2"). The manual page and the completion are checked against these.
# Usage: tool_words.sh TOOL
set -euo pipefail
tool=$1

# The names of a help text's options, from "  -h,--help   ..." and "  --layout NAME   ...", each
# with its value's placeholder when it takes one ("--layout NAME").
option_names() {
  awk '/^Options:/ { section = 1; next } section && /^[^ ]/ { section = 0 }
       section && /^  -/ {
         value = ""
         if ($2 ~ /^[A-Z]+(:|$)/) { value = $2; sub(/:.*/, "", value) }
         n = split($1, names, ",")
         for (i = 1; i <= n; i++) print names[i] (value == "" ? "" : " " value)
       }'
}

help=$("$tool" --help)
# "  diff, compare   Compare ...": the command, then the other names it answers to.
names=$(awk '/^Subcommands:/ { section = 1; next } section && /^[^ ]/ { section = 0 }
             section && /^  [a-z]/ {
               for (i = 1; i <= NF && $i ~ /,$/; i++) { sub(/,$/, "", $i); printf "%s ", $i }
               print $i
             }' <<<"$help")
commands=$(awk '{ print $1 }' <<<"$names")
[ -n "$commands" ] || { echo "$tool --help lists no commands" >&2; exit 1; }
awk '{ for (i = 2; i <= NF; i++) print "alias " $1 " " $i }' <<<"$names"
option_names <<<"$help" | sed 's/^/option - /'
for command in $commands; do
  echo "command - $command"
  options=$("$tool" "$command" --help | option_names)
  [ -n "$options" ] || { echo "$tool $command --help lists no options" >&2; exit 1; }
  sed "s/^/option $command /" <<<"$options"
done

# The layouts, as the refusal of a name that is none lists them: "NAME (what it is)".
refusal=$("$tool" verify --layout '?' - </dev/null 2>&1 || true)
layouts=$(sed -n 's/.* is not a layout: //p' <<<"$refusal" | grep -oE '[a-z0-9_-]+ \(' | cut -d' ' -f1)
[ -n "$layouts" ] || { echo "cannot read the layout names from: $refusal" >&2; exit 1; }
sed 's/^/layout - /' <<<"$layouts"

# The exit codes, from "Exit codes: 0 done ..., 1 ..., 2 ...".
codes=$(sed -n '/^Exit codes:/,$p' <<<"$help" | tr '\n' ' ' | grep -oE '(:|,) [0-9]+ ' | tr -dc '0-9\n')
[ -n "$codes" ] || { echo "$tool --help names no exit codes" >&2; exit 1; }
sed 's/^/exit - /' <<<"$codes"
