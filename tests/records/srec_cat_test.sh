#!/usr/bin/env bash
# srec_cat_test.sh: the image library's Intel HEX and S-record code against srec_cat, an
# independent implementation: each reads what the other writes back to the same bytes, and
# srec_cat's files are written back by the library exactly as they were.
# Usage: srec_cat_test.sh CONVERTER [EMULATOR] (EMULATOR runs a Windows build under Wine).
# Exits 77, which CTest counts as skipped, when srec_cat is missing.
set -uo pipefail
converter=$1 emulator=${2:-}

if ! command -v srec_cat >/dev/null; then
  echo "SKIPPED: srec_cat is missing (Debian package srecord): no cross-check with it ran"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

passed=0 failed=0
bad() { failed=$((failed + 1)); printf 'FAIL: %s\n' "$*"; }
convert() {
  if [ -n "$emulator" ]; then "$emulator" "$converter" "$@"; else "$converter" "$@"; fi
}

# 16 KiB and 32 KiB images, a size that ends inside a record and one past 64 KiB, where address
# records and wider S-records begin.
for size in 16384 32768 1001 65552; do
  convert make "$size" in.bin || { bad "make $size"; continue; }
  # srec_cat writes, the library reads and writes back.
  while IFS='|' read -r name suffix options; do
    case=$(printf '%s, %s bytes' "$name" "$size")
    # Without address records srec_cat refuses to reach past 64 KiB.
    [ "$size" -gt 65536 ] && [[ $options == *address-length=2* ]] && continue
    # shellcheck disable=SC2086 # the options are words
    srec_cat in.bin -binary -o "srec.$suffix" $options || { bad "$case: srec_cat"; continue; }
    convert read "srec.$suffix" back.bin || { bad "$case: the library refused srec_cat's file"; continue; }
    cmp -s back.bin in.bin || { bad "$case: the library read other bytes than srec_cat wrote"; continue; }
    convert rewrite "srec.$suffix" again.txt || { bad "$case: rewrite"; continue; }
    cmp -s again.txt "srec.$suffix" || { bad "$case: written back differently"; diff "srec.$suffix" again.txt | head -5; continue; }
    passed=$((passed + 1))
  done <<'CASES'
Intel HEX|hex|-intel
Intel HEX without address records|hex|-intel -address-length=2
Intel HEX of 16-byte records, CR LF, a start address|hex|-intel -obs=16 -line-termination=crlf -execution-start-address=0x1234
S-records|s19|-motorola
S-records of 24-bit addresses|s28|-motorola -address-length=3
S-records of 32-bit addresses, a start address|s37|-motorola -address-length=4 -execution-start-address=0xC861
S-records of 8-byte records, CR LF|s19|-motorola -obs=8 -line-termination=crlf
CASES
  # The library writes, srec_cat reads.
  for suffix in hex s19 s28 s37; do
    case="the library's $suffix, $size bytes"
    input=-motorola
    [ "$suffix" = hex ] && input=-intel
    convert write "$suffix" in.bin "ours.$suffix" || { bad "$case: write"; continue; }
    srec_cat "ours.$suffix" "$input" -o back.bin -binary || { bad "$case: srec_cat refused it"; continue; }
    cmp -s back.bin in.bin || { bad "$case: srec_cat read other bytes"; continue; }
    passed=$((passed + 1))
  done
done

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
