#!/usr/bin/env bash
# factory_tunes_test.sh: the catalogue against the firmware it was made from. Rebuilds the factory
# tunes from a checkout of the public 14CUX firmware disassembly (its firmware/ folder), checks
# that the catalogue in the project is the one they make, that the tool names each of them, a
# tune with one map cell changed by that map, and that no bad read of them (every stuck data
# bit, address-line swap, inversion and stuck line, every erased 256-byte block, an inverted
# read) ends as an image inspect calls OK by following the commands it prints.
# Usage: factory_tunes_test.sh TOOL MAKE-CATALOGUE CATALOGUE FIRMWARE-DIR [EMULATOR]
# Exits 77, which CTest counts as skipped, when FIRMWARE-DIR is "-": none given
# (CUXSUM_FIRMWARE_DIR).
set -uo pipefail
tool=$1 make_catalogue=$2 catalogue=$3 firmware=$4 emulator=${5:-}

if [ "$firmware" = - ]; then
  echo "SKIPPED: no firmware disassembly given (configure with -DCUXSUM_FIRMWARE_DIR=.../firmware): the factory tunes were not rebuilt"
  exit 77
fi
if ! command -v crasm >/dev/null; then
  echo "SKIPPED: crasm is missing (Debian package crasm): the factory tunes were not rebuilt"
  exit 77
fi

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_harness.sh"

python3 "$make_catalogue" "$firmware" --output rebuilt.cpp --images tunes 2>build.log
check "the tunes did not rebuild: $(cat build.log)" [ -d tunes ] &&
  check "the project's catalogue is not the one the firmware makes" cmp -s rebuilt.cpp "$catalogue"

