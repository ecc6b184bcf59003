#!/usr/bin/env bash
# install-deps.sh: installs the Debian packages a job needs, only those that are missing.
# Usage: scripts/install-deps.sh demo|test   (run as root on Debian; others are told what to do)
set -euo pipefail

job=${1:-test}

# What building the plug-in and the tool needs: CLI11 reads the command line, nlohmann-json
# writes --json.
demo_packages=(cmake ninja-build g++ libcli11-dev nlohmann-json3-dev)
# What running every suite needs on top: GoogleTest's sources; git, with which the layout check
# lists the sources; 32-bit builds; the Windows cross build and 32-bit Wine to run it (which needs
# Debian's i386 architecture); clang-format; srecord to cross-check sums; clang with libFuzzer
# and its sanitizers; valgrind, with the 32-bit C library's debug symbols that it needs for -m32
# programs; emscripten (which needs node-acorn) for the browser page, and Chromium with its
# driver and Selenium to test it in a real browser; attr and acl, with which the tool's tests give
# files extended attributes and ACLs; for the Debian package, dpkg-dev (dpkg-shlibdeps finds its
# dependencies, dpkg-parsechangelog reads its changelog) with file, lintian to check it and
# devscripts for hardening-check, which reads its binaries' hardening; zip, with which the Windows
# ZIP is packed reproducibly; man-db to read the manual page; bash-completion and zsh, whose
# completion is tested (zsh also types into an interactive bash for it); dosfstools,
# whose mkfs.vfat makes the FAT filesystem of the file-safety suite; crasm, which assembles the
# factory tunes from a firmware disassembly checkout when one is given.
test_packages=("${demo_packages[@]}" libgtest-dev googletest git gcc-multilib g++-multilib
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 clang-format srecord
  clang libclang-rt-dev valgrind libc6-dbg:i386 emscripten node-acorn chromium chromium-driver
  python3-selenium attr acl dpkg-dev file lintian devscripts zip man-db bash-completion zsh
  dosfstools crasm)

case "$job" in
  demo) wanted=("${demo_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac
# npm installs axe-core for the page's tests. A machine's own Node.js may bring npm with it (and
# then conflict with Debian's npm package): Debian's is installed only where there is no npm.
if [ "$job" = test ] && ! command -v npm >/dev/null; then
  wanted+=(npm)
fi

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; install them as root (apt-get install ${missing[*]})" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
