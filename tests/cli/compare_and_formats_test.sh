#!/usr/bin/env bash
# compare_and_formats_test.sh: diff and extract, Intel HEX and S-records through every command,
# and apply's --tune and --ident, driven as a user drives them (natively or under Wine).
# Usage: compare_and_formats_test.sh TOOL SAMPLE-SCRIPT [EMULATOR]
set -uo pipefail
tool=$1 make_sample=$2 emulator=${3:-}

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_harness.sh"

# poke FILE OFFSET BYTE: one byte changed in place.
poke() { printf "\\x$3" | dd of="$1" bs=1 seek=$(($2)) conv=notrunc 2>/dev/null; }
json() { python3 -c "import json,sys; d=json.load(open('out')); print($1)"; }

"$make_sample" rom.bin
cuxsum apply rom.bin
cp rom.bin tune.bin
poke tune.bin $((0x06AF + 0x21)) 55  # fuel map 5, row 2, column 1
cuxsum apply tune.bin

# --- diff: cmp's exit codes, the cells by map, row and column
cuxsum diff rom.bin tune.bin
expect_rc 1 "diff of two tunes" && expect_text out "fuel map 5 at 0x06AF..0x072E: 1 of 128 cells changed" "diff" &&
  expect_text out "row 2, " "diff" && expect_text out "(col 1): 0x58 -> 0x55 (-3, -3.4%)" "diff" &&
  expect_text out "fixer at 0x3FEB" "diff"
cuxsum diff rom.bin rom.bin
expect_rc 0 "diff of a file with itself" && expect_text out "the same images" "diff same"
cuxsum diff --quiet rom.bin tune.bin
expect_rc 1 "diff --quiet" && check "diff --quiet printed" [ ! -s out ]
cp tune.bin limit.bin
printf '\x05\x78' | dd of=limit.bin bs=1 seek=$((0x06AF + 0x10C)) conv=notrunc 2>/dev/null
cuxsum diff tune.bin limit.bin --json
check "diff --json mixes units in a rev limit's entry: $(cat out)" python3 -c '
import json, sys
values = json.load(open("out"))["files"][0]["comparison"]["images"]["values"]
limit = [v for v in values if v["name"] == "map 5 rev limit"][0]
ok = limit["unit"] == "RPM" and limit["difference"] == limit["new"] - limit["old"] and \
    limit["new_raw"] == 0x0578 and limit["new"] == 5357
sys.exit(0 if ok else 1)'
cuxsum diff rom.bin tune.bin --json
expect_rc 1 "diff --json" &&
  check "diff --json lacks the cell's new value" \
    [ "$(json "d['files'][0]['comparison']['images']['maps'][0]['cells'][0]['new']")" = 85 ] &&
  check "diff --json lacks the cell's map" \
    [ "$(json "d['files'][0]['comparison']['images']['maps'][0]['map']")" = 5 ]
head -c 1000 /dev/zero >short.bin
cuxsum diff rom.bin short.bin
expect_rc 2 "diff with a file that is no image"
cuxsum diff rom.bin absent.bin
expect_rc 4 "diff with a file that is not there" &&
  expect_text out "absent.bin: FAILED (cannot read 'absent.bin'" "diff names the file it could not read" &&
  check "diff blamed the file it read: $(cat out)" ! grep -q "^rom.bin: FAILED" out
cuxsum diff rom.bin absent.bin --json
check "diff's JSON judged the file it read, not the one it could not: $(cat out)" python3 -c '
import json
entry = json.load(open("out"))["files"][0]
raise SystemExit(0 if (entry["file"], entry["judged"]) == ("rom.bin", "absent.bin") else 1)'
# A chip made from the tune holds the same image the controller reads.
cuxsum stack tune.bin --output chip.bin
cuxsum diff chip.bin tune.bin
expect_rc 0 "a chip against the image it holds"

# --- extract: the image the controller reads, or a half, with stack's no-clobber rule
cuxsum extract chip.bin --output out.bin
expect_rc 0 "extract" && check "extract took the wrong bytes" cmp -s out.bin tune.bin
cuxsum extract chip.bin --output out.bin
expect_rc 2 "extract over an existing file" && expect_text err "exists" "extract clobber"
cuxsum extract chip.bin --output lower.bin --half lower
expect_rc 0 "extract --half lower" && check "the lower copy" cmp -s lower.bin tune.bin
cuxsum extract rom.bin --output half.bin --half upper
expect_rc 2 "a half of a 16 KiB image"
cat chip.bin chip.bin >read64.bin
cuxsum extract read64.bin --output from64.bin
expect_rc 0 "extract from a 27C256 read as a 27C512" && check "a 64 KiB read" cmp -s from64.bin tune.bin

