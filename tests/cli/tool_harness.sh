#!/usr/bin/env bash
# tool_harness.sh: what the tool's test scripts share: running the tool, natively or under Wine,
# and reporting each check once with its true reason. Sourced; expects $tool and $emulator, and
# leaves the script in a fresh folder of its own, removed at exit.

work=$(mktemp -d)
chmod 755 "$work"
# A script may add to what is undone at exit (a throwaway user, say) through at_exit.
exit_steps=()
at_exit() { exit_steps+=("$1"); }
cleanup() {
  local step
  for step in "${exit_steps[@]}"; do eval "$step"; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

passed=0 failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); printf 'FAIL: %s\n' "$*"; printf '  stdout: %s\n  stderr: %s\n' "$(cat out 2>/dev/null)" "$(cat err 2>/dev/null)"; }
# check WHAT [!] COMMAND [ARG...]: one check, counted either way: passed when COMMAND succeeds
# (fails, after "!"), else failed with WHAT, which says what went wrong. Its status is the
# check's, so that "check ... && check ..." stops at the first that fails. Every condition goes
# through here: one written as "COND && ok" would count nothing at all when COND is false.
check() {
  local what=$1 want=0 got=0
  shift
  if [ "${1-}" = '!' ]; then want=1; shift; fi
  [ $# -gt 0 ] || { bad "$what: no command to check"; return 1; }
  "$@" || got=1
  if [ "$got" -eq "$want" ]; then ok; else bad "$what"; return 1; fi
}

# as=(...) runs the tool as another user; empty runs it as this one.
as=()
# cuxsum ARGS...: runs the tool; leaves stdout in ./out, stderr in ./err and the status in $rc.
cuxsum() {
  if [ -n "$emulator" ]; then "${as[@]}" "$emulator" "$tool" "$@" >out 2>err; else "${as[@]}" "$tool" "$@" >out 2>err; fi
  rc=$?
  tr -d '\r' <out >out.n && mv out.n out
  tr -d '\r' <err >err.n && mv err.n err
}
expect_rc() { check "$2: exit $rc, expected $1" [ "$rc" -eq "$1" ]; }
expect_text() { check "$3: $1 lacks '$2'" grep -qF -- "$2" "$1"; }
# json_check PYTHON-EXPRESSION NAME: the expression, over the parsed ./out as `run`, must hold.
json_check() {
  check "$2: the JSON fails: $1" \
    python3 -c 'import json, sys; run = json.load(open("out")); sys.exit(0 if eval(sys.argv[1]) else 1)' "$1"
}
byte_at() { od -An -tx1 -j "$(($2))" -N 1 "$1" | tr -d ' \n'; }
# blank_half OUT: 16 KiB of 0xFF, an erased EPROM half.
blank_half() { head -c 16384 /dev/zero | tr '\0' '\377' >"$1"; }
finish() {
  printf '%d passed, %d failed\n' "$passed" "$failed"
  [ "$failed" -eq 0 ]
}
