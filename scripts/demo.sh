#!/usr/bin/env bash
# demo.sh: installs what is missing, builds the tool, and shows it on the built-in sample: inspect
# a 16 KiB image, fix its checksum as inspect says (into sample-fixed.bin, with the layout its
# size picks), inspect that, make a 32 KiB chip from it and inspect that; then a chip with the
# dump written into the wrong half, and the fix inspect gives for it; then where the tool is and
# how to put it on the PATH.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh demo
# The native build without its tests, in a folder of its own: the tool is all the demo needs.
cmake --preset native -B build/demo -DCUXSUM_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo --target cuxsum_cli >/dev/null

cd build/demo
rm -f sample.bin sample-fixed.bin chip.bin lower.bin lower-fixed.bin
../../scripts/make-sample.sh sample.bin
# The dump written at a 27C256's start, the upper half left erased.
{ cat sample.bin; head -c 16384 /dev/zero | tr '\0' '\377'; } >lower.bin
echo "sample image: build/demo/sample.bin (16 KiB, made up by scripts/make-sample.sh)"

# show COMMAND...: prints the command as typed, then runs it; inspect's exit 1 is part of the show.
show() {
  echo
  echo "\$ cuxsum $*"
  bin/cuxsum "$@" || echo "(exit $?)"
}
show inspect sample.bin
show apply sample.bin --output sample-fixed.bin
show inspect sample-fixed.bin
show stack sample-fixed.bin --output chip.bin
show inspect chip.bin
show inspect lower.bin
show stack lower.bin --half lower --output lower-fixed.bin

# Where the tool is, and how to type `cuxsum` as the commands above do.
echo
echo "The tool is build/demo/bin/cuxsum. To type cuxsum as above, install it onto the PATH:"
echo "  cmake --build build/demo && cmake --install build/demo --strip          # as root: /usr/local/bin"
echo "  cmake --build build/demo && cmake --install build/demo --prefix ~/.local --strip   # ~/.local/bin"
echo "or, for this shell alone: export PATH=\"$PWD/bin:\$PATH\""
