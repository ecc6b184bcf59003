#!/usr/bin/env bash
# cli_test.sh: drives the cuxsum executable as a user would and checks exit codes, output and
# every file's bytes. Usage: cli_test.sh TOOL PLUGIN PARTIAL-PLUGIN SAMPLE-SCRIPT [EMULATOR]
# (EMULATOR runs a Windows build under Wine).
set -uo pipefail
tool=$1 plugin=$2 partial=$3 make_sample=$4 emulator=${5:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)

here=$(cd "$(dirname "$0")" && pwd)
# A 32 KiB chip with a blank lower half and the made-up 16 KiB image above it.
. "$here/tool_harness.sh"
"$make_sample" rom.bin
blank_half sample.bin && cat rom.bin >>sample.bin

fresh() { cp sample.bin "$1"; }
region=(--start 0x4000 --end 0x7FDF)

# --- describing the plug-in
cuxsum info
expect_rc 0 "info" && expect_text out "14CUX Vantrell Checksum Plug-in 2.0" "info" &&
  expect_text out "{7E3D9B42-58C1-4F0A-B26D-C94A1E5F03D7}" "info" &&
  expect_text out "SUM8 METHOD AN" "info" && expect_text out "0x4000" "info" &&
  expect_text out "Dorian Valecki" "info"

cuxsum --version
expect_rc 0 "--version" && expect_text out "cuxsum 2.0.0" "--version"
cuxsum apply --help
expect_rc 0 "apply --help" && expect_text out "inclusive" "apply --help"

# --- apply then verify: both methods, every width
for method in 0 1; do
  for bits in 8 16 32; do
    name="method $method, $bits bits"
    fresh img.bin
    cuxsum verify img.bin --method $method "${region[@]}" --store 0x7FE0 --bits $bits
    expect_rc 1 "$name: verify before apply" && expect_text out "the first at" "$name" || continue
    cuxsum apply img.bin --method $method "${region[@]}" --store 0x7FE0 --bits $bits
    expect_rc 0 "$name: apply" && expect_text out "checksum at 0x7FE0 ($bits bits)" "$name" || continue
    cuxsum verify img.bin --method $method "${region[@]}" --store 0x7FE0 --bits $bits
    expect_rc 0 "$name: verify after apply" && expect_text out "OK" "$name" || continue
    if [ $method = 1 ]; then
      check "$name: the lower copy is not the region" \
        cmp -s <(tail -c +$((0x4001)) img.bin | head -c $((0x3FE0))) <(head -c $((0x3FE0)) img.bin)
    fi
  done
done

# --- the plug-in is not the only judge: srec_cat sums the same range independently
if command -v srec_cat >/dev/null; then
  fresh img.bin
  cuxsum apply img.bin --method 0 --start 0x4000 --end 0x7FFE --store 0x7FFF --force
  # The negated sum of the region and one extra 0xFF is 1 minus the region's sum.
  independent=$(srec_cat '(' sample.bin -binary -crop 0x4000 0x7FFF -generate 0x8000 0x8001 \
    -constant 0xFF ')' -checksum-negative-little-endian 0x8001 1 1 -crop 0x8001 0x8002 \
    -offset -0x8001 -o - -binary | od -An -tx1 | tr -d ' \n')
  check "srec_cat gave no sum" [ -n "$independent" ] &&
    check "srec_cat gives $independent, the tool wrote $(byte_at img.bin 0x7FFF)" \
      [ "$(byte_at img.bin 0x7FFF)" = "$independent" ]
else
  bad "srec_cat is missing: the independent cross-check did not run"
fi

# --- the output goes elsewhere, the input stays
fresh img.bin
cuxsum apply img.bin --method 1 "${region[@]}" --store 0x7FE0 --output result.bin
if expect_rc 0 "--output"; then
  check "--output changed the input" cmp -s img.bin sample.bin &&
    check "--output wrote nothing" [ -f result.bin ]
fi
cuxsum verify result.bin --method 1 "${region[@]}" --store 0x7FE0
expect_rc 0 "verify of --output"

