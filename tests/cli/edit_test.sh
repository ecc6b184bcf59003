#!/usr/bin/env bash
# edit_test.sh: cuxsum edit driven as a user drives it (natively or under Wine): in place and to
# --output, diff against the input showing exactly the edit and the fixer, refusals that leave
# the file byte for byte as it was, a chip's halves kept one bin stack, and the maps' CSV round
# trip through inspect --maps --csv.
# Usage: edit_test.sh TOOL SAMPLE-SCRIPT [EMULATOR]
set -uo pipefail
tool=$1 make_sample=$2 emulator=${3:-}

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_harness.sh"

# changed_bytes A B: how many bytes differ.
changed_bytes() { cmp -l "$1" "$2" | wc -l; }
# unchanged FILE COPY WHAT: FILE still holds COPY's bytes.
unchanged() { check "$3: the file changed" cmp -s "$1" "$2"; }

"$make_sample" rom.bin
cp rom.bin sample.bin

# --- in place: the rev limit as RPM, stored as the nearest period; the checksum fixed
cuxsum edit rom.bin map1.rev_limit=5800
expect_rc 0 "edit in place" &&
  expect_text out "map1.rev_limit=5800: 544 RPM (period 0x35DF) -> 5800 RPM (period 0x050D)" "edit in place" &&
  expect_text out "wrote rom.bin" "edit in place" && expect_text out "rom.bin: OK" "edit in place"
check "the rev limit's bytes" [ "$(byte_at rom.bin 0x0373)$(byte_at rom.bin 0x0374)" = 050d ]
check "edit in place: the limit and the fixer, 3 bytes" [ "$(changed_bytes sample.bin rom.bin)" -eq 3 ]
cuxsum verify rom.bin
expect_rc 0 "verify after edit"

# --- --output: the input stays, and diff shows exactly the edit and the fixer
cp rom.bin before.bin
cuxsum edit rom.bin --output cell.bin 'map2[3,7]=0x94'
expect_rc 0 "edit --output"
unchanged rom.bin before.bin "edit --output leaves IMAGE"
sed -n '/^A: /,/differ:/p' out | sed '1,2d;$d' >edit-lines
cuxsum diff rom.bin cell.bin
expect_rc 1 "diff after edit" &&
  expect_text out "fuel map 2 at 0x0379..0x03F8: 1 of 128 cells changed" "diff after edit" &&
  expect_text out "row 3, 216 RPM (col 7): 0x9F -> 0x94 (-11, -6.9%)" "diff after edit" &&
  expect_text out "rom.bin and cell.bin differ: 1 cell in 1 fuel map, 1 value (2 bytes in all)" "diff after edit"
sed '1,2d;$d' out >diff-lines
check "edit prints the changes as diff prints them" cmp -s edit-lines diff-lines
check "diff's changes: the cell and the fixer" [ "$(grep -c 'fixer at 0x3FEB' diff-lines)" -eq 1 ]

# --- a percent on a block, a copy, and JSON
cuxsum edit rom.bin --output more.bin 'map2[3-5,4-9]+=5%' map2.multiplier=map5.multiplier --json
expect_rc 0 "edit --json"
json_check 'run["files"][0]["edits"][0]["values"] == 18 and run["files"][0]["edits"][1]["table"] == "map2.multiplier"' "edit --json"
json_check 'run["files"][0]["comparison"]["images"]["maps"][0]["map"] == 2' "edit --json comparison"
cp more.bin more-copy.bin
cuxsum edit rom.bin --output more.bin base_idle=650
expect_rc 2 "an existing --output" && unchanged more.bin more-copy.bin "an existing --output"

# --- refusals write nothing
for edit in 'map2[0,0]=256' 'map1.rev_limit=9000' 'base_idle=100' 'start_rev_limit=5000' \
  'map7=3' 'map2=5%'; do
  cp rom.bin kept.bin
  cuxsum edit kept.bin "$edit"
  expect_rc 2 "refused $edit"
  unchanged kept.bin rom.bin "refused $edit"
done
cuxsum edit kept.bin map1.revlimit=5800
expect_text err "'map1.revlimit' names no table; near names: map1.rev_limit" "near names"
cuxsum edit kept.bin 'map2[3,7]=300'
expect_text err "map2[3,7] would be 300, outside its range 0x00..0xFF; nothing written" "out of range"
# A copy from an image of the layout used before R2666 (16 bytes at 0x023F of at most 0x30).
cp sample.bin early.bin
printf '%016d' 0 | dd of=early.bin bs=1 seek=$((0x023F)) conv=notrunc 2>/dev/null
cuxsum edit kept.bin map2=early.bin:map5
expect_rc 2 "copy from another layout" &&
  expect_text err "early.bin has the layout used before R2666" "copy from another layout"
cuxsum edit kept.bin map2=cell.bin:map2
expect_rc 0 "copy from another file" &&
  check "copied from another file" [ "$(byte_at kept.bin $((0x0379 + 55)))" = 94 ]
