#!/usr/bin/env bash
# demo.sh: installs what is missing, builds the tool, and applies then verifies the checksum with
# bin stack (method 1) on the built-in sample image.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh demo
# The native build without its tests, in a folder of its own: the tool is all the demo needs.
cmake --preset native -B build/demo -DCUXSUM_BUILD_TESTS=OFF >/dev/null
cmake --build build/demo --target cuxsum_cli >/dev/null

tool=build/demo/bin/cuxsum
sample=build/demo/sample.bin
scripts/make-sample.sh "$sample"
echo "sample image: $sample (32 KiB, made by scripts/make-sample.sh)"
echo
echo "\$ cuxsum apply $sample --method 1 --start 0x4000 --end 0x7FFE --store 0x7FFF"
"$tool" apply "$sample" --method 1 --start 0x4000 --end 0x7FFE --store 0x7FFF
echo
echo "\$ cuxsum verify $sample --method 1 --start 0x4000 --end 0x7FFE --store 0x7FFF"
"$tool" verify "$sample" --method 1 --start 0x4000 --end 0x7FFE --store 0x7FFF
