#!/usr/bin/env bash
# plugin_apart_test.sh: a plug-in file runs in a process of its own, so that whatever it does is
# told for what it was: an exit, a crash, an abort, a call that never returns, a write just past
# or before the image. Each is exit 3 with its own words, valid JSON with --json, the target
# unchanged, no temporary left and the lock let go for the next run.
# Usage: plugin_apart_test.sh TOOL SAMPLE-SCRIPT ROGUE-PLUGIN PLUGIN [EMULATOR]
#   PLUGIN is the plug-in library itself, the one built into the tool.
set -uo pipefail
tool=$1 make_sample=$2 rogue=$3 plugin=$4 emulator=${5:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)

source "$(dirname "$0")/tool_harness.sh"
"$make_sample" sample.bin
snap() { cksum <"$1"; }
leftovers() { find . -name '*.cuxsum-*' | grep -q .; }

# The rogue plug-in's checksum moves on every call, so a settled run makes a second call; its
# faults are chosen by ROGUE_FAULT in the call ROGUE_FAULT_CALL counts.
# FAULT | CALL | TEXT | JSON FACTS | WHERE (all, or posix where Wine has no such end)
while IFS='|' read -r fault call text facts where; do
  [ "$where" = posix ] && [ $on_wine = yes ] && continue
  name="a plug-in that does '$fault' in call $call"
  timeout=()
  [ "$fault" = loop ] && timeout=(--plugin-timeout 1)
  for mode in text json; do
    cp sample.bin rogue.bin
    before=$(snap rogue.bin)
    json=()
    [ $mode = json ] && json=(--json)
    export ROGUE_FAULT=$fault ROGUE_FAULT_CALL=$call
    cuxsum apply rogue.bin --plugin "$rogue" "${timeout[@]}" "${json[@]}"
    unset ROGUE_FAULT ROGUE_FAULT_CALL
    expect_rc 3 "$name ($mode)" || continue
    if [ $mode = text ]; then
      expect_text err "rogue.bin: $text" "$name"
      expect_text out "rogue.bin: FAILED ($text" "$name"
    else
      json_check "run['exit_code'] == 3 and run['files'][0]['verdict'] == 'error' and '$text' in run['files'][0]['error']" "$name" &&
        json_check "all(run['files'][0]['plugin_failure'][k] == v for k, v in {$facts}.items())" "$name"
    fi
    check "$name ($mode): the target changed" [ "$(snap rogue.bin)" = "$before" ]
    check "$name ($mode): a temporary file was left behind" ! leftovers
    # The host process is gone with its call: nothing holds the image's lock.
    cuxsum apply rogue.bin
    check "$name ($mode): the next run did not get the image: exit $rc, $(cat err)" [ "$rc" -eq 0 ]
  done
done <<EOF_CASES
exit|1|the plug-in ended its process with exit code 0 in its first call (ORVXCalculateChecksum)|'kind': 'exit', 'exit_code': 0, 'call': 1|all
crash|2|the plug-in crashed with SIGSEGV in its second call (ORVXCalculateChecksum)|'kind': 'crash', 'cause': 'SIGSEGV', 'call': 2, 'entry_point': 'ORVXCalculateChecksum'|posix
abort|1|the plug-in crashed with SIGABRT in its first call|'kind': 'crash', 'cause': 'SIGABRT'|all
sigbus|1|the plug-in crashed with SIGBUS in its first call|'kind': 'crash', 'cause': 'SIGBUS'|posix
loop|2|the plug-in did not return from its second call (ORVXCalculateChecksum) within 1 s and was stopped|'kind': 'timeout', 'timeout_seconds': 1|all
overrun|1|the plug-in wrote outside the image at +0x4001 in its first call|'kind': 'outside_image', 'offset': 0x4001, 'access': 'write'|all
underrun|2|the plug-in wrote outside the image at -0x0002 in its second call|'kind': 'outside_image', 'offset': -2|all
EOF_CASES

# Under Windows a crash is an exception, named by its code.
if [ $on_wine = yes ]; then
  cp sample.bin rogue.bin
  ROGUE_FAULT=crash cuxsum apply rogue.bin --plugin "$rogue"
  expect_rc 3 "a crash under Windows" &&
    expect_text err "crashed with exception 0xC0000005 (access violation) in its first call" "a crash under Windows"
fi

# Every command that calls the plug-in tells it the same way; stack writes no chip.
while IFS='|' read -r name args; do
  read -ra words <<<"$args"
  ROGUE_FAULT=exit cuxsum "${words[@]}" --plugin "$rogue"
  expect_rc 3 "$name with a plug-in that exits" &&
    expect_text err "ended its process with exit code 0 in its first call" "$name with a plug-in that exits" &&
    check "$name with a plug-in that exits: a chip was written" [ ! -e chip.bin ]
