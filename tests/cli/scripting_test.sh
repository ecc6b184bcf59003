#!/usr/bin/env bash
# scripting_test.sh: the tool as scripts and desktops use it: many files in one run, --quiet,
# --json read back by a real JSON parser, pipes, no clobbering, names outside ASCII and, under
# Wine, Windows paths. Usage: scripting_test.sh TOOL SAMPLE-SCRIPT [EMULATOR]
set -uo pipefail
tool=$1 make_sample=$2 emulator=${3:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_harness.sh"

"$make_sample" bad.bin
cp bad.bin good.bin
cuxsum apply good.bin
cp good.bin good.orig
printf 'junk\001' >odd.bin

# --- many files: each on its own, one result line each, the highest exit code
cuxsum verify good.bin bad.bin odd.bin absent.bin
expect_rc 4 "verify of four" && expect_text out "good.bin: OK" "four" &&
  expect_text out "bad.bin: FAILED (differs from what apply would write" "four" &&
  expect_text out "odd.bin: FAILED (the file is 5 bytes" "four" &&
  expect_text out "absent.bin: FAILED (cannot read" "four" &&
  expect_text err "3 of 4 files failed" "four"
cuxsum inspect good.bin bad.bin
expect_rc 1 "inspect of two" && expect_text out "good.bin: OK" "inspect two" &&
  expect_text out "bad.bin: FAILED (the image sums to 0x84, not 0x01)" "inspect two"
cp bad.bin a.bin && cp bad.bin b.bin
cuxsum apply a.bin odd.bin b.bin
expect_rc 2 "apply of three, one unusable" &&
  check "a failure in one file stopped or touched the one before" cmp -s a.bin good.orig &&
  check "a failure in one file stopped or touched the one after" cmp -s b.bin good.orig
cuxsum apply a.bin b.bin --output c.bin
expect_rc 2 "--output with two files" && check "--output with two files wrote c.bin" [ ! -e c.bin ]

# --- --quiet: problems and errors alone
cuxsum verify good.bin bad.bin --quiet
expect_rc 1 "quiet" && expect_text out "bad.bin: FAILED" "quiet" &&
  check "--quiet printed more than the problem" ! grep -q "good.bin" out
cuxsum inspect good.bin --quiet
expect_rc 0 "quiet and right" && check "--quiet printed something for a right image" [ ! -s out ]

# --- --json: one object for the run, errors included, read by a real parser
cuxsum verify good.bin bad.bin odd.bin absent.bin --json
expect_rc 4 "json verify" &&
  json_check 'run["tool"] == "cuxsum" and run["version"] == "2.0.0" and run["exit_code"] == 4' "json run" &&
  json_check '[f["verdict"] for f in run["files"]] == ["ok", "failed", "error", "error"]' "json verdicts" &&
  json_check 'run["files"][1]["first_difference"] == {"offset": 0x3FEB, "expected": 0x7D, "found": 0}' "json difference" &&
  json_check 'run["files"][0]["layout"] == "rom16" and run["files"][0]["request"]["store"] == 0x3FEB' "json layout" &&
  json_check '"cannot read" in run["files"][3]["error"]' "json error"
cuxsum inspect bad.bin --json
expect_rc 1 "json inspect" &&
  json_check 'run["files"][0]["images"][0]["tune_number"] == "R3652" and run["files"][0]["images"][0]["sum"] == 0x84' "json facts" &&
  json_check 'run["files"][0]["fix_commands"] == ["cuxsum apply bad.bin --output bad-fixed.bin"]' "json fix" &&
  json_check 'run["files"][0]["fix_arguments"] == [["cuxsum", "apply", "bad.bin", "--output", "bad-fixed.bin"]]' "json fix arguments" &&
  json_check 'run["files"][0]["images"][0]["ident"] == 0x07FF and run["files"][0]["file_sum16"] == 0xC984' "json ident"
cuxsum info --json
expect_rc 0 "json info" &&
  json_check 'run["plugin"]["methods"][1]["tag"] == "SUM8 METHOD AN" and run["plugin"]["method_count"] == 2' "json info"
cuxsum info --json --plugin absent.dll
expect_rc 4 "json unloadable plug-in" && json_check 'run["exit_code"] == 4 and "absent.dll" in run["error"]' "json plug-in"
cuxsum apply bad.bin --json --meth 1
expect_rc 2 "json usage error" && json_check 'run["exit_code"] == 2 and "--meth" in run["error"]' "json usage"
# A first word that is no command and no file it can read: still the JSON asked for.
for first in 'bogus' 'absent.bin'; do
  cuxsum "$first" bad.bin --json
  expect_rc 2 "json usage error of '$first'" &&
    json_check "run['command'] is None and run['exit_code'] == 2 and \"'$first'\" in run['error']" "json usage of '$first'"
done
# (run without the harness, which would strip carriage returns from the image)
if [ -n "$emulator" ]; then "$emulator" "$tool" apply a.bin --json --output - >image.out 2>err; else "$tool" apply a.bin --json --output - >image.out 2>err; fi
check "--json mixed into the image" cmp -s image.out good.orig &&
  check "--json with the image on standard output is no JSON" \
    python3 -c 'import json, sys; json.load(sys.stdin)' < <(tr -d '\r' <err)

# --- pipes: - reads standard input, apply - writes standard output
if [ -n "$emulator" ]; then "$emulator" "$tool" apply - <bad.bin >piped.bin 2>err; else "$tool" apply - <bad.bin >piped.bin 2>err; fi
tr -d '\r' <err >err.n && mv err.n err
check "apply - did not give the fixed image" cmp -s piped.bin good.orig && expect_text err "-: OK" "pipe"
if [ -n "$emulator" ]; then "$emulator" "$tool" inspect - <good.orig >out 2>err; else "$tool" inspect - <good.orig >out 2>err; fi
check "inspect - did not read standard input" grep -q -- "-: OK" out
# A pipe named by its descriptor, as /dev/stdin or a process substitution, is read as standard
# input is; apply cannot write back to it. (Windows shells name no pipe so.)
if [ $on_wine = no ]; then
  cat bad.bin | "$tool" inspect /dev/stdin >out 2>err
  check "inspect /dev/stdin did not read the pipe" grep -qF "/dev/stdin: FAILED (the image sums to 0x84" out &&
    check "the fix for a pipe reads the file back on standard input" \
      grep -qxF "fix it with: cuxsum apply - --output IMAGE-fixed.bin <IMAGE" out
  # /dev/stdin given a file (<FILE) is no name to write NAME-fixed.bin beside in /dev, nor one that
  # holds the file when the fix runs: the fix reads it back on standard input too.
  cuxsum inspect /dev/stdin <bad.bin
  expect_rc 1 "inspect /dev/stdin of a file" &&
    check "the fix for /dev/stdin of a file writes beside it in /dev: $(cat out)" \
      grep -qxF "fix it with: cuxsum apply - --output IMAGE-fixed.bin <IMAGE" out
  cuxsum verify <(cat good.orig) --json
  expect_rc 0 "verify of a process substitution" && json_check 'run["files"][0]["verdict"] == "ok"' "<(...)"
  cuxsum diff <(cat bad.bin) <(cat good.orig)
  expect_rc 1 "diff of two process substitutions" && expect_text out "fixer at 0x3FEB: 0x00 -> 0x7D" "diff <(...)"
  cat bad.bin | "$tool" apply /dev/stdin >out 2>err
  rc=${PIPESTATUS[1]}
  expect_rc 2 "apply in place to a pipe" &&
    expect_text err "/dev/stdin: it is a pipe, and apply cannot write its result back; name --output FILE" "apply /dev/stdin"
  cat bad.bin | "$tool" apply /dev/stdin --output from-pipe.bin >out 2>err
  check "apply /dev/stdin --output did not write the fixed image" cmp -s from-pipe.bin good.orig
  cat bad.bin | "$tool" edit /dev/stdin base_idle=650 >out 2>err
  rc=${PIPESTATUS[1]}
  expect_rc 2 "edit in place of a pipe" &&
    expect_text err "it is a pipe, and edit cannot write its result back" "edit /dev/stdin"
  # Written into as standard output is: the result into a process substitution, and a refusal
  # that names the pipe's wrong end, never a missing file.
  cuxsum apply bad.bin --output >(cat >from-substitution.bin)
  expect_rc 0 "apply --output >(...)" && expect_text out "wrote /dev/fd/" "apply --output >(...)"
  for _ in 1 2 3 4 5 6 7 8 9 10; do cmp -s from-substitution.bin good.orig && break; sleep 0.2; done
  check "apply --output >(...) did not write the fixed image" cmp -s from-substitution.bin good.orig
  cuxsum inspect >(cat >/dev/null)
  expect_rc 4 "inspect of a pipe's writing end" &&
    expect_text err "the shell opened it for writing only" "inspect >(...)"
  cuxsum <(cat bad.bin) --quiet
  expect_rc 1 "a bare pipe name" && expect_text out "FAILED (the image sums to 0x84" "bare <(...)"
  mkfifo named.fifo
  cuxsum inspect named.fifo
  expect_rc 4 "a named pipe" && expect_text err "it is a pipe (FIFO), not a regular file" "named pipe"
fi

# --- no clobbering
cp bad.bin in.bin && echo precious >taken.bin
cuxsum apply in.bin --output taken.bin
expect_rc 2 "existing --output" && expect_text err "exists; --force replaces it" "clobber" &&
  check "an existing file was replaced without --force" grep -q precious taken.bin
cuxsum apply in.bin --output taken.bin --force
expect_rc 0 "--force replaces" && check "--force did not write the fixed image" cmp -s taken.bin good.orig
cuxsum apply in.bin --output in.bin
expect_rc 0 "--output naming the image itself" &&
  check "--output naming the image itself did not fix it" cmp -s in.bin good.orig

# --- a bare list of files is inspect; names outside ASCII
cp bad.bin "tune-ü 2.bin"
cuxsum "tune-ü 2.bin"
expect_rc 1 "bare file" && expect_text out "tune-ü 2.bin: FAILED (the image sums to 0x84" "bare file"
cuxsum apply "tune-ü 2.bin"
expect_rc 0 "apply to a non-ASCII name" && check "the non-ASCII name was not fixed" cmp -s "tune-ü 2.bin" good.orig

# --- Windows paths: rooted at /, backslashes, a drive letter
if [ $on_wine = yes ]; then
  cp bad.bin win.bin
  cuxsum inspect "$work/win.bin"
  expect_rc 1 "a /-rooted path" && expect_text out "FAILED" "/ path"
  cuxsum apply "Z:${work//\//\\}\\win.bin"
  expect_rc 0 "a drive-letter path with backslashes" && check "Z:\\...\\win.bin was not fixed" cmp -s win.bin good.orig
fi

# --- --jobs: a batch's report is the same bytes on each stream, in the order of the names, with
# the same exit code, and apply leaves the same files, whatever the number of jobs
mkdir jobs && cd jobs || exit 1
chmod 000 ../odd.bin 2>/dev/null
mkdir folder.bin
cp ../good.bin 8kib.bin && head -c 8192 ../bad.bin >8kib.bin
# jobs_batch N: N names drawn from good, bad, short, unreadable, absent and a folder, some twice.
jobs_batch() {
  local kinds=(../good.bin ../bad.bin 8kib.bin ../odd.bin absent.bin folder.bin) i
  batch=()
  for ((i = 0; i < $1; i++)); do batch+=("${kinds[RANDOM % ${#kinds[@]}]}"); done
}
# same_for_jobs WHAT ARGS...: the run with --jobs 1 and with more jobs, stream by stream.
same_for_jobs() {
  local what=$1 jobs
  shift
  cuxsum "$@" --jobs 1 && mv out out.1 && mv err err.1 && rc1=$rc
  for jobs in 2 3 8; do
    cuxsum "$@" --jobs "$jobs"
    check "$what: --jobs $jobs exits $rc, --jobs 1 $rc1" [ "$rc" -eq "$rc1" ]
    check "$what: --jobs $jobs printed another report" cmp -s out out.1
    check "$what: --jobs $jobs printed other errors" cmp -s err err.1
  done
}
RANDOM=1432
rounds=$([ $on_wine = yes ] && echo 2 || echo 6)
for ((round = 0; round < rounds; round++)); do
  jobs_batch $((2 + RANDOM % 24))
  for mode in "" --quiet --json; do
    same_for_jobs "verify $mode of ${batch[*]}" verify $mode "${batch[@]}"
    same_for_jobs "inspect $mode of ${batch[*]}" inspect $mode "${batch[@]}"
  done
done
# apply in place, on a fresh copy of the images for each job count: names each given once, which
# jobs share, and files some named twice (by one name, by two, by a hard link), which one job
# takes in turn
same_applies_for_jobs() {
  local jobs
  for jobs in 1 4; do
    rm -rf "in-place.$jobs" && mkdir "in-place.$jobs" "in-place.$jobs/folder.bin"
    for name in a b c d e f; do cp ../bad.bin "in-place.$jobs/$name.bin"; done
    cp ../good.bin 8kib.bin "in-place.$jobs/"
    ln "in-place.$jobs/b.bin" "in-place.$jobs/b-link.bin"
    cd "in-place.$jobs" && cuxsum apply $1 --jobs "$jobs" "${batch[@]}" && echo "$rc" >rc && cd ..
  done
  check "apply $1 of ${batch[*]}: --jobs 4 printed another report or left other images" \
    diff -r in-place.1 in-place.4
}
batch=(a.bin b.bin 8kib.bin c.bin absent.bin d.bin folder.bin good.bin e.bin f.bin)
same_applies_for_jobs --json && same_applies_for_jobs --quiet
batch=(a.bin b.bin a.bin c.bin 8kib.bin b.bin)
same_applies_for_jobs ""
batch=(a.bin ./a.bin c.bin b-link.bin d.bin b.bin)
same_applies_for_jobs ""
cd .. && chmod 644 odd.bin

finish
