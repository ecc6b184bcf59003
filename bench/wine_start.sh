#!/usr/bin/env bash
# wine_start.sh: times the Windows tool's start-up under Wine against a trivial MinGW program (one
# that only returns), both run by the build's own Wine prefix and server, with hyperfine. Run by
# hand, never by the test command.
#
#   bench/wine_start.sh [BUILD]        # BUILD defaults to build/win32
#
# The report goes once to NUL (/dev/null), as a script that wants only the exit code sends it,
# and once to a file.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build/win32}")
run="$build/wine-run.sh"
[ -x "$run" ] && [ -f "$build/bin/cuxsum.exe" ] || {
  echo "wine_start.sh: no Windows build at $build" >&2
  exit 2
}
command -v hyperfine >/dev/null || { echo "wine_start.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cuxsum-wine-bench.XXXXXX")
"$run" --start
trap '"$run" --stop; rm -rf "$work"' EXIT
cd "$work"

printf 'int main(void) { return 0; }\n' > trivial.c
i686-w64-mingw32-gcc -O2 trivial.c -o trivial.exe
cp "$build/bin/cuxsum.exe" .
"$here/../scripts/make-sample.sh" sample.bin
"$run" ./cuxsum.exe apply --quiet sample.bin

echo "== one 16 KiB image under Wine: verify against a trivial MinGW program"
hyperfine --style basic -N --warmup 5 --runs 100 \
  "$run ./cuxsum.exe verify sample.bin" "$run ./trivial.exe"
echo
echo "== the same, the report to a file"
hyperfine --style basic --warmup 5 --runs 100 \
  "$run ./cuxsum.exe verify sample.bin > out.txt" "$run ./trivial.exe > out.txt"
