# zsh_complete.zsh: completes command lines in an interactive zsh, as a user's Tab does, and
# prints each line's matches: "LINE<TAB>MATCH MATCH ..." (sorted). The lines come from standard
# input; the completion functions from FOLDER. Usage: zsh -f zsh_complete.zsh FOLDER WORKDIR
zmodload zsh/zpty
local folder=$1 workdir=$2 out=${TMPDIR:-/tmp}/zsh_complete.$$
zpty shell zsh -f -i
zpty -w shell "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D; cd ${(q)workdir}"
# Every match a completion adds is also written to a file, which is closed once the completion
# ends; queries of matches (-O, -A, -D) only pass through.
zpty -w shell "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi; local -a m; builtin compadd -A m \"\$@\"; (( \$#m )) && print -rl -- \$m >> $out.part; builtin compadd \"\$@\"; }"
zpty -w shell "_complete_done() { mv -f $out.part $out 2>/dev/null || : > $out; }"
local line
integer i
while IFS= read -r line; do
  rm -f $out $out.part
  # zsh empties comppostfuncs after each completion.
  zpty -w shell 'comppostfuncs=(_complete_done)'
  zpty -n -w shell "$line"$'\t'
  for ((i = 0; i < 200; i++)); do [[ -e $out ]] && break; sleep 0.05; done
  [[ -e $out ]] || { print -r -- "no completion ended for: $line" >&2; exit 1; }
  print -r -- "$line"$'\t'${(j: :)${(ou)${(f)"$(<$out)"}}}
  # Ctrl-U empties the line for the next one.
  zpty -n -w shell $'\x15'
done
zpty -d shell
rm -f $out $out.part