# Each factory tune named, unmodified and right.
for image in tunes/*.bin; do
  name=$(basename "$image" .bin)
  cuxsum inspect "$image"
  expect_rc 0 "$name: inspect" && expect_text out "catalogue: factory $name" "$name: named" &&
    expect_text out ", unmodified" "$name: unmodified"
  cuxsum verify "$image"
  expect_rc 0 "$name: verify" && expect_text out "catalogue: factory $name" "$name: verify names it"
done

# One cell of fuel map 2 changed, the checksum fixed: the tune with that map and its fixer.
cp tunes/R3652.bin edited.bin
python3 -c '
data = bytearray(open("edited.bin", "rb").read())
data[0x0379 + 0x25] ^= 0x04
open("edited.bin", "wb").write(data)'
cuxsum apply edited.bin
cuxsum inspect edited.bin
expect_rc 0 "one cell changed" &&
  check "one cell changed: not the line of the map alone" \
    grep -qx "  catalogue: R3652 (Cold weather upgrade, NAS), changed: fuel map 2, the fixer" out

# The fixer alone changed, of each tune: every region is the tune's, the image is not.
for image in tunes/*.bin; do
  name=$(basename "$image" .bin)
  cp "$image" fixer.bin
  python3 -c '
data = bytearray(open("fixer.bin", "rb").read())
data[0x3FEB] ^= 0x01
open("fixer.bin", "wb").write(data)'
  cuxsum inspect fixer.bin
  check "$name: the fixer alone changed is not named" grep -q "catalogue: $name.*, changed: the fixer\$" out
done

# A byte of the tail changed, of each tune: named while the key block is the tune's, unsaid once
# the key block changed too.
for image in tunes/*.bin; do
  name=$(basename "$image" .bin)
  for case in "0x3FE1 the CRC word" "0x3FF0 the vectors" "0x3FEA the tune number"; do
    at=${case%% *} region=${case#* }
    for key in intact changed; do
      python3 - "$image" "$at" "$key" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[int(sys.argv[2], 16)] ^= 0x01
if sys.argv[3] == "changed":
    data[0x0D40] ^= 0x01
open("tail.bin", "wb").write(data)
PY
      cuxsum inspect tail.bin
      if [ "$key" = intact ]; then
        check "$name: $region changed alone is not named" \
          grep -q "catalogue: $name.*, changed: $region\$" out
      else
        check "$name: $region is named beside a changed key block" \
          grep -q "catalogue: .*$name.*, changed: program code 0x0D00..0x0DFF\$" out
      fi
    done
  done
done

# Every bad read of every tune, inspected in one batch; a read given a fix has it run as printed,
# and what it writes must not be an image inspect calls OK unless it is a factory tune itself.
python3 - "$tool" "$emulator" <<'PY' >reads.out 2>&1
import glob, json, os, subprocess, sys
tool, emulator = sys.argv[1], sys.argv[2]
os.makedirs("reads", exist_ok=True)

def swapped(data, a, b):
    out = bytearray(len(data))
    for x in range(len(data)):
        d = ((x >> a) ^ (x >> b)) & 1
        out[x] = data[x ^ (d << a | d << b)]
    return bytes(out)

names = []
for path in sorted(glob.glob("tunes/*.bin")):
    tune = os.path.basename(path)[:-4]
    data = open(path, "rb").read()
    reads = {}
    for bit in range(8):
        reads["d%d-low" % bit] = bytes(b & ~(1 << bit) for b in data)
        reads["d%d-high" % bit] = bytes(b | (1 << bit) for b in data)
    for a in range(14):
        reads["a%d-inverted" % a] = bytes(data[x ^ (1 << a)] for x in range(0x4000))
        reads["a%d-low" % a] = bytes(data[x & ~(1 << a)] for x in range(0x4000))
        reads["a%d-high" % a] = bytes(data[x | (1 << a)] for x in range(0x4000))
        for b in range(a + 1, 14):
            reads["a%d-a%d" % (a, b)] = swapped(data, a, b)
    for at in range(0, 0x4000, 0x100):
        for byte in (0xFF, 0x00):
            erased = data[:at] + bytes([byte]) * 0x100 + data[at + 0x100:]
            if erased != data:
                reads["block-%04x-%02x" % (at, byte)] = erased
    reads["inverted"] = bytes(b ^ 0xFF for b in data)
    for what, content in reads.items():
        name = "reads/%s-%s.bin" % (tune, what)
        open(name, "wb").write(content)
        names.append(name)

# In batches: a Windows command line holds some 32,000 characters.
entries = []
for first in range(0, len(names), 400):
    command = ([emulator] if emulator else []) + [tool, "inspect", "--json", "--"]
    done = subprocess.run(command + names[first:first + 400], capture_output=True)
    entries += json.loads(done.stdout)["files"]
failures = 0 if len(entries) == len(names) else 1
for entry in entries:
    if entry["verdict"] == "ok":
        failures += 1
        print("FAIL: %s is called OK" % entry["file"])
    for way in entry.get("fix_ways", []):
        failures += 1
        print("FAIL: %s gets a fix: %s" % (entry["file"], way["line"]))
print("%d bad reads of %d tunes, %d called OK or given a fix" % (
    len(names), len(glob.glob("tunes/*.bin")), failures))
sys.exit(1 if failures else 0)
PY
rc=$?
check "a bad read of a factory tune ends as an OK image: $(grep -m 20 FAIL reads.out || tail -5 reads.out)" [ "$rc" -eq 0 ]
tail -1 reads.out

# A chip whose upper half read badly over an intact copy: the printed fix takes the copy, and the
# chip it makes holds the factory tune as it left the factory.
if [ -z "$emulator" ]; then
  mkdir -p bin && ln -sf "$tool" bin/cuxsum
  for image in tunes/*.bin; do
    name=$(basename "$image" .bin)
    for fault in d3-low a12-a13 block-0000-ff; do
      chip="chip-$name-$fault.bin"
      cat "$image" "reads/$name-$fault.bin" >"$chip"
      cuxsum inspect --json "$chip"
      line=$(python3 -c 'import json; print("\n".join(w["line"] for w in json.load(open("out"))["files"][0].get("fix_ways", [])))')
      check "$chip: not one way, the copy's: $line" [ "$line" = "cuxsum stack $chip --half lower --output ${chip%.bin}-fixed.bin" ] || continue
      PATH="$work/bin:$PATH" bash -c "$line" >/dev/null 2>&1
      check "$chip: the fix failed" [ $? -eq 0 ] &&
        check "$chip: the chip made is not $name" cmp -s <(tail -c 16384 "${chip%.bin}-fixed.bin") "$image"
    done
  done
fi

finish