# --- programmer files: read by content, written back in their own format
if command -v srec_cat >/dev/null; then
  "$make_sample" raw.bin
  srec_cat raw.bin -binary -o raw.hex -intel -obs=16 2>/dev/null
  cuxsum apply raw.hex
  expect_rc 0 "apply to Intel HEX" && expect_text out "as Intel HEX" "apply hex"
  srec_cat raw.hex -intel -o back.bin -binary 2>/dev/null
  cuxsum verify back.bin
  expect_rc 0 "the HEX file holds the fixed image, as srec_cat reads it"
  check "apply changed the record length" grep -q '^:10' <(head -c 200 raw.hex)
  cuxsum apply raw.hex --output raw-fixed.bin
  check "--output .bin from HEX is the binary image" cmp -s raw-fixed.bin back.bin
  srec_cat raw.bin -binary -o raw.s19 -motorola 2>/dev/null
  cuxsum stack raw.s19 --output chip.s37
  expect_rc 0 "stack from S-records" && check "chip.s37 is not S3 records" grep -q '^S3' chip.s37
  srec_cat chip.s37 -motorola -o chip-back.bin -binary 2>/dev/null
  cuxsum inspect chip-back.bin
  expect_rc 0 "the S37 chip as srec_cat reads it"
  cuxsum inspect raw.s19
  expect_text out "read as Motorola S-records" "inspect S19"
  # A record whose checksum is wrong is named by its line.
  sed '3s/.$/0/' raw.hex | sed '3s/..$/00/' >bad.hex
  cuxsum inspect bad.hex
  expect_rc 2 "a bad record" && expect_text err "line 3" "bad record"
else
  echo "srec_cat is missing: the programmer-file cross-checks are skipped"
fi

# --- text is never an image by accident: programmer files as programmer software saves them
# records FILE BIN BASE KIND ENDING: BIN's bytes as Intel HEX ("hex") or S19 ("s19") records
# at BASE, lines ended by ENDING ("lf", "cr", "crlf").
records() {
  python3 - "$@" <<'PY'
import sys
out, source, base, kind, ending = sys.argv[1], sys.argv[2], int(sys.argv[3], 0), sys.argv[4], sys.argv[5]
data = open(source, "rb").read()
end = {"lf": "\n", "cr": "\r", "crlf": "\r\n"}[ending]
def line(mark, fields, checksum):
    return mark + bytes(fields + [checksum(fields)]).hex().upper() + end
lines = []
for at in range(0, len(data), 32):
    chunk, address = list(data[at:at + 32]), base + at
    if kind == "hex":
        lines.append(line(":", [len(chunk), address >> 8, address & 0xFF, 0] + chunk, lambda f: -sum(f) & 0xFF))
    else:
        lines.append(line("S1", [len(chunk) + 3, address >> 8, address & 0xFF] + chunk, lambda f: ~sum(f) & 0xFF))
lines.append(":00000001FF" + end if kind == "hex" else "S9030000FC" + end)
open(out, "w", newline="").write("".join(lines))
PY
}
"$make_sample" unfixed.bin
cp unfixed.bin fixed.bin && cuxsum apply fixed.bin
records good.hex unfixed.bin 0 hex lf
python3 - <<'PY'
good = open("good.hex", newline="").read()
open("cr.hex", "w", newline="").write(good.replace("\n", "\r"))
open("space.hex", "w", newline="").write("".join(" " + l + "\n" for l in good.splitlines()))
open("comment.hex", "w", newline="").write("; read by a programmer\n" + good)
open("utf16.hex", "wb").write(good.encode("utf-16"))
PY
for variant in cr space comment utf16; do
  cp $variant.hex $variant.orig
  cuxsum apply $variant.hex --method 0 --start 0 --end 0x3FFF --store 0x3FEB
  expect_rc 0 "apply to $variant.hex" && expect_text out "as Intel HEX" "$variant.hex read as records" &&
    check "$variant.hex no longer holds records" grep -qa ':' $variant.hex
  cuxsum extract $variant.hex --output $variant.bin
  expect_rc 0 "extract from $variant.hex" && check "$variant.hex holds another image than apply makes" cmp -s $variant.bin fixed.bin
done
check "the CR-only file got other line ends" [ "$(tr -cd '\n' <cr.hex | wc -c)" -eq 0 ]
check "the UTF-16 file lost its byte order mark" [ "$(head -c 2 utf16.hex | od -An -tx1 | tr -d ' ')" = fffe ]
# Text that holds no records is no image, at an image's size too; --force takes it as bytes.
python3 -c 'open("notes.txt", "w").write(("tune notes, fuel map 2 richer\n" * 600)[:16384])'
cp notes.txt notes.orig
cuxsum apply notes.txt --method 0 --start 0 --end 0x3FFF --store 0x3FEB
expect_rc 2 "apply to a text of notes" && expect_text err "looks like text" "text refused" &&
  expect_text err "line 1" "text refused" && check "a text of notes was written" cmp -s notes.txt notes.orig