# A bad read (every bit flipped) is refused, and --force passes that refusal only.
python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); open(sys.argv[2],"wb").write(bytes(255-b for b in d))' rom.bin inverted.bin
cp inverted.bin inverted-copy.bin
cuxsum edit inverted.bin base_idle=650
expect_rc 2 "edit of a bad read" && expect_text err "--force edits it all the same" "edit of a bad read"
unchanged inverted.bin inverted-copy.bin "edit of a bad read"
cuxsum edit inverted.bin base_idle=650 --force
check "a forced edit of a bad read writes it" [ "$rc" -ne 2 ]
cp inverted-copy.bin inverted-kept.bin
cuxsum edit inverted-copy.bin 'map2[0,0]=256' --force
expect_rc 2 "--force passes no range" && unchanged inverted-copy.bin inverted-kept.bin "--force passes no range"
# A file no layout fits is refused without pointing to options edit does not take.
head -c 20000 /dev/zero >odd.bin
cp odd.bin odd-copy.bin
cuxsum edit odd.bin base_idle=650
expect_rc 2 "edit of a size no layout fits" &&
  expect_text err "the file is 20000 bytes, which no layout fits" "edit of a size no layout fits" &&
  check "edit points to options it does not take: $(cat err)" ! grep -qE -- "--layout|--method" err
unchanged odd.bin odd-copy.bin "edit of a size no layout fits"
# A file that looks like text is refused as no image, and --force takes its bytes, as apply's does.
head -c 16384 /dev/zero | tr '\0' 'A' >text.bin
cuxsum edit text.bin base_idle=650
expect_rc 2 "edit of a text file" &&
  expect_text err "apply, stack, extract and edit take its bytes as an image with --force" "edit of a text file"
cuxsum edit text.bin base_idle=650 --force
check "edit --force refused a text file: $(cat err)" [ "$rc" -ne 2 ] &&
  expect_text err "it looks like text; --force takes its bytes as an image" "edit --force of a text file"

# --- a chip: both halves stay one bin stack
cuxsum stack sample.bin --output chip.bin
cuxsum edit chip.bin map1.rev_limit=5800 'map2[3,7]=0x94'
expect_rc 0 "edit of a chip" && expect_text out "chip.bin: OK" "edit of a chip"
head -c 16384 chip.bin >lower.bin
tail -c 16384 chip.bin >upper.bin
check "the chip's halves are one bin stack" cmp -s lower.bin upper.bin
check "the chip's upper half holds the edit" [ "$(byte_at upper.bin 0x0373)$(byte_at upper.bin $((0x0379 + 55)))" = 0594 ]

# --- the maps' CSV: what inspect writes, edit reads; a round trip writes nothing
cuxsum inspect cell.bin --maps --csv
expect_rc 0 "inspect --csv" && cp out maps.csv &&
  check "inspect --csv: 6 maps of 9 lines" [ "$(grep -c . maps.csv)" -eq 54 ] &&
  expect_text err "cell.bin: OK" "inspect --csv reports on standard error"
stamp=$(stat -c '%i %Y' cell.bin)
cuxsum edit cell.bin map2=@maps.csv map5=@maps.csv
expect_rc 0 "CSV round trip" && expect_text out "cell.bin already holds the result; nothing written" "CSV round trip"
check "a round trip leaves the file alone" [ "$(stat -c '%i %Y' cell.bin)" = "$stamp" ]
sed -n '/^map2,/,/^$/p' maps.csv | sed '5s/^3,[0-9]*/3,299/' >map2.csv
cp cell.bin cell-copy.bin
cuxsum edit cell.bin map2=@map2.csv
expect_rc 2 "a CSV value out of range" &&
  expect_text err "line 5, row 3, column 0: '299' is not a cell value 0..255" "a CSV value out of range"
unchanged cell.bin cell-copy.bin "a CSV value out of range"
sed -n '/^map2,/,/^$/p' maps.csv | sed '5s/^3,[0-9]*,/3,/' >map2.csv
cuxsum edit cell.bin map2=@map2.csv
expect_rc 2 "a CSV of the wrong shape" && expect_text err "line 5 has 16 fields, not 17" "a CSV of the wrong shape"
sed -n '/^map2,/,/^$/p' maps.csv | sed '5s/^3,[0-9]*,/3,7,/' >map2.csv
cuxsum edit cell.bin map3=@map2.csv
expect_rc 0 "one map's CSV into another map" &&
  check "map 3's row 3, column 0" [ "$(byte_at cell.bin $((0x048B + 48)))" = 07 ]
# Standard input as the CSV, as a pipe gives it: @- reads it as '-' reads an image, and only once.
cuxsum edit cell.bin map4=@- <map2.csv
expect_rc 0 "a map's CSV from standard input" &&
  check "map 4's row 3, column 0 from standard input" [ "$(byte_at cell.bin $((0x059D + 48)))" = 07 ]
cp cell.bin cell-copy.bin
cuxsum edit - map4=@- <map2.csv
expect_rc 2 "standard input as both the image and the CSV" &&
  expect_text err "standard input ('-') can be read once" "standard input as both the image and the CSV"
cuxsum edit - map4=-:map3 <cell.bin
expect_rc 2 "standard input as both the image and the copy's source" &&
  expect_text err "standard input ('-') can be read once" "standard input as both the image and the copy's source"
unchanged cell.bin cell-copy.bin "standard input read twice"
cuxsum inspect cell.bin --csv
expect_rc 2 "--csv without --maps"

finish
