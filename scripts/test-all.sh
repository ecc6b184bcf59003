#!/usr/bin/env bash
# test-all.sh: installs what is missing, builds every preset from scratch and runs every suite.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

step() { printf '\n=== %s\n' "$*"; }

step "layout (clang-format)"
git ls-files -co --exclude-standard -- '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# web after native: its browser tests compare the page with the native tool.
for preset in native web native32 win32 asan asan32 fuzz; do
  step "preset $preset"
  cmake --preset "$preset" --fresh >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

step "every suite passed"