cuxsum apply notes.txt --method 0 --start 0 --end 0x3FFF --store 0x3FEB --force
expect_rc 0 "apply --force to a text" && check "--force left the text as it was" ! cmp -s notes.txt notes.orig
sed -i.b 's/^:2001/xx01/' good.hex
cuxsum apply good.hex --method 0 --start 0 --end 0x3FFF --store 0x3FEB
expect_rc 2 "a line of text among records" && expect_text err "line 9" "the line of text named"

# A HEX file large enough to be mapped is decoded from the map.
head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' '\021' >wide.bin
cuxsum apply wide.bin --method 0 --start 0 --end 0x3FFF --store 0x3FEB --output wide.hex
expect_rc 0 "a wide image written as HEX" &&
  check "wide.hex is too small to be mapped" [ "$(stat -c %s wide.hex)" -gt $((4 * 1024 * 1024)) ]
cuxsum verify wide.hex --method 0 --start 0 --end 0x3FFF --store 0x3FEB
expect_rc 0 "verify of a mapped HEX file" && expect_text out "wide.hex: OK" "mapped HEX verified"

# An image saved at the controller's addresses, 0xC000..0xFFFF, or a chip's upper half's.
for at in 0xC000 0x4000; do
  for kind in hex s19; do
    records high.$kind unfixed.bin $at $kind crlf
    cuxsum apply high.$kind
    expect_rc 0 "apply to $kind at $at" &&
      check "$kind at $at written back elsewhere" grep -q "^$( [ $kind = hex ] && echo :20 || echo S123)${at#0x}" high.$kind
    cuxsum extract high.$kind --output high-$kind-$at.bin
    check "the $kind at $at holds another image" cmp -s high-$kind-$at.bin fixed.bin
    rm -f high.$kind
  done
done
# A chip stacked from it starts at 0, where a chip's addresses do.
records high.s19 unfixed.bin 0xC000 s19 lf
cuxsum stack high.s19 --output high-chip.s19
expect_rc 0 "stack from S-records at 0xC000" &&
  check "the chip from S-records at 0xC000 does not start at 0" grep -q '^S1230000' high-chip.s19
cuxsum inspect high-chip.s19
expect_rc 0 "the chip stacked from S-records at 0xC000"
records low8.hex unfixed.bin 0x8000 hex lf
cuxsum inspect low8.hex
expect_rc 2 "records at 0x8000" && expect_text err "must start at 0, or be a 16 KiB image" "at 0x8000"

# --- a new tune number and ident, fixed in the same run
cp rom.bin renamed.bin
cuxsum apply renamed.bin --tune R3653 --ident 1A17
expect_rc 0 "apply --tune --ident" &&
  check "the tune number's bytes" [ "$(od -An -tx1 -j $((0x3FE9)) -N 2 renamed.bin | tr -d ' \n')" = 3653 ] &&
  check "the ident's bytes" [ "$(od -An -tx1 -j $((0x3FEC)) -N 2 renamed.bin | tr -d ' \n')" = 1a17 ]
cuxsum verify renamed.bin
expect_rc 0 "the renamed tune sums right"
for bad_value in "--tune 3653" "--tune R36A3" "--tune R365" "--ident 1A1" "--ident 1G17"; do
  read -ra words <<<"$bad_value"
  cp rom.bin malformed.bin
  cuxsum apply malformed.bin "${words[@]}"
  expect_rc 2 "apply $bad_value" && check "apply $bad_value changed the file" cmp -s malformed.bin rom.bin
done

# --- inspect --tables: the names with their places in the file (a chip's upper image), units and
# values, as text and as JSON
cp rom.bin tables.bin
printf '\x05\x0d' | dd of=tables.bin bs=1 seek=$((0x0373)) conv=notrunc 2>/dev/null  # map 1: 5800 RPM
cuxsum apply tables.bin
cat tables.bin tables.bin >tables-chip.bin
cuxsum inspect tables-chip.bin --tables
expect_rc 0 "inspect --tables" &&
  while IFS= read -r line; do expect_text out "$line" "inspect --tables"; done <<'EOF2'
tables of the image at 0x4000..0x7FFF:
  map1.rev_limit (rev limit, reloaded on every ignition pulse, H) at 0x4373..0x4374, RPM 1000..8000: 5800 (period 0x050D)
  tune_number (tune number, H) at 0x7FE9..0x7FEA, BCD R0000..R9999: R3652
  road_speed_limit (road-speed limiter threshold, one injector bank cut, M): not found: its pattern is not in the code
EOF2
cuxsum inspect tables-chip.bin --tables --json
expect_rc 0 "inspect --tables --json" &&
  json_check '([(t["offset"], t["size"], t["unit"], t["range"], t["confidence"], t["value"], t["stored"])
    for t in run["files"][0]["tables"][0]["tables"] if t["name"] == "map1.rev_limit"]
    == [(0x4373, 2, "RPM", [1000, 8000], "H", 5800, 0x050D)])' "inspect --tables --json" &&
  json_check 'len([t for t in run["files"][0]["tables"][0]["tables"] if t["name"] == "map5"][0]["value"]) == 8' \
    "inspect --tables --json: a map as its rows"

finish