# --- method 1 with the checksum inside the region: the host's single call leaves the old byte
# in the lower copy; the settled apply carries the new one down in the same run
fresh img.bin
cuxsum apply img.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB --single-call
new=$(byte_at img.bin 0x7FEB)
expect_rc 0 "single call" && expect_text err "0x3FEB holds 0x00" "single call" &&
  expect_text err "0x7FEB now holds 0x${new^^}" "single call"
cuxsum verify img.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB --single-call
expect_rc 1 "single call verify" && expect_text out "1 byte differs from the region, the first at 0x3FEB" "single call verify" &&
  expect_text out "the first at 0x3FEB: expected 0x${new^^}, found 0x00" "single call verify"
cuxsum verify img.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB
expect_rc 1 "settled verify after a single call"
fresh img.bin
cuxsum apply img.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB
expect_rc 0 "settled apply" && expect_text out "settled in 2 calls" "settled apply"
cuxsum verify img.bin --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB
expect_rc 0 "verify after a settled apply" && expect_text out "lower copy 0x0000..0x3FFF: the same" "settled verify"

# --- refusals by the plug-in: exit 3, the text and code shown, nothing written
refusal() {  # NAME TEXT CODE ARGS...
  local name=$1 text=$2 code=$3
  shift 3
  fresh img.bin
  cuxsum apply img.bin "$@" --force
  expect_rc 3 "$name" && expect_text err "$text" "$name" && expect_text err "$code" "$name" ||
    return
  check "$name: the image changed" cmp -s img.bin sample.bin
}
refusal "region end beyond" "Region end address is beyond data size" 0x800704D9 --method 0 --start 0x4000 --end 0x8000 --store 0x7FE0
refusal "bin stack below 0x4000" "Region start address is below bin stack offset" 0x800704D9 --method 1 --start 0x3FFF --end 0x7FF0 --store 0x7FE0
refusal "bin stack store beyond" "Checksum store address is beyond data size" 0x800704D9 --method 1 "${region[@]}" --store 0x7FFF --bits 16

# --- files that cannot be used: exit 4, the file named, the input untouched
io_failure() {  # NAME FILE-IN-MESSAGE ARGS...
  local name=$1 file=$2
  shift 2
  cuxsum "$@"
  expect_rc 4 "$name" && expect_text err "$file" "$name"
}
io_failure "missing file" "absent.bin" apply absent.bin --method 0 "${region[@]}" --store 0x7FE0
mkdir folder.bin
io_failure "directory" "folder.bin" apply folder.bin --method 0 "${region[@]}" --store 0x7FE0
# An empty file is read and holds no image: the exit code of a file of any other size that holds
# none, whatever the command.
: >empty.bin
printf x >one.bin
for file in empty.bin one.bin; do
  for command in inspect apply verify; do
    cuxsum "$command" "$file"
    expect_rc 2 "$file: $command" && expect_text err "$file" "$file: $command"
  done
done
cuxsum verify empty.bin --method 0 "${region[@]}" --store 0x7FE0
expect_rc 2 "empty file with addresses" && expect_text err "empty" "empty file with addresses"
fresh img.bin
io_failure "output in a missing folder" "no/such/out.bin" apply img.bin --method 0 "${region[@]}" --store 0x7FE0 --output no/such/out.bin
check "a failed output changed the input" cmp -s img.bin sample.bin
fresh img.bin
if [ $on_wine = no ]; then
  io_failure "full disk" "/dev/full" apply img.bin --method 0 "${region[@]}" --store 0x7FE0 --output /dev/full
else
  # To the Windows tool under Wine /dev/full is no device: its name is found taken only at the
  # move, as a file that appeared meanwhile would be, which is --force's to replace.
  cuxsum apply img.bin --method 0 "${region[@]}" --store 0x7FE0 --output /dev/full
  expect_rc 2 "/dev/full under Wine" && expect_text err "appeared" "/dev/full under Wine"
