# cuxsum.bash: bash completion of cuxsum's commands, their options, the layout names and other
# option values, and file arguments; installed where bash-completion loads it on first use.

# The words offered. A command or option the tool gains goes here too: the completion test
# compares these lists with the tool's --help and each command's --help, and names what is missing.
_cuxsum_words() {
  case $1 in
    commands) echo "inspect apply verify stack diff extract info" ;;
    # Before a command, and with a bare list of files (which inspects them).
    top) echo "--help --version" ;;
    inspect) echo "--help --maps --quiet --json" ;;
    apply) echo "--help --layout --method --start --end --store --bits --tune --ident" \
                "--single-call --output --force --plugin --quiet --json" ;;
    verify) echo "--help --layout --method --start --end --store --bits --single-call --plugin" \
                 "--quiet --json" ;;
    stack) echo "--help --output --half --force --plugin --quiet --json" ;;
    diff | compare) echo "--help --quiet --json" ;;
    extract) echo "--help --output --half --chip --force --quiet --json" ;;
    info) echo "--help --plugin --json" ;;
    # The commands whose other arguments are files.
    with-files) echo "inspect apply verify stack diff compare extract" ;;
  esac
}

# An option's value: words to offer, "FILE", or "NUMBER" (nothing to offer). Options that take no
# value are not listed.
_cuxsum_value() {
  case $1 in
    --layout) echo "rom16 chip32" ;;
    --method) echo "0 1" ;;
    --bits) echo "8 16 32" ;;
    --output | --plugin) echo FILE ;;
    --half) echo "upper lower" ;;
    --start | --end | --store | --tune | --ident) echo NUMBER ;;
    *) return 1 ;;
  esac
}

_cuxsum_files() {
  if declare -F _filedir >/dev/null; then
    _filedir
  else
    local IFS=$'\n'
    COMPREPLY+=($(compgen -f -- "$cur"))
  fi
}

_cuxsum() {
  local cur prev words cword split=false
  if declare -F _init_completion >/dev/null; then
    _init_completion -s || return
  else
    # Without bash-completion's helpers: the words as bash split them.
    words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
    cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  COMPREPLY=()

  # The command is the first word that is not an option; a first word that is no command is a
  # file, and the run inspects. After "--" every word is a file.
  local command="" after_dashes=false i
  for ((i = 1; i < cword; i++)); do
    if [[ ${words[i]} == -- ]]; then
      after_dashes=true
      break
    elif [[ -z $command && ${words[i]} != -* ]]; then
      command=${words[i]}
    fi
  done
  if [[ -n $command && " $(_cuxsum_words commands) " != *" $command "* ]]; then
    command=inspect
  fi

  if $after_dashes; then
    _cuxsum_files
    return
  fi
  local value
  if [[ -n $command ]] && value=$(_cuxsum_value "$prev"); then
    case $value in
      FILE) _cuxsum_files ;;
      NUMBER) ;;
      *) COMPREPLY=($(compgen -W "$value" -- "$cur")) ;;
    esac
    return
  fi
  $split && return

  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "$(_cuxsum_words top)" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$(_cuxsum_words commands)" -- "$cur"))
      _cuxsum_files
    fi
  elif [[ $cur == -* || " $(_cuxsum_words with-files) " != *" $command "* ]]; then
    COMPREPLY=($(compgen -W "$(_cuxsum_words "$command")" -- "$cur"))
  else
    _cuxsum_files
  fi
}
complete -F _cuxsum cuxsum
