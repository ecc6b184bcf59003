#!/usr/bin/env bash
# demo.sh: installs what is missing, builds the tool, and shows it on the built-in sample: inspect
# a 16 KiB image, fix its checksum with the layout its size picks, inspect it again, then make a
# 32 KiB chip from it and inspect that.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh demo
# The native build without its tests, in a folder of its own: the tool is all the demo needs.
cmake --preset native -B build/demo -DCUXSUM_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo --target cuxsum_cli >/dev/null

cd build/demo
rm -f sample.bin chip.bin
../../scripts/make-sample.sh sample.bin
echo "sample image: build/demo/sample.bin (16 KiB, made up by scripts/make-sample.sh)"

# show COMMAND...: prints the command as typed, then runs it; inspect's exit 1 is part of the show.
show() {
  echo
  echo "\$ cuxsum $*"
  bin/cuxsum "$@" || echo "(exit $?)"
}
show inspect sample.bin
show apply sample.bin
show inspect sample.bin
show stack sample.bin --output chip.bin
show inspect chip.bin
