#!/usr/bin/env bash
# image_commands_test.sh: the tool's knowledge of 14CUX images, driven as a user drives it:
# layouts, inspect, stack, settling, guard rails and the command line's own refusals.
# Usage: image_commands_test.sh TOOL SAMPLE-SCRIPT [EMULATOR]
set -uo pipefail
tool=$1 make_sample=$2 emulator=${3:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_harness.sh"

# The sum of all bytes of a file's 16 KiB at OFFSET, modulo 256, as two hex digits: the
# controller's own check, computed without the tool.
sum16k() { od -An -v -tu1 -j "$(($2))" -N 16384 "$1" | awk '{for (i = 1; i <= NF; i++) s += $i} END {printf "%02x", s % 256}'; }
unchanged() { check "$3: the file changed" cmp -s "$1" "$2"; }

"$make_sample" rom.bin
cp rom.bin pristine.bin
blank_half blank.bin

# --- inspect, apply by size, inspect again: the README's first steps
cuxsum inspect rom.bin
expect_rc 1 "inspect before" && expect_text out "sum of its bytes: 0x84, not 0x01" "inspect before" &&
  expect_text out "tune number at 0x3FE9: R3652 (0x36 0x52)" "inspect before" &&
  expect_text out "ident at 0x3FEC..0x3FED: 07FF" "inspect before" &&
  expect_text out "reset vector at 0x3FFE: 0xC000, inside 0xC000..0xFFFF" "inspect before" &&
  expect_text out "rom.bin: FAILED (the image sums to 0x84, not 0x01)" "inspect before" &&
  expect_text out "fix it with: cuxsum apply rom.bin --output rom-fixed.bin" "inspect before"
unchanged rom.bin pristine.bin "inspect"
cuxsum apply rom.bin
expect_rc 0 "apply by size" && expect_text out "rom.bin: rom16 layout (16 KiB image, chosen by the file's size)" "apply by size" &&
  expect_text out "checksum at 0x3FEB (8 bits): 0x00 -> 0x7D" "apply by size"
check "the fixed image sums to $(sum16k rom.bin 0), not 01" [ "$(sum16k rom.bin 0)" = 01 ]
cuxsum inspect rom.bin
expect_rc 0 "inspect after" && expect_text out "rom.bin: OK" "inspect after"
cuxsum verify rom.bin
expect_rc 0 "verify after"
cp rom.bin fixed.bin

# --- stack: a chip from the dump, and what stack refuses
cuxsum stack pristine.bin --output chip.bin
expect_rc 0 "stack" && expect_text out "wrote chip.bin" "stack"
check "the chip's upper half is not the fixed dump" cmp -s <(tail -c 16384 chip.bin) fixed.bin &&
  check "the chip's lower half is not the fixed dump" cmp -s <(head -c 16384 chip.bin) fixed.bin
cuxsum inspect chip.bin
expect_rc 0 "inspect chip" && expect_text out "lower half 0x0000..0x3FFF: a copy of the upper half" "inspect chip" &&
  expect_text out "fixer at 0x7FEB: 0x7D" "inspect chip"
cuxsum stack pristine.bin --output chip.bin
expect_rc 2 "stack over an existing file" && expect_text err "exists; --force replaces it" "stack over"
cuxsum stack pristine.bin --output chip.bin --force
expect_rc 0 "stack --force"
cuxsum stack chip.bin --output other.bin
expect_rc 2 "stack of a chip" && expect_text err "16 KiB dump" "stack of a chip" &&
  check "stack of a chip wrote other.bin" [ ! -e other.bin ]

# --- chips by size: a blank or copied lower half may be overwritten, other data may not
cat blank.bin pristine.bin >c-blank.bin
cuxsum apply c-blank.bin
expect_rc 0 "chip with a blank lower half" && expect_text out "chip32 layout" "blank lower"
check "apply on a blank-lower chip differs from stack" cmp -s c-blank.bin chip.bin
cp chip.bin c-fixer.bin && printf '\x55' | dd of=c-fixer.bin bs=1 seek=$((0x3FEB)) conv=notrunc 2>/dev/null
cuxsum inspect c-fixer.bin
expect_rc 1 "stale fixer" && expect_text out "out of date" "stale fixer"
cuxsum apply c-fixer.bin
expect_rc 0 "apply on a stale fixer" && check "the stale fixer was not settled" cmp -s c-fixer.bin chip.bin
# A second image below: other maps (every byte of the first 4 KiB with its top bit flipped) and a
# tune number of its own, R3553, which keeps the sum: the same tune would be the copy, out of date.
{ head -c 4096 pristine.bin | tr '\000-\377' '\200-\377\000-\177'; tail -c +4097 pristine.bin; } >second.bin
printf '\x35\x53' | dd of=second.bin bs=1 seek=$((0x3FE9)) conv=notrunc 2>/dev/null
cat second.bin pristine.bin >c-other.bin && cp c-other.bin c-other.orig
cuxsum apply c-other.bin
expect_rc 2 "other data below" && expect_text err "the lower half holds other data" "other data below" &&
  unchanged c-other.bin c-other.orig "other data below"
cuxsum inspect c-other.bin
expect_rc 1 "inspect two images" && expect_text out "lower image 0x0000..0x3FFF:" "two images" &&
  expect_text out "--method 0 --start 0x4000 --end 0x7FFF --store 0x7FEB" "two images"
cuxsum apply c-other.bin --layout chip32
expect_rc 2 "named chip32 layout over a second image" && unchanged c-other.bin c-other.orig "named chip32"
cuxsum apply c-other.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB
expect_rc 2 "a bin stack by addresses over a second image" &&
  expect_text err "the bin stack copies the region over the lower half, which holds an image of its own" "a bin stack by addresses" &&
  unchanged c-other.bin c-other.orig "a bin stack by addresses"
cuxsum apply c-other.bin --layout chip32 --force
expect_rc 0 "forced chip32 layout" && check "--layout chip32 --force did not stack" cmp -s c-other.bin chip.bin
# A lower half of zeros is as empty as an erased one.
head -c 16384 /dev/zero >zeros.bin
cat zeros.bin pristine.bin >c-zeros.bin
cuxsum apply c-zeros.bin
expect_rc 0 "zeros below" && expect_text out "chip32 layout" "zeros below" &&
  check "a chip with a lower half of zeros was not stacked" cmp -s c-zeros.bin chip.bin

# --- layouts, sizes and the options that go together
head -c 1000 pristine.bin >odd.bin
#    name                     rc  text                                     arguments
layout_cases=(
  "layout and addresses|2|exclude each other|apply pristine.bin --layout rom16 --method 0 --start 0 --end 1 --store 2"
  "layout on a wrong size|2|the chip32 layout needs 32768 bytes|apply pristine.bin --layout chip32"
  "unknown layout|2|is not a layout|apply pristine.bin --layout rom32"
  "no layout for the size|2|--layout|apply odd.bin"
  "addresses incomplete|2|missing: --end|apply odd.bin --method 0 --start 0 --store 5"
  "bits without addresses|2|--bits goes with|verify pristine.bin --bits 16"
  "inspect another size|2|inspect knows 16 KiB images|inspect odd.bin"
  "inspect a missing file|4|absent.bin|inspect absent.bin"
)
for row in "${layout_cases[@]}"; do
  IFS='|' read -r name code text arguments <<<"$row"
  read -ra words <<<"$arguments"
  cuxsum "${words[@]}"
  expect_rc "$code" "$name" && expect_text err "$text" "$name"
done
unchanged pristine.bin <("$make_sample" /dev/stdout) "layout refusals"

# --- guard rails on 16 and 32 KiB files, and what --force lets through
#    name             store  bits  text
rail_cases=(
  "reset vector|0x3FFE|8|the vector table"
  "first vector|0x3FEE|16|the vector table"
  "tune number|0x3FEA|8|the tune number at 0x3FE9..0x3FEA"
  "ident|0x3FEC|8|the ident at 0x3FEC..0x3FED"
  "ident's low byte|0x3FED|8|the ident at 0x3FEC..0x3FED"
  "32 bits reaching the tune number|0x3FE6|32|the tune number"
)
for row in "${rail_cases[@]}"; do
  IFS='|' read -r name store bits text <<<"$row"
  cp pristine.bin rail.bin
  cuxsum apply rail.bin --method 0 --start 0 --end 0x3000 --store "$store" --bits "$bits"
  expect_rc 2 "$name" && expect_text err "$text" "$name" && expect_text err "--force" "$name" &&
    unchanged rail.bin pristine.bin "$name"
done
cp chip.bin rail.bin
cuxsum apply rail.bin --method 1 --start 0x4000 --end 0x7000 --store 0x7FFF
expect_rc 2 "chip vectors" && expect_text err "0x7FEE..0x7FFF" "chip vectors"
cp pristine.bin rail.bin
cuxsum apply rail.bin --method 0 --start 0 --end 0x3000 --store 0x3FFE --force
expect_rc 0 "--force"

#    name                 rc  text                              arguments
mistake_cases=(
  "empty region|2|is after its end|--method 0 --start 0x5000 --end 0x4FFF --store 0x7FE0"
  "region longer than the stack|2|more than the bin stack's 0x4000|--method 1 --start 0x4000 --end 0x8000 --store 0x7FE0"
  "store in the lower copy|2|inside the lower copy|--method 1 --start 0x4000 --end 0x5000 --store 0x0800"
)
for row in "${mistake_cases[@]}"; do
  IFS='|' read -r name code text arguments <<<"$row"
  read -ra words <<<"$arguments"
  cat blank.bin chip.bin >big.bin && cp big.bin big.orig
  cuxsum apply big.bin "${words[@]}"
  expect_rc "$code" "$name" && expect_text err "$text" "$name" && unchanged big.bin big.orig "$name"
done
cat blank.bin chip.bin >big.bin
cuxsum apply big.bin --method 0 --start 0x5000 --end 0x4FFF --store 0x7FE0 --force
expect_rc 0 "forced empty region" &&
  check "an empty region's checksum is not 0x01" [ "$(byte_at big.bin 0x7FE0)" = 01 ]
cuxsum apply big.bin --method 1 --start 0x4000 --end 0x8000 --store 0x7FE0 --force
expect_rc 0 "forced long region" && expect_text err "may never agree" "forced long region"

# --- one apply settles every request the plug-in accepts: verify agrees right after it
#    name                                  arguments (on a 32 KiB chip, every one with --force)
settle_cases=(
  "method 1, 8 bits inside the region|--method 1 --start 0x4000 --end 0x7FFF --store 0x6000"
  "method 1, 16 bits inside the region|--method 1 --start 0x4000 --end 0x7FFF --store 0x6000 --bits 16"
  "method 1, 32 bits inside the region|--method 1 --start 0x4000 --end 0x7FFF --store 0x6000 --bits 32"
  "method 1, 32 bits straddling the start|--method 1 --start 0x4001 --end 0x7FFF --store 0x3FFF --bits 32"
  "method 0, 16 bits inside the region|--method 0 --start 0x4000 --end 0x7FFF --store 0x6000 --bits 16"
  "method 0, 32 bits straddling the end|--method 0 --start 0x4000 --end 0x6001 --store 0x6000 --bits 32"
  "method 1, store in the lower copy|--method 1 --start 0x4000 --end 0x5000 --store 0x0800 --bits 16"
)
for row in "${settle_cases[@]}"; do
  IFS='|' read -r name arguments <<<"$row"
  read -ra words <<<"$arguments"
  cp c-other.orig settle.bin
  cuxsum apply settle.bin "${words[@]}" --force
  expect_rc 0 "$name: apply" || continue
  cuxsum verify settle.bin "${words[@]}"
  expect_rc 0 "$name: verify after one apply"
done
cp c-other.orig settle.bin
cuxsum apply settle.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x6000 --bits 16 --force
expect_text out "settled in 3 calls" "the worst case takes three calls"

# --- nothing to change: the file is left alone
cp fixed.bin same.bin
before=$(stat -c '%i %Y' same.bin 2>/dev/null)
sleep 1
cuxsum apply same.bin
expect_rc 0 "apply on a right image" && expect_text out "already holds the result; nothing written" "nothing to change" &&
  check "a right image was rewritten" [ "$(stat -c '%i %Y' same.bin)" = "$before" ]

# --- the command line names the real problem, in the tool's own words: a usage error is one
# line that starts "cuxsum:" and one that points to the command's help, nothing of the parser's
cp pristine.bin ./-y.bin
#    name                  rc  stream text                                   arguments
usage_cases=(
  "unknown command|2|err|unknown command 'bogus'|bogus"
  "no command|2|err|cuxsum: name a command, or the images to inspect (cuxsum IMAGE...)|"
  "file like an option|2|err|goes after '--'|apply -x.bin"
  "misspelt option|2|err|unknown option '--meth'|apply rom.bin --meth 1"
  "not a number|2|err|'0b101' is not a number|apply rom.bin --method 0 --start 0b101 --end 1 --store 2"
  "a method that is none|2|err|cuxsum: --method: '2' is not a method: 0 (checksum only) or 1 (with bin stack)|apply rom.bin --method 2 --start 0 --end 1 --store 2"
  "diff with one file|2|err|cuxsum: diff takes two files, A and B, and 1 was given; as in: cuxsum diff A B|diff rom.bin"
  "compare with three files|2|err|cuxsum: compare takes two files, A and B, and 3 were given|compare rom.bin rom.bin rom.bin"
  "compare's error points to compare's help|2|err|See: cuxsum compare --help|compare rom.bin"
  "compare's options named as compare's|2|err|cuxsum: compare takes no --force; apply, stack, extract and edit do|compare rom.bin rom.bin --force"
  "stack without --output|2|err|cuxsum: stack needs --output CHIP: the chip image to write|stack rom.bin"
  "inspect without a file|2|err|cuxsum: inspect needs at least one IMAGE|inspect --quiet"
  "extract with two files|2|err|cuxsum: extract takes one FILE, and 'rom.bin' is a second|extract rom.bin rom.bin --output x.bin"
  "a half that is none|2|err|cuxsum: --half takes upper or lower, not 'middle'|stack rom.bin --half middle --output c.bin"
  "a half of the whole chip|2|err|cuxsum: --chip and --half exclude each other|extract rom.bin --chip --half lower --output c.bin"
  "an option twice|2|err|cuxsum: --output is given twice; give it once|apply rom.bin --output a.bin --output b.bin"
  "info with a file|2|err|cuxsum: info takes no file, and 'rom.bin' is one|info rom.bin"
  "version after a command|0|out|cuxsum 2.0.0|apply rom.bin --version"
  "the bare form in the help|0|out|cuxsum IMAGE...   (the same as: cuxsum inspect IMAGE...)|--help"
  "diff's help names both files|0|out|Usage: cuxsum diff [OPTIONS] A B|diff --help"
  "compare's help names compare|0|out|Usage: cuxsum compare [OPTIONS] A B|compare --help"
  "-- before a bare file|1|out|-y.bin: FAILED (the image sums to 0x84, not 0x01)|-- -y.bin"
)
for row in "${usage_cases[@]}"; do
  IFS='|' read -r name code stream text arguments <<<"$row"
  read -ra words <<<"$arguments"
  cuxsum "${words[@]}"
  expect_rc "$code" "$name" && expect_text "$stream" "$text" "$name" || continue
  if [ "$code" = 2 ]; then
    check "$name: not the tool's own usage error" \
      awk 'NR == 1 && !/^cuxsum: / { exit 1 } NR == 2 && !/^See: cuxsum ([a-z]+ )?--help$/ { exit 1 }
           END { exit NR == 2 ? 0 : 1 }' err
  fi
done
check "diff's help counts its files the parser's way" ! grep -qF "2x" <("$tool" diff --help)
# An unset variable in a script is an empty word, never "the default".
cuxsum apply rom.bin --output ""
expect_rc 2 "empty --output" && expect_text err "--output is empty" "empty --output"
cuxsum info --plugin ""
expect_rc 2 "empty --plugin" && expect_text err "--plugin is empty" "empty --plugin"
cuxsum apply -- -x.bin
expect_rc 4 "a file named like an option, after --" && expect_text err "-x.bin" "after --"

# --- standard output carries the image alone
if [ $on_wine = no ]; then
  "$tool" apply pristine.bin --output - >piped.bin 2>err
  check "--output - mixed the report into the image" cmp -s piped.bin fixed.bin &&
    expect_text err "wrote" "report on stderr"
  "$tool" apply pristine.bin --output /dev/stdout 2>err | cat >piped.bin
  check "--output /dev/stdout into a pipe" cmp -s piped.bin fixed.bin
  "$tool" info >/dev/full 2>err
  rc=$?
  expect_rc 4 "a full standard output" &&
    check "a full standard output was not an error" grep -q "standard output" err
fi

# --- each result line is the verdict on the file it names, as the run leaves it
"$make_sample" lines.bin
rm -f lines-out.bin lines-chip.bin lines-image.bin
cuxsum apply lines.bin --output lines-out.bin
expect_rc 0 "apply --output" && expect_text out "lines-out.bin: OK" "apply --output" &&
  check "apply --output called the read OK, which it left wrong" ! grep -q "^lines.bin: OK" out
cuxsum apply lines.bin --output lines-out.bin
expect_rc 2 "apply --output over a file" &&
  check "apply --output over a file: no FAILED line for the target" grep -q "^lines-out.bin: FAILED" out &&
  check "apply --output over a file called the read FAILED" ! grep -q "^lines.bin: FAILED" out
cuxsum apply lines.bin --output lines-out.bin --json
expect_rc 2 "apply --output over a file, JSON"
check "the JSON judged the read, not the target: $(cat out)" python3 -c '
import json, sys
entry = json.load(open("out"))["files"][0]
sys.exit(0 if (entry["file"], entry["judged"], entry["verdict"]) == ("lines.bin", "lines-out.bin", "error") else 1)'
cuxsum stack lines-out.bin --output lines-chip.bin
expect_rc 0 "stack" && expect_text out "lines-chip.bin: OK" "stack names the chip it wrote"
cuxsum extract lines-chip.bin --output lines-image.bin
expect_rc 0 "extract" && expect_text out "lines-image.bin: OK" "extract names the image it wrote"
# Every writing command's JSON: judged is the file written, file the one read.
rm -f lines-chip.bin lines-image.bin lines-out.bin
judged() {  # WHAT INPUT WRITTEN: the entry of ./out names both
  check "$1: the JSON does not judge $3: $(cat out)" python3 -c '
import json, sys
entry = json.load(open("out"))["files"][0]
sys.exit(0 if (entry["file"], entry["judged"], entry["verdict"]) == (sys.argv[1], sys.argv[2], "ok") else 1)' "$2" "$3"
}
cuxsum apply lines.bin --output lines-out.bin --json
judged "apply --output --json" lines.bin lines-out.bin
cuxsum stack lines-out.bin --output lines-chip.bin --json
judged "stack --json" lines-out.bin lines-chip.bin
cuxsum extract lines-chip.bin --output lines-image.bin --json
judged "extract --json" lines-chip.bin lines-image.bin

finish
