#!/usr/bin/env bash
# scripting_test.sh: the tool as scripts and desktops use it: many files in one run, --quiet,
# --json read back by a real JSON parser, pipes, no clobbering, names outside ASCII and, under
# Wine, Windows paths. Usage: scripting_test.sh TOOL SAMPLE-SCRIPT [EMULATOR]
set -uo pipefail
tool=$1 make_sample=$2 emulator=${3:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_harness.sh"

# json_check PYTHON-EXPRESSION NAME: the expression, over the parsed ./out as `run`, must hold.
json_check() {
  check "$2: the JSON fails: $1" \
    python3 -c 'import json, sys; run = json.load(open("out")); sys.exit(0 if eval(sys.argv[1]) else 1)' "$1"
}

"$make_sample" bad.bin
cp bad.bin good.bin
cuxsum apply good.bin
cp good.bin good.orig
echo junk >odd.bin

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

finish
