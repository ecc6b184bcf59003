#!/usr/bin/env bash
# man_page_test.sh: the manual page renders without a warning, and covers what the tool's help
# names: each command has its synopsis and its entry under COMMANDS; each option that a command's
# --help lists is in that command's synopsis and has its entry under OPTIONS, and the synopsis and
# OPTIONS name no other; each layout and exit code has its entry. A failure names the word that
# is missing or extra, and where.
# Usage: man_page_test.sh PAGE TOOL
set -euo pipefail
page=$1 tool=$2
here=$(dirname "$0")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The way Debian's lintian renders a page to find groff's warnings.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man -l $page warns: $warnings"

# Rendered as plain text, wide enough that no line breaks: a synopsis is one line, an entry's
# tag starts at the page's first indent of seven spaces.
text=$(LC_ALL=C.UTF-8 MANWIDTH=2000 man -E ascii -l "$page" 2>/dev/null)
[ -n "$text" ] || { echo "FAIL: man -l $page renders nothing" >&2; exit 1; }
section() {
  awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside' <<<"$text"
}
# The words that tag the entries of a section: an entry "-h, --help" is tagged -h and --help.
tags() {
  section "$1" | awk '/^       [^ ]/ { for (i = 1; i <= NF; i++) { print $i; if ($i !~ /,$/) break } }' |
    tr -d ','
}
synopsis=$(section SYNOPSIS | sed 's/^ *//')
options=$(tags OPTIONS)
commands=$(tags COMMANDS)
layouts=$(tags LAYOUTS)
exits=$(tags "EXIT STATUS")
has() { grep -qxF -- "$2" <<<"$1"; }

words=$("$here/tool_words.sh" "$tool")
[ -n "$words" ] || exit 1
while read -r kind command word _; do
  case $kind in
    command)
      grep -qE "^cuxsum $word( |$)" <<<"$synopsis" || fail "SYNOPSIS has no line for cuxsum $word"
      has "$commands" "$word" || fail "COMMANDS has no entry for $word"
      ;;
    option)
      has "$options" "$word" || fail "OPTIONS has no entry for $word, which $(
        [ "$command" = - ] && echo "cuxsum --help" || echo "cuxsum $command --help") lists"
      if [[ $word != -h && $word != --help ]]; then
        if [ "$command" = - ]; then
          pattern="^cuxsum .*"
        else
          pattern="^cuxsum $command .*"
        fi
        grep -E "$pattern" <<<"$synopsis" | tr ' []|' '\n' | grep -qxF -- "$word" ||
          fail "SYNOPSIS of cuxsum $([ "$command" = - ] || echo "$command ")lacks $word, which" \
            "cuxsum $([ "$command" = - ] || echo "$command ")--help lists"
      fi
      ;;
    layout) has "$layouts" "$word" || fail "LAYOUTS has no entry for $word" ;;
    exit) has "$exits" "$word" || fail "EXIT STATUS has no entry for $word" ;;
  esac
done <<<"$words"

# And the other way: each option a synopsis line names is one that command's --help lists, with
# the help's placeholder for its value, and each entry under OPTIONS is an option of some command.
while read -r line; do
  read -ra tokens <<<"$(tr '[]|' '   ' <<<"$line")"
  command=${tokens[1]:-}
  grep -qx "command - $command" <<<"$words" || command=-
  for ((i = 1; i < ${#tokens[@]}; i++)); do
    word=${tokens[i]}
    [[ $word == --* ]] || continue
    listed=$(awk -v c="$command" -v w="$word" '$1 == "option" && $2 == c && $3 == w' <<<"$words")
    if [ -z "$listed" ]; then
      fail "SYNOPSIS line \"$line\" names $word, which cuxsum $([ "$command" = - ] ||
        echo "$command ")--help does not list"
      continue
    fi
    read -r _ _ _ value <<<"$listed"
    [ -z "$value" ] || [ "${tokens[i + 1]:-}" = "$value" ] ||
      fail "SYNOPSIS line \"$line\" writes $word ${tokens[i + 1]:-}, which --help writes $word $value"
  done
done < <(grep '^cuxsum' <<<"$synopsis")
for tag in $options; do
  [ "$tag" = -- ] || awk '$1 == "option" { print $3 }' <<<"$words" | grep -qxF -- "$tag" ||
    fail "OPTIONS has an entry for $tag, which no command's --help lists"
done

[ "$failures" -eq 0 ] || exit 1
echo "$page renders without warnings and covers $(wc -l <<<"$words") words of the tool's help"
