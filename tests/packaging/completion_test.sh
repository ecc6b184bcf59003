#!/usr/bin/env bash
# completion_test.sh: the bash and zsh completion offer exactly the commands (under every name),
# each command's options and the layout names that the tool's help names, and complete option
# values and files as a user's Tab does. bash loads the completion the way bash-completion does on
# the first Tab, and again with cuxsum's script alone, without bash-completion; zsh runs
# interactively on a terminal of its own. Then an interactive bash on a terminal, in both ways,
# shows the line as a Tab leaves it: file names quoted, values after "=" completed.
# Usage: completion_test.sh BASH_COMPLETION ZSH_COMPLETION TOOL
set -euo pipefail
bash_file=$(realpath "$1") zsh_file=$2 tool=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Files to complete: two images, a folder and a name that starts with a dash; and an empty folder.
mkdir -p "$work/files/maps" "$work/empty"
touch "$work/files/sample.bin" "$work/files/dump.bin" "$work/files/-odd.bin"
mkdir -p "$work/bash/completions" "$work/zsh"
cp "$bash_file" "$work/bash/completions/cuxsum"
cp "$zsh_file" "$work/zsh/_cuxsum"

# Each shell completes the lines on standard input in FOLDER and prints "LINE<TAB>MATCHES", the
# matches sorted and separated by blanks. "bash" loads the completion through bash-completion,
# "plain" sources cuxsum's script in a bash without bash-completion.
helpers=/usr/share/bash-completion/bash_completion
complete_bash() {
  [ -r "$helpers" ] || { echo "FAIL: bash-completion is not installed" >&2; return 1; }
  bash_lines "$1" "source $helpers && __load_completion cuxsum"
}
complete_plain() {
  bash_lines "$1" "source $(printf %q "$bash_file")"
}
bash_lines() {  # FOLDER LOAD
  BASH_COMPLETION_USER_DIR=$work/bash bash --norc --noprofile -c '
    cd "$1"
    eval "$2" && function=$(complete -p cuxsum | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    [ -n "${function:-}" ] || { echo "FAIL: \"$2\" sets no completion for cuxsum" >&2; exit 1; }
    while IFS= read -r line; do
      # The words as readline splits them for completion: at blanks, and around "=".
      read -ra COMP_WORDS <<<"${line//=/ = }"
      [[ $line == *[\ =] ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
      COMPREPLY=()
      "$function" cuxsum "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\t%s\n" "$line" "$(printf "%s\n" "${COMPREPLY[@]}" | sort -u | paste -sd " ")"
    done' bash "$1" "$2"
}
complete_zsh() {
  command -v zsh >/dev/null || { echo "FAIL: zsh is not installed" >&2; return 1; }
  zsh -f "$here/zsh_complete.zsh" "$work/zsh" "$1"
}
# The matches of LINE from a shell's output; long options only with "long".
matches() {
  awk -F '\t' -v line="$2" '$1 == line { print $2 }' <<<"$1" | tr ' ' '\n' |
    { if [ "${3:-}" = long ]; then grep -E '^--' || true; else grep . || true; fi; } | sort -u
}
# Compares what SHELL offers for LINE with what the tool names, and says what differs.
same_words() {
  local shell=$1 line=$2 offered=$3 named=$4 source=$5 word
  for word in $(comm -13 <(echo "$offered") <(echo "$named")); do
    fail "$shell: \"$line<Tab>\" does not offer $word, which $source names"
  done
  for word in $(comm -23 <(echo "$offered") <(echo "$named")); do
    fail "$shell: \"$line<Tab>\" offers $word, which $source does not name"
  done
}

words=$("$here/tool_words.sh" "$tool")
commands=$(awk '$1 == "command" { print $3 }' <<<"$words" | sort)
names=$(awk '$1 == "command" || $1 == "alias" { print $3 }' <<<"$words" | sort)
layouts=$(awk '$1 == "layout" { print $3 }' <<<"$words" | sort)
long_options() { awk -v c="$1" '$1 == "option" && $2 == c && $3 ~ /^--/ { print $3 }' <<<"$words" | sort; }

# The lists: each against the tool's help, in an empty folder so that no file is offered.
list_lines=("cuxsum " "cuxsum --" "cuxsum apply --layout " "cuxsum verify --layout=")
for name in $names; do list_lines+=("cuxsum $name --"); done

# Option values and files: LINE|BASH OFFERS|ZSH OFFERS, where "=" is what bash offers. A line
# whose last word is complete ends in a blank, as the user typed it.
cases=(
  'cuxsum in|info inspect|='
  'cuxsum apply --lay|--layout|='
  'cuxsum verify --bits |16 32 8|='
  'cuxsum apply --method |0 1|='
  'cuxsum apply --layout=ch|chip32|='
  'cuxsum verify --bits=1|16|='
  'cuxsum stack dump.bin --half=|lower upper|='
  'cuxsum apply --plugin=m|maps|='
  'cuxsum apply --quiet=||='
  'cuxsum comp|compare|='
  'cuxsum apply --start ||='
  'cuxsum s|sample.bin stack|='
  'cuxsum apply d|dump.bin|='
  'cuxsum stack dump.bin --output |-odd.bin dump.bin maps sample.bin|='
  'cuxsum apply --plugin m|maps|='
  'cuxsum sample.bin --q|--quiet|='
  'cuxsum apply --s|--single-call --start --store|='
  'cuxsum apply -o||='
  'cuxsum apply -- -|-odd.bin|='
  'cuxsum info |--help --json --plugin --plugin-timeout|--help --json --plugin --plugin-timeout -h'
  'cuxsum compare --|--help --json --quiet|='
  'cuxsum compare d|dump.bin|='
  'cuxsum stack dump.bin --half |lower upper|='
  'cuxsum -|--help --version|--help --version -h'
)
case_lines=()
for row in "${cases[@]}"; do case_lines+=("${row%%|*}"); done

for shell in bash plain zsh; do
  listed=$(printf '%s\n' "${list_lines[@]}" | "complete_$shell" "$work/empty") || {
    failures=$((failures + 1))
    continue
  }
  same_words "$shell" "cuxsum " "$(matches "$listed" "cuxsum ")" "$names" "cuxsum --help"
  same_words "$shell" "cuxsum --" "$(matches "$listed" "cuxsum --" long)" "$(long_options -)" \
    "cuxsum --help"
  for line in "cuxsum apply --layout " "cuxsum verify --layout="; do
    same_words "$shell" "$line" "$(matches "$listed" "$line")" "$layouts" \
      "the refusal of an unknown layout"
  done
  for name in $names; do
    command=$(awk -v n="$name" '$1 == "alias" && $3 == n { print $2 }' <<<"$words")
    same_words "$shell" "cuxsum $name --" "$(matches "$listed" "cuxsum $name --" long)" \
      "$(long_options "${command:-$name}")" "cuxsum ${command:-$name} --help"
  done

  completed=$(printf '%s\n' "${case_lines[@]}" | "complete_$shell" "$work/files") || {
    failures=$((failures + 1))
    continue
  }
  for i in "${!cases[@]}"; do
    IFS='|' read -r _ bash_expected zsh_expected <<<"${cases[i]}"
    expected=$(xargs <<<"$bash_expected")
    [ "$shell" = zsh ] && [ "$(xargs <<<"$zsh_expected")" != = ] && expected=$(xargs <<<"$zsh_expected")
    got=$(matches "$completed" "${case_lines[i]}" | paste -sd ' ')
    [ "$got" = "$expected" ] ||
      fail "$shell: \"${case_lines[i]}<Tab>\" offers \"$got\", expected \"$expected\""
  done
done

# What a Tab leaves on the line of an interactive bash, with bash-completion and without it:
# LINE|THE LINE AFTER TAB. A name with a blank or a quote stays one word, quoted; a folder gets its
# slash; a word after "=" is completed in place.
mkdir -p "$work/typed/tunes"
touch "$work/typed/my tune.bin" "$work/typed/tune.bin" "$work/typed/it's.bin"
typed=(
  'cuxsum apply my|cuxsum apply my\ tune.bin '
  'cuxsum apply "my|cuxsum apply "my tune.bin" '
  'cuxsum apply my\ t|cuxsum apply my\ tune.bin '
  "cuxsum verify it|cuxsum verify it\\'s.bin "
  'cuxsum apply tunes|cuxsum apply tunes/'
  'cuxsum stack tune.bin --output my|cuxsum stack tune.bin --output my\ tune.bin '
  'cuxsum comp|cuxsum compare '
  'cuxsum apply --layout=c|cuxsum apply --layout=chip32 '
  'cuxsum stack tune.bin --half=l|cuxsum stack tune.bin --half=lower '
)
typed_lines=()
for row in "${typed[@]}"; do typed_lines+=("${row%%|*}"); done
for mode in bash plain; do
  load=()
  [ "$mode" = bash ] && load=("$helpers")
  left=$(printf '%s\n' "${typed_lines[@]}" |
    zsh -f "$here/bash_readline.zsh" "$bash_file" "$work/typed" "${load[@]}") || {
    failures=$((failures + 1))
    continue
  }
  for i in "${!typed[@]}"; do
    expected=${typed[i]#*|}
    got=$(awk -F '\t' -v line="${typed_lines[i]}" '$1 == line { print $2 }' <<<"$left")
    [ "$got" = "$expected" ] ||
      fail "$mode: a Tab after \"${typed_lines[i]}\" leaves \"$got\", expected \"$expected\""
  done
done

[ "$failures" -eq 0 ] || exit 1
echo "bash (with and without bash-completion) and zsh complete ${#list_lines[@]} lists and" \
  "${#cases[@]} cases as the tool's help says; a Tab in bash leaves ${#typed[@]} lines as typed"
