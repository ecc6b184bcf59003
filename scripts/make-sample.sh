#!/usr/bin/env bash
# make-sample.sh: writes the 32 KiB sample image, the same bytes every time. Usage: make-sample.sh OUT
# Not a real ROM: a made-up layout with the shape of one. The lower 16 KiB are blank (0xFF), as an
# erased EPROM half before the bin-stack copy; the upper 16 KiB hold pseudo-random "maps" from a
# fixed linear congruential generator, and the last byte, the checksum place, is 0x00.
set -euo pipefail
out=${1:?usage: make-sample.sh OUT}

escapes=""
for ((i = 0; i < 0x4000; i++)); do escapes+='\xff'; done
state=14
for ((i = 0; i < 0x3FFF; i++)); do
  state=$(( (state * 1103515245 + 12345) & 0x7FFFFFFF ))
  printf -v byte '\\x%02x' $(( (state >> 16) & 0xFF ))
  escapes+=$byte
done
escapes+='\x00'
printf '%b' "$escapes" > "$out"
