#!/usr/bin/env bash
# tool.sh: times the tool as whole processes against what a user would run instead, taking
# turns in a shuffled order (interleave.py), and prints each run's peak memory. Run by hand,
# never by the test command: it takes some minutes and 9.5 GiB of disk (a 3 GiB image and its
# result among them).
#
#   bench/tool.sh [TOOL]        # TOOL defaults to build/native/bin/cuxsum
#
# Beside TOOL, which links the C++ run time in, the build has the tool that installs and goes
# into the Debian package, linked to the system's libstdc++ (system-runtime/cuxsum): its start-up
# is timed too.
#
# Every file lives in a temporary folder (under TMPDIR) that is removed at the end. The files
# are read once before the timing, so that each contender reads from the page cache.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tool=$(realpath "${1:-build/native/bin/cuxsum}")
# The bare open, read, close and sum loop built beside the tool, and the installed tool's build.
bare=$(dirname "$tool")/cuxsum_bare_file_loop
[ -x "$bare" ] || { echo "tool.sh: no bare loop at $bare" >&2; exit 2; }
floor=$(dirname "$tool")/cuxsum_whole_image_floor
[ -x "$floor" ] || { echo "tool.sh: no whole-image floor at $floor" >&2; exit 2; }
system_tool=$(dirname "$tool")/system-runtime/cuxsum
[ -x "$system_tool" ] ||
  { echo "tool.sh: no tool linked to the system's C++ run time at $system_tool" >&2; exit 2; }
[ -x "$tool" ] || { echo "tool.sh: no tool at $tool" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cuxsum-tool-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

files=10000
big=$((1 << 30))
# The whole of a 1 GiB image as one method-0 region, its checksum in the last byte.
big_request=(--method 0 --start 0 --end $((big - 1)) --store $((big - 1)) --bits 8)

echo "tool: $tool (and $system_tool)"
echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) processors"
echo

# A settled 16 KiB image, then many copies of it for the timing, and for the memory of long
# batches 1,000 and 50,000 names of one file (hard links: the tool reads each name anew).
"$here/../scripts/make-sample.sh" sample.bin
"$tool" apply --quiet sample.bin
python3 - "$files" <<'MAKE'
import os, shutil, sys
os.makedirs("many")
for i in range(int(sys.argv[1])):
    shutil.copyfile("sample.bin", f"many/{i}.bin")
for count in (1000, 50000):
    os.makedirs(f"links{count}")
    for i in range(count):
        os.link("sample.bin", f"links{count}/{i}.bin")