fi
check "/dev/full: the input changed" cmp -s img.bin sample.bin &&
  check "/dev/full was replaced" [ -c /dev/full ]
truncate -s 4G huge.bin
io_failure "4 GiB file" "huge.bin" verify huge.bin --method 0 "${region[@]}" --store 0x7FE0
expect_text err "4 GiB" "4 GiB file"
rm -f huge.bin
if [ $on_wine = no ]; then
  # Permissions and the file's place survive the replace.
  fresh img.bin
  chmod 640 img.bin
  cuxsum apply img.bin --method 0 "${region[@]}" --store 0x7FE0
  check "apply changed the permissions to $(stat -c %a img.bin)" [ "$(stat -c %a img.bin)" = 640 ]
  check "a temporary file was left behind" ! grep -q '^\.img\.bin\.' <(ls -a)
  if [ "$(id -u)" -ne 0 ]; then
    mkdir locked && cp sample.bin locked/img.bin && chmod 555 locked
    io_failure "read-only folder" "locked/img.bin" apply locked/img.bin --method 0 "${region[@]}" --store 0x7FE0
    check "a read-only folder's image changed" cmp -s locked/img.bin sample.bin
  fi
fi

# --- usage errors: exit 2, the option named, a pointer to --help
usage() {  # NAME TEXT ARGS...
  local name=$1 text=$2
  shift 2
  cuxsum "$@"
  expect_rc 2 "$name" && expect_text err "$text" "$name" && expect_text err "--help" "$name"
}
cp sample.bin usage-before.bin
usage "no command" ""
usage "missing method" "--method" apply sample.bin --start 0 --end 1 --store 2
usage "octal-looking start" "--start: '010'" apply sample.bin --method 0 --start 010 --end 0x7FF0 --store 2
usage "signed end" "--end: '-1'" apply sample.bin --method 0 --start 0 --end -1 --store 2
usage "plus sign" "--store: '+5'" apply sample.bin --method 0 --start 0 --end 5 --store +5
usage "above 32 bits" "--store: '0x100000000'" apply sample.bin --method 0 --start 0 --end 5 --store 0x100000000
usage "trailing junk" "--end: '12abc'" verify sample.bin --method 0 --start 0 --end 12abc --store 2
usage "a method the plug-in lacks" "--method: '2' is not a method" apply sample.bin --method 2 --start 0 --end 5 --store 9
usage "bad width" "--bits: '24' is not 8, 16 or 32" apply sample.bin --method 0 --start 0 --end 5 --store 9 --bits 24
fresh img.bin
cuxsum apply img.bin --method 0x1 --start 16384 --end 0X7FDF --store 0x7fe0 --bits 0x10
expect_rc 0 "numbers in either notation" && expect_text out "(16 bits)" "numbers in either notation"
check "a usage error touched the image it was given" cmp -s sample.bin usage-before.bin

# --- other plug-ins through the platform loader
fresh img.bin
cuxsum apply img.bin --method 0 "${region[@]}" --store 0x7FE0 --plugin "$plugin"
expected=$(byte_at img.bin 0x7FE0)
fresh img2.bin
cuxsum apply img2.bin --method 0 "${region[@]}" --store 0x7FE0
check "the loaded plug-in disagrees with the built-in one" [ "$expected" = "$(byte_at img2.bin 0x7FE0)" ]
cuxsum info --plugin "$partial"
expect_rc 4 "partial plug-in" && expect_text err "ORVXCalculateChecksum" "partial plug-in"
cuxsum info --plugin absent-plugin.so
expect_rc 4 "absent plug-in" && expect_text err "absent-plugin.so" "absent plug-in"
# The loader's text names the file itself, with no insert such as %1 left unfilled.
echo "not a library" >text-plugin.dll
cuxsum info --plugin text-plugin.dll
expect_rc 4 "text as a plug-in" && expect_text err "text-plugin.dll" "text as a plug-in" &&
  check "text as a plug-in: an insert is left in the message" ! grep -q '%[0-9]' err

finish
