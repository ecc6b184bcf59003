#!/usr/bin/env bash
# failing_disk_test.sh: the tool on a disk whose flushes fail and on filesystems that keep no
# permissions or owners, the faults injected by an LD_PRELOAD shim: a failed flush is an error
# that keeps the old file where it still can, a missing permission a warning.
# Usage: failing_disk_test.sh TOOL SAMPLE-SCRIPT SHIM
set -uo pipefail
tool=$1 make_sample=$2 shim=$3 emulator=""
source "$(dirname "$0")/tool_harness.sh"

request=(--method 0 --start 0 --end 0x3FFF --store 0x3FEB)
"$make_sample" sample.bin
cp sample.bin expected.bin && cuxsum apply expected.bin
leftovers() { find . -name '*.cuxsum-*' | grep -q .; }
# faulty FAULTS ARGS...: the tool with those calls failing.
faulty() {
  # The sanitizers' runtime wants to come first; the shim only wraps three calls.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
    CUXSUM_FAULTS=$1 LD_PRELOAD=$shim "$tool" "${@:2}" >out 2>err
  rc=$?
}

for named in 0 1; do
  temporary=$([ $named = 1 ] && echo named || echo unnamed)
  export CUXSUM_NAMED_TEMPORARY=$named
  cp sample.bin t.bin && chmod 640 t.bin
  faulty fsync-file apply t.bin "${request[@]}"
  expect_rc 4 "a failed flush of the file, $temporary temporary" &&
    expect_text err "Input/output error" "failed flush of the file" &&
    check "a failed flush of the file replaced it ($temporary)" cmp -s t.bin sample.bin &&
    check "a failed flush said the fixer was replaced" ! grep -q "replaced the fixer" out &&
    check "a failed flush of the file left a temporary ($temporary)" ! leftovers

  faulty fsync-folder apply t.bin "${request[@]}"
  expect_rc 4 "a failed flush of the folder, $temporary temporary" &&
    expect_text err "its folder could not be flushed" "failed flush of the folder" &&
    check "a failed flush of the folder said it wrote ($temporary)" ! grep -q "^wrote" out &&
    check "a failed flush of the folder left a temporary ($temporary)" ! leftovers
  rm -f new.bin
  faulty fsync-folder apply sample.bin "${request[@]}" --output new.bin
  expect_rc 4 "a failed flush of the folder for a new file, $temporary temporary" &&
    expect_text err "its folder could not be flushed" "failed folder flush, new file"

  cp sample.bin t.bin && chmod 640 t.bin
  faulty fchmod apply t.bin "${request[@]}"
  expect_rc 0 "a filesystem without permissions, $temporary temporary" &&
    expect_text err "could not keep its permissions (0640" "permissions warning" &&
    check "a filesystem without permissions got another image ($temporary)" cmp -s t.bin expected.bin
done
unset CUXSUM_NAMED_TEMPORARY

# Owners: only root makes a replacement whose owner differs from its own.
if [ "$(id -u)" -eq 0 ]; then
  cp sample.bin owned.bin && chown 4321:4321 owned.bin
  faulty fchown apply owned.bin "${request[@]}"
  expect_rc 0 "a filesystem without owners" && expect_text err "keeps no owners" "owners warning" &&
    check "a filesystem without owners got another image" cmp -s owned.bin expected.bin
else
  echo "not root: the filesystem without owners is not tried"
fi

finish
