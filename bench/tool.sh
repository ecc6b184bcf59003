#!/usr/bin/env bash
# tool.sh: times the tool as whole processes against what a user would run instead, with
# hyperfine, and prints each run's peak memory. Run by hand, never by the test command: it takes
# a few minutes and about 3 GiB of disk and memory.
#
#   bench/tool.sh [TOOL]        # TOOL defaults to build/native/bin/cuxsum
#
# Every file lives in a temporary folder (under TMPDIR) that is removed at the end. The files
# are read once before the timing, so that each contender reads from the page cache.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "${1:-build/native/bin/cuxsum}")
[ -x "$tool" ] || { echo "tool.sh: no tool at $tool" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "tool.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cuxsum-tool-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

files=10000
big=$((1 << 30))
# The whole of a 1 GiB image as one method-0 region, its checksum in the last byte.
big_request=(--method 0 --start 0 --end $((big - 1)) --store $((big - 1)) --bits 8)

echo "tool: $tool"
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) processors"
echo

# A settled 16 KiB image, then many copies of it.
"$here/../scripts/make-sample.sh" sample.bin
"$tool" apply --quiet sample.bin
mkdir many
for ((i = 0; i < files; i++)); do cp sample.bin "many/$i.bin"; done
# A 1 GiB image of random bytes, and the same settled.
head -c "$big" /dev/urandom > big.bin
"$tool" apply --quiet big.bin "${big_request[@]}" --output settled.bin
cat sample.bin many/* big.bin settled.bin > /dev/null

run() {  # hyperfine with the options every comparison shares
  hyperfine --style basic --warmup 2 "$@"
  echo
}

echo "== one 16 KiB image: verify against sha256sum"
run -N --runs 300 "$tool verify sample.bin" "sha256sum sample.bin"

echo "== $files images of 16 KiB: verify against cat of the same files"
run --runs 10 "$tool verify many/*" "cat many/*"

echo "== a 1 GiB image: verify against cat FILE > /dev/null"
run --runs 5 "$tool verify settled.bin ${big_request[*]}" "cat settled.bin > /dev/null"

# apply replaces its output by a new file flushed to disk; cp and sync of that one file do the
# same work. Each run starts without the output file.
echo "== a 1 GiB image: apply --output against cp and sync"
run --runs 5 --prepare "rm -f out.bin" \
  "$tool apply --quiet big.bin ${big_request[*]} --output out.bin" \
  "cp big.bin out.bin && sync out.bin"

echo "== peak memory"
memory() {  # LABEL COMMAND...
  local label=$1
  shift
  printf '%-40s %s\n' "$label" "$("$here/peak_memory.py" "$@" || true)"
}
memory "verify, one 16 KiB image" "$tool" verify sample.bin
memory "sha256sum, one 16 KiB image" sha256sum sample.bin
memory "verify, $files images" "$tool" verify many/*
memory "verify --json, $files images" "$tool" verify --json many/*
memory "sha256sum, $files images" sha256sum many/*
memory "verify, 1 GiB" "$tool" verify settled.bin "${big_request[@]}"
rm -f out.bin
memory "apply --output, 1 GiB" "$tool" apply --quiet big.bin "${big_request[@]}" --output out.bin
