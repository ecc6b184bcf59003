# bash_readline.zsh: types command lines into an interactive bash on a terminal of its own, with
# a Tab after each, and prints each line as readline leaves it: "LINE<TAB>LINE AFTER TAB". This
# is what a user sees, quoting and all. The lines come from standard input.
# Usage: zsh -f bash_readline.zsh COMPLETION WORKDIR [BASH_COMPLETION]
#   BASH_COMPLETION: bash-completion's script, sourced first; without it cuxsum's stands alone.
zmodload zsh/zpty
local script=$1 workdir=$2 helpers=${3:-} out=${TMPDIR:-/tmp}/bash_readline.$$
zpty shell bash --norc --noprofile -i
[[ -n $helpers ]] && zpty -w shell "source ${(q)helpers}"
zpty -w shell "PS1= PS2=; source ${(q)script}; cd ${(q)workdir}"
# Ctrl-X Ctrl-L writes the line as it stands to a file, which appears whole.
zpty -w shell "bind -x '\"\\C-x\\C-l\": printf \"%s\\n\" \"\$READLINE_LINE\" > $out.part; mv $out.part $out'"
local line
integer i
while IFS= read -r line; do
  rm -f $out
  zpty -n -w shell "$line"$'\t'
  # The Tab's completion runs before the next keys are read.
  zpty -n -w shell $'\x18\x0c'
  for ((i = 0; i < 200; i++)); do [[ -e $out ]] && break; sleep 0.05; done
  [[ -e $out ]] || { print -r -- "no line came back for: $line" >&2; exit 1; }
  print -r -- "$line"$'\t'"$(<$out)"
  # Ctrl-U empties the line for the next one.
  zpty -n -w shell $'\x15'
done
zpty -d shell
rm -f $out
