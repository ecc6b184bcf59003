#!/usr/bin/env bash
# make-sample.sh: writes the 16 KiB sample image, the same bytes every time. Usage: make-sample.sh OUT
# Not a real ROM: made-up bytes in the shape of one. Fuel "maps" of pseudo-random bytes from a
# fixed linear congruential generator fill the first 0x3000 bytes, 0xFF pads the rest up to the
# tail, where the tune number R3652 (BCD 0x36 0x52 at 0x3FE9), a fixer of 0x00 at 0x3FEB (wrong:
# the image does not sum to 0x01), the ident 07FF at 0x3FEC..0x3FED and nine vectors into
# 0xC000..0xFFFF (0x3FEE..0x3FFF, the reset vector 0xC000 last) follow.
set -euo pipefail
out=${1:?usage: make-sample.sh OUT}

escapes=""
state=14
for ((i = 0; i < 0x3000; i++)); do
  state=$(( (state * 1103515245 + 12345) & 0x7FFFFFFF ))
  printf -v byte '\\x%02x' $(( (state >> 16) & 0xFF ))
  escapes+=$byte
done
for ((i = 0x3000; i < 0x3FE9; i++)); do escapes+='\xff'; done
escapes+='\x36\x52'  # tune number R3652
escapes+='\x00'      # checksum fixer, not yet right
escapes+='\x07\xff'  # ident, a big-endian word: 07FF
# Vectors, big-endian: eight interrupt handlers, then the reset vector.
escapes+='\xc1\x20\xc1\x40\xc1\x60\xc1\x80\xc1\xa0\xc1\xc0\xc1\xe0\xc2\x00\xc0\x00'
printf '%b' "$escapes" > "$out"