MAKE
# A 1 GiB image of random bytes, and the same settled.
head -c "$big" /dev/urandom > big.bin
"$tool" apply --quiet big.bin "${big_request[@]}" --output settled.bin
cat sample.bin many/* big.bin settled.bin > /dev/null  # into the page cache
# The new files on disk before any timing: a flush of 2 GiB under way slows whatever runs.
sync
sleep 5

# Two or more commands taking turns in an order shuffled every round (interleave.py), in three
# blocks of rounds: the medians of each block, and over the blocks the median ratio and its
# range. A shared machine drifts from second to second; taking turns spreads that over all.
run() {  # ROUNDS [--prepare CMD] CMD...
  local rounds=$1
  shift
  local options=(--rounds "$rounds" --blocks 3)
  if [ "$1" = --prepare ]; then
    options+=(--prepare "$2")
    shift 2
  fi
  local commands=()
  for command in "$@"; do commands+=(-- "$command"); done
  "$here/interleave.py" "${options[@]}" "${commands[@]}"
  echo
}

# The file's pages dropped from the page cache and read back as from the disk (the kernel then
# holds them in large folios, which a map takes 2 MiB at a time); written in small pieces they
# stay in small folios, which a map takes a page at a time. cat copies either alike.
fromDisk() {  # FILE
  sync "$1"
  python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)' "$1"
  cat "$1" >/dev/null
}

# Runs of a millisecond drift with the machine: the two commands take turns, round after round,
# and the ratio is that of the medians.
# The start-up of both links of the tool: the C++ run time linked in (TOOL) and linked to the
# system's (the installed tool, the Debian package's).
echo "== one 16 KiB image: verify, both links of the tool, against sha256sum, taking turns"
python3 - "$tool" "$system_tool" <<'TURNS'
import os, statistics, subprocess, sys, time
names = ["cuxsum", "cuxsum (system C++ run time)", "sha256sum"]
commands = [[sys.argv[1], "verify", "sample.bin"], [sys.argv[2], "verify", "sample.bin"],
            ["sha256sum", "sample.bin"]]
times = [[] for _ in commands]
null = os.open("/dev/null", os.O_WRONLY)
for round in range(3000):
    order = range(len(commands)) if round % 2 else reversed(range(len(commands)))
    for i in order:
        start = time.perf_counter()
        pid = os.posix_spawnp(commands[i][0], commands[i], os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
        os.waitpid(pid, 0)
        times[i].append(time.perf_counter() - start)
medians = [statistics.median(t) for t in times]
print("3000 rounds: " + ", ".join(f"{n} {m * 1e3:.3f} ms" for n, m in zip(names, medians)))
print(f"ratios of the medians to sha256sum's: {medians[0] / medians[2]:.2f} (run time linked in), "
      f"{medians[1] / medians[2]:.2f} (system's)")
TURNS
echo
echo "== one 16 KiB image: verify, both links of the tool, against sha256sum"
run 300 "$tool verify sample.bin" "$system_tool verify sample.bin" "sha256sum sample.bin"

echo "== $files images of 16 KiB: verify against cat of the same files"
run 10 "$tool verify --jobs 1 many/*" "cat many/*"

echo "== $files images of 16 KiB: verify against the bare open, read, close and sum loop"
run 10 "$tool verify --jobs 1 many/*" "$bare many/*"

for jobs in 2 4 8; do
  echo "== $files images of 16 KiB: verify --jobs $jobs against cat of the same files"
  run 10 "$tool verify --jobs $jobs many/*" "cat many/*"
done
echo "== $files images of 16 KiB: inspect (by default one job per core, up to 8) against cat"
run 10 "$tool inspect many/*" "cat many/*"

# Every size from the smallest image up: the settled sample at 16 KiB, then random bytes as one
# method-0 region over the whole file, its checksum in the last byte, settled in place (written
# 64 KiB at a time, through the page cache), so that verify reads it all and passes; then the
# same file as read from the disk (1 GiB follows below).
for size in 16K 64K 256K 1M 2M 4M 16M 64M 256M; do
  bytes=$(numfmt --from=iec "$size")
  request=()
  if [ "$size" = 16K ]; then
    cp sample.bin sweep.bin
  else
    head -c "$bytes" /dev/urandom >sweep.bin
    request=(--method 0 --start 0 --end $((bytes - 1)) --store $((bytes - 1)) --bits 8)
    "$tool" apply --quiet sweep.bin "${request[@]}"
  fi
  cat sweep.bin >/dev/null
  echo "== the size sweep, $size, as written: verify against cat FILE > /dev/null"
  case $size in
    16M | 64M | 256M)  # and the floors of a look at every byte, whole and a piece at a time
      run 30 "$floor map sweep.bin" "$tool verify sweep.bin ${request[*]}" \
        "$floor pieces sweep.bin" "cat sweep.bin" ;;
    *) run 30 "$tool verify sweep.bin ${request[*]}" "cat sweep.bin" ;;
  esac
  fromDisk sweep.bin
  echo "== the size sweep, $size, as read from the disk: verify against cat FILE > /dev/null"
  run 30 "$tool verify sweep.bin ${request[*]}" "cat sweep.bin"
  echo "== the size sweep, $size: apply --output against cp and sync"
  run 7 --prepare "rm -f out.bin && sync" \
    "$tool apply --quiet --force sweep.bin ${request[*]} --output out.bin" \
    "cp sweep.bin out.bin && sync out.bin"
done
rm -f sweep.bin out.bin

# settled.bin was written by apply --output, straight to the disk: read back by cat above, it
# is as read from the disk. A copy written 64 KiB at a time is the file as written.
dd if=settled.bin of=written.bin bs=64k status=none
echo "== a 1 GiB image, as read from the disk: verify against cat FILE > /dev/null"
run 5 "$tool verify settled.bin ${big_request[*]}" "cat settled.bin"
echo "== a 1 GiB image, as written: verify against cat FILE > /dev/null"
run 5 "$tool verify written.bin ${big_request[*]}" "cat written.bin"
# The floor of any verify that holds the whole image at once, next to cat's way of a piece at a
# time: whole_image_floor.cpp, each way over the same file as written.
echo "== a 1 GiB image, as written: the ways to hold it whole, against a piece at a time"
run 5 "$floor memory-huge written.bin" "$floor map-filled written.bin" "$floor map written.bin" \
  "$tool verify written.bin ${big_request[*]}" "$floor pieces written.bin" "cat written.bin"
rm -f written.bin

# apply replaces its output by a new file flushed to disk; cp and sync of that one file do the
# same work. Each run starts without the output file; the goal is on the median of five.
echo "== a 1 GiB image: apply --output against cp and sync"
run 5 --prepare "rm -f out.bin && sync" \
  "$tool apply --quiet big.bin ${big_request[*]} --output out.bin" \
  "cp big.bin out.bin && sync out.bin"

# Runs of a few milliseconds end before the sampler sees them whole, so one image is left out.
echo "== peak memory"
memory() {  # LABEL COMMAND...
  local label=$1
  shift
  printf '%-40s %s\n' "$label" "$("$here/peak_memory.py" "$@" || true)"
}
for count in 1000 50000; do
  memory "verify, $count images" "$tool" verify links$count/*
  memory "verify --json, $count images" "$tool" verify --json links$count/*
  memory "sha256sum, $count images" sha256sum links$count/*
done
memory "verify, 1 GiB" "$tool" verify settled.bin "${big_request[@]}"
rm -f out.bin
memory "apply --output, 1 GiB" "$tool" apply --quiet big.bin "${big_request[@]}" --output out.bin
rm -f out.bin
# 3 GiB of zeros, a sparse file: what counts is the memory the tool takes for it.
huge=$((3 << 30))
truncate -s "$huge" huge.bin
memory "apply --output, 3 GiB" "$tool" apply --quiet huge.bin --method 0 --start 0 \
  --end $((huge - 1)) --store $((huge - 1)) --bits 8 --output out.bin
rm -f out.bin huge.bin