done <<EOF_CASES
verify|verify sample.bin
verify --single-call|verify sample.bin --single-call
stack|stack sample.bin --output chip.bin
EOF_CASES

# An image that ends off a page boundary: a write just before it lands in the shared memory's
# first page, not in a guard, and is seen there.
head -c 20000 /dev/zero >odd.bin
request=(--method 0 --start 0 --end 0x3FFF --store 0x3FEB --force)
for fault in underrun overrun; do
  ROGUE_FAULT=$fault cuxsum apply odd.bin "${request[@]}" --plugin "$rogue"
  expect_rc 3 "$fault of a 20000-byte image" &&
    expect_text err "wrote outside the image at $([ $fault = underrun ] && echo -0x0001 || echo +0x4E21)" "$fault of a 20000-byte image" &&
    check "$fault of a 20000-byte image: the image changed" cmp -s odd.bin <(head -c 20000 /dev/zero)
done

# The next file of a batch gets a new process and its own first call.
cp sample.bin one.bin && cp sample.bin two.bin
ROGUE_FAULT=exit cuxsum verify one.bin two.bin --plugin "$rogue" --json
expect_rc 3 "a batch after an exit" &&
  json_check "[f['plugin_failure']['call'] for f in run['files']] == [1, 1]" "a batch after an exit"

# A plug-in that misbehaves while it is loaded, before any call: the run stops before any file.
# FAULT | TEXT | WHERE
while IFS='|' read -r fault text where; do
  [ "$where" = posix ] && [ $on_wine = yes ] && continue
  ROGUE_FAULT=$fault ROGUE_FAULT_CALL=0 cuxsum apply rogue.bin --plugin "$rogue" --plugin-timeout 1 --json
  expect_rc 3 "a plug-in that does '$fault' while loaded" &&
    json_check "run['exit_code'] == 3 and run['files'] == [] and run['error'] == '$text'" "a plug-in that does '$fault' while loaded"
done <<EOF_CASES
exit|the plug-in ended its process with exit code 0 while it was loaded|all
crash|the plug-in crashed with SIGSEGV while it was loaded|posix
loop|the plug-in did not finish loading within 1 s and was stopped|all
EOF_CASES

# info, whose first call is the description's.
ROGUE_FAULT=exit cuxsum info --plugin "$rogue" --json
expect_rc 3 "info with a plug-in that exits" &&
  json_check "run['plugin_failure']['entry_point'] == 'ORVXGetChecksumPluginInfo' and 'exit code 0' in run['error']" "info with a plug-in that exits"

# The plug-in itself, run apart, says and does what the built-in one does: the records come back
# whole, and so do a refusal's result and last-error text.
while IFS='|' read -r name args; do
  read -ra words <<<"$args"
  cuxsum "${words[@]}" --json
  built_in=$(cat out) built_in_rc=$rc
  cuxsum "${words[@]}" --json --plugin "$plugin"
  check "$name: through its process, exit $rc and $(cat out); built in, exit $built_in_rc and $built_in" \
    [ "$rc" = "$built_in_rc" ] && [ "$(cat out)" = "$built_in" ]
done <<EOF_CASES
info|info
verify|verify sample.bin
verify, method 1|verify odd.bin --method 1 --start 0x4000 --end 0x4E1F --store 0x4E1F
a refused region|apply odd.bin --method 0 --start 0 --end 0x10000 --store 0 --force
EOF_CASES

# What a call writes in the shared image comes back into the file: the rogue plug-in's one call
# moves the checksum byte up by one.
cp sample.bin plain.bin && cp sample.bin apart.bin
cuxsum apply apart.bin --plugin "$rogue" --single-call --plugin-timeout 2.5
expect_rc 0 "a call through the process" &&
  check "the call through the process wrote $(byte_at apart.bin 0x3FEB) at 0x3FEB" \
    [ "$(byte_at apart.bin 0x3FEB)" = "$(printf '%02x' $((0x$(byte_at sample.bin 0x3FEB) + 1)))" ] &&
  check "the call through the process changed more than its byte" \
    cmp -s <(head -c $((0x3FEB)) apart.bin) <(head -c $((0x3FEB)) sample.bin)

# The time limit is an option with a checked value.
for value in 0 -1 abc 1.2.3 86401; do
  cuxsum apply plain.bin --plugin "$rogue" --plugin-timeout "$value"
  check "--plugin-timeout $value: exit $rc, expected 2" [ "$rc" -eq 2 ]
done
finish
