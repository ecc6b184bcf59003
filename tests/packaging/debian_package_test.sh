#!/usr/bin/env bash
# debian_package_test.sh: builds the Debian packages, the tool (cuxsum), the library
# (libcuxsum2) and its development files (libcuxsum-dev), and checks them as Debian and a user
# would: lintian (pedantic) finds no error (and every warning it gives is one the README lists),
# the control fields and the dependencies are those of the binaries inside, the files are where
# they belong, the binaries hardened, the copyright files machine-readable with the licences and
# the versions of what the binaries hold; two builds of the packages are the same bytes, dated by
# the changelog or SOURCE_DATE_EPOCH; then the packages are installed into a throwaway root with
# dpkg, the tool, plug-in, manual page and completion are used from there, and they are removed
# again without a trace. Last, the zsh completion and the library of the packages and of a
# user's install under /usr/local are where this system's zsh and loader look.
# Usage: debian_package_test.sh BUILD_DIR 'PACKAGE_FILE:...' VERSION 'SHIPPED:...' SOURCE_DIR
#        HOMEPAGE
#   PACKAGE_FILE: the tool's package first, then the library's and the development files'.
#   SHIPPED: the file names of the binaries whose notices the notices test checks.
set -euo pipefail
build_dir=$1 version=$3 shipped=$4 source_dir=$5 homepage=$6
IFS=: read -ra package_files <<<"$2"
packages=("${package_files[@]/#/$build_dir/}")
names=("${package_files[@]%%_*}")
tool_package=${names[0]} library_package=${names[1]} devel_package=${names[2]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for program in cpack lintian dpkg-deb dpkg-parsechangelog dpkg-architecture hardening-check man; do
  command -v "$program" >/dev/null ||
    { echo "FAIL: $program is not installed (scripts/install-deps.sh test installs it)" >&2; exit 1; }
done

build_packages() {
  rm -f "${packages[@]}"
  (cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake) >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack could not build the packages" >&2; exit 1; }
  for package in "${packages[@]}"; do
    [ -f "$package" ] || { echo "FAIL: cpack made no $package" >&2; exit 1; }
  done
}
# The times of the packages' files, as "YYYY-MM-DD HH:MM:SS" in UTC, one a line, sorted.
member_times() {
  for package in "${packages[@]}"; do
    dpkg-deb --fsys-tarfile "$package" | TZ=UTC0 tar -tv --full-time | awk '{ print $4, $5 }'
  done | sort -u
}

# Reproducible: every file is dated by SOURCE_DATE_EPOCH when it is set, by the changelog's latest
# entry when not, and a second build, after the files it packs got new times, is the same bytes.
SOURCE_DATE_EPOCH=1700000000 build_packages
times=$(member_times)
[ "$times" = "2023-11-14 22:13:20" ] ||
  fail "with SOURCE_DATE_EPOCH=1700000000 the packages' files are dated: $times"
changelog_date=$(TZ=UTC0 date -d "@$(dpkg-parsechangelog --file "$source_dir/packaging/debian/changelog" \
  --show-field Timestamp)" '+%Y-%m-%d %H:%M:%S')
build_packages
times=$(member_times)
[ "$times" = "$changelog_date" ] ||
  fail "the packages' files are dated $times, not by the changelog's latest entry ($changelog_date)"
mkdir "$work/first"
cp "${packages[@]}" "$work/first/"
sleep 1
find "$build_dir/bin" "$build_dir/packaging" -maxdepth 2 -type f \
  \( -name 'cuxsum' -o -name 'libcuxsum.so*' -o -name '*.gz' -o -name copyright -o -name '_cuxsum' \
  -o -name 'cuxsum.bash' \) -exec touch {} +
build_packages
for package in "${packages[@]}"; do
  cmp -s "$work/first/${package##*/}" "$package" ||
    fail "two builds of ${package##*/} differ: $(cmp "$work/first/${package##*/}" "$package" 2>&1 || true)"
done

# lintian, pedantic: no error; each warning left is named in the README's list, and each listed
# one is still given.
lintian_output=$(lintian --pedantic --fail-on error "${packages[@]}" 2>&1) || fail "lintian finds errors"
echo "$lintian_output"
listed=$(awk '/^### .*[Ll]intian/ { inside = 1; next } /^#/ { inside = 0 }
              inside && /^- `[a-z0-9-]+`/ { split($2, tag, "`"); print tag[2] }' \
  "$source_dir/README.md" | sort -u)
warned=$(sed -n 's/^W: [^ ]*: \([a-z0-9-]*\).*/\1/p' <<<"$lintian_output" | sort -u)
for tag in $(comm -23 <(echo "$warned") <(echo "$listed")); do
  fail "lintian warns $tag, which the README's list of lintian's warnings does not name"
done
for tag in $(comm -13 <(echo "$warned") <(echo "$listed")); do
  fail "the README lists lintian's warning $tag, which lintian no longer gives"
done

# The control fields: the library's packages can be installed for several architectures at
# once, the tool's cannot; each has a summary of its own and an extended description.
field() { dpkg-deb --field "${packages[$1]}" "$2"; }
summaries=""
for i in "${!packages[@]}"; do
  name=${names[i]}
  [ "$(field "$i" Package)" = "$name" ] || fail "${package_files[i]} is named $(field "$i" Package)"
  [ "$(field "$i" Version)" = "$version" ] || fail "$name's version is $(field "$i" Version), not $version"
  [ "$(field "$i" Architecture)" = amd64 ] || fail "$name is for $(field "$i" Architecture), not amd64"
  [ "$(field "$i" Homepage)" = "$homepage" ] ||
    fail "$name's home page is '$(field "$i" Homepage)', not $homepage"
  description=$(field "$i" Description)
  [ "$(wc -l <<<"$description")" -ge 3 ] || fail "$name's description has no extended text: $description"
  summaries+=$(head -1 <<<"$description")$'\n'
  multi_arch=same
  [ "$name" = "$tool_package" ] && multi_arch=no  # as dpkg reads a package without the field
  [ "$(field "$i" Multi-Arch)" = "$multi_arch" ] ||
    fail "$name's Multi-Arch field is '$(field "$i" Multi-Arch)', not '$multi_arch'"
done
[ "$(sort -u <<<"$summaries" | grep -c .)" -eq "${#packages[@]}" ] ||
  fail "two packages have the same summary: $summaries"
[ "$(field 2 Depends)" = "$library_package (= $version)" ] ||
  fail "$devel_package depends on '$(field 2 Depends)', not on $library_package of its version"

# All three unpacked into one tree; each file's package is remembered.
tree=$work/tree
declare -A package_of=()
for i in "${!packages[@]}"; do
  dpkg-deb --extract "${packages[i]}" "$tree"
  while read -r path; do
    package_of[$path]=${names[i]}
  done < <(dpkg-deb --fsys-tarfile "${packages[i]}" | tar -t | sed 's|^\./||' | grep -v '/$' | grep .)
done

# Exactly these files, so that nothing lands elsewhere under the prefix.
# The library in the multiarch folder; the docs over 4 KiB compressed, as Debian asks.
major=${version%%.*}
lib=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=$(sort <<EOF
$tool_package usr/bin/cuxsum
$devel_package usr/include/cuxsum.h
$devel_package $lib/libcuxsum.so -> libcuxsum.so.$major
$library_package $lib/libcuxsum.so.$major -> libcuxsum.so.$version
$library_package $lib/libcuxsum.so.$version
$tool_package usr/share/bash-completion/completions/cuxsum
$tool_package usr/share/doc/cuxsum/README.md.gz
$tool_package usr/share/doc/cuxsum/changelog.gz
$tool_package usr/share/doc/cuxsum/copyright
$library_package usr/share/doc/$library_package/changelog.gz
$library_package usr/share/doc/$library_package/copyright
$devel_package usr/share/doc/$devel_package/changelog.gz
$devel_package usr/share/doc/$devel_package/copyright
$tool_package usr/share/man/man1/cuxsum.1.gz
$tool_package usr/share/zsh/vendor-completions/_cuxsum
EOF
)
files=$(cd "$tree" && find . \( -type f -o -type l \) -printf '%P\n' | while read -r path; do
  if [ -L "$path" ]; then
    echo "${package_of[$path]:-?} $path -> $(readlink "$path")"
  else
    echo "${package_of[$path]:-?} $path"
  fi
done | sort)
for path in $(comm -13 <(echo "$files") <(echo "$expected") | tr ' ' '#'); do
  fail "the packages lack (package, file) ${path//#/ }"
done
for path in $(comm -23 <(echo "$files") <(echo "$expected") | tr ' ' '#'); do
  fail "the packages hold (package, file) ${path//#/ }, which does not belong there"
done

# The binaries are those whose link the notices test reads.
IFS=: read -ra shipped_names <<<"$shipped"
while IFS= read -r path; do
  name=${path##*/}
  [ "$(head -c 4 "$path" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
  printf '%s\n' "${shipped_names[@]}" | grep -qxF "$name" ||
    fail "the package holds the binary $name, which the notices test does not check"
done < <(find "$tree" -type f)

# The library's SONAME, and the dependencies: every library a binary needs comes from a package
# that the package depends on.
soname=$(objdump -p "$tree/$lib/libcuxsum.so.$version" | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = "libcuxsum.so.$major" ] || fail "libcuxsum.so.$version has the SONAME '$soname'"
# The symbols file names exactly the entry points the library exports.
exported=$(nm -D --defined-only "$tree/$lib/libcuxsum.so.$version" | awk '{ print $3 }' | sort)
dpkg-deb --ctrl-tarfile "${packages[1]}" | tar -xOf - ./symbols >"$work/symbols" ||
  fail "$library_package has no symbols file"
listed=$(sed -n 's/^ \([A-Za-z_0-9]*\)@Base .*/\1/p' "$work/symbols" | sort)
[ "$listed" = "$exported" ] ||
  fail "the symbols file lists $(echo $listed), the library exports $(echo $exported)"
for i in 0 1; do
  depends=" $(field "$i" Depends | sed -E 's/ \([^)]*\)//g; s/,/ /g') "
  binary=$tree/usr/bin/cuxsum
  [ "$i" -eq 1 ] && binary=$tree/$lib/libcuxsum.so.$version
  for library in $(ldd "$binary" | grep -oE '/[^ ]+'); do
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(realpath "$library")" 2>/dev/null) ||
      { fail "${binary##*/} needs $library, which no installed package holds"; continue; }
    owner=${owner%%: *}
    [[ $depends == *" ${owner%%:*} "* ]] ||
      fail "${binary##*/} needs $library from ${owner%%:*}, but ${names[i]} depends on:$depends"
  done
done

# The tool is linked to the system's C++ run time, whose security updates then reach it.
ldd "$tree/usr/bin/cuxsum" | grep -q 'libstdc++\.so\.6 ' ||
  fail "usr/bin/cuxsum does not use the system's libstdc++: $(ldd "$tree/usr/bin/cuxsum")"

# Hardened as Debian's flags make binaries, but for branch marking, which Debian 12's start
# files lack; the library calls no C function whose size its compiler knows, so there is nothing
# to fortify.
hardening-check --nocfprotection "$tree/usr/bin/cuxsum" >"$work/hardening.log" 2>&1 &&
  hardening-check --nocfprotection --nofortify "$tree/$lib/libcuxsum.so.$version" \
    >>"$work/hardening.log" 2>&1 || fail "hardening-check finds flags missing: $(cat "$work/hardening.log")"

# The copyright file, in Debian's machine-readable format: a paragraph for cuxsum and for each
# piece the binaries hold, with the version the build compiled in, and none for the pieces that
# only the Windows binaries hold; each licence named has its text, which is the licence file's
# or the notice's.
copyright=$tree/usr/share/doc/cuxsum/copyright
for name in "$library_package" "$devel_package"; do
  cmp -s "$copyright" "$tree/usr/share/doc/$name/copyright" ||
    fail "$name's copyright file is not the same as $tool_package's"
  cmp -s "$tree/usr/share/doc/cuxsum/changelog.gz" "$tree/usr/share/doc/$name/changelog.gz" ||
    fail "$name's changelog is not the same as $tool_package's"
done
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file has no Format line of the machine-readable format: $(head -1 "$copyright")"
cli11_version=$(sed -n 's/^#define CLI11_VERSION "\(.*\)"/\1/p' "$build_dir/third_party/CLI/Version.hpp")
json_version=$(cd "$build_dir/third_party/nlohmann" && { cat json.hpp detail/abi_macros.hpp 2>/dev/null || true; } |
  sed -n 's/^#define NLOHMANN_JSON_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\).*/\2/p' | paste -sd .)
for piece in "CLI11 $cli11_version," "nlohmann-json $json_version," "libstdc++ and libgcc"; do
  grep -qF "$piece" "$copyright" || fail "the copyright file does not name $piece"
done
for piece in winpthreads MinGW; do
  if grep -qi "$piece" "$copyright"; then
    fail "the copyright file names $piece, which the package does not hold"
  fi
done
# A stand-alone licence paragraph's text: its lines without the leading blank, " ." as an empty
# line.
licence_text() {
  awk -v name="License: $1" 'previous == "" && $0 == name { inside = 1; next }
    inside && !/^ / { exit } inside { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
    { previous = $0 }' "$copyright"
}
while IFS= read -r licence; do
  [ -n "$(licence_text "$licence")" ] || fail "the copyright file names $licence but has no text for it"
done < <(sed -n 's/^License: //p' "$copyright" | sort -u)
cmp -s <(licence_text Expat) <(sed '1,/^Copyright/d' "$source_dir/LICENSE" | sed '/./,$!d') ||
  fail "the copyright file's Expat text is not LICENSE's"
cmp -s <(licence_text BSD-3-clause) <(awk '$0 == "CLI11" { s = 1 } s && /^Redistribution/ { p = 1 }
    p && /^-+$/ { exit } p' "$source_dir/THIRD-PARTY-NOTICES" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}') ||
  fail "the copyright file's BSD-3-clause text is not CLI11's notice"
gzip -dc "$tree/usr/share/doc/cuxsum/changelog.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog --file "$work/changelog" --show-field Version)
[ "$logged" = "$version" ] ||
  fail "the changelog's latest entry is for $logged, not $version: add an entry to packaging/debian/changelog"

# Installed into a throwaway root, with a database of its own (which knows none of the
# dependencies, so they are not asked for), and with every path, whatever this machine's dpkg
# leaves out.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg "--root=$root" "--log=$work/dpkg.log" --force-depends)
[ "$(id -u)" -eq 0 ] || dpkg_root+=(--force-not-root)
"${dpkg_root[@]}" --path-include='*' --install "${packages[@]}" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "FAIL: dpkg cannot install the packages" >&2; exit 1; }
for name in "${names[@]}"; do
  "${dpkg_root[@]}" --status "$name" | grep -qx 'Status: install ok installed' ||
    fail "dpkg does not list $name as installed"
  # Every installed file matches the package's md5sums.
  verified=$("${dpkg_root[@]}" --verify "$name" 2>&1) && [ -z "$verified" ] ||
    fail "dpkg --verify finds files of $name that differ from its md5sums: $verified"
done

tool=$root/usr/bin/cuxsum
[ "$("$tool" --version)" = "cuxsum $version" ] || fail "the installed tool says: $("$tool" --version)"
"$source_dir/scripts/make-sample.sh" "$work/sample.bin"
status=0
"$tool" inspect --quiet "$work/sample.bin" >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "the installed tool's inspect of the unfixed sample exits $status, not 1"
"$tool" apply --quiet "$work/sample.bin" && "$tool" verify --quiet "$work/sample.bin" ||
  fail "the installed tool cannot fix the sample"
"$tool" info --plugin "$root/$lib/libcuxsum.so.$major" >/dev/null ||
  fail "the installed tool cannot load the installed plug-in"

page=$(MANPATH=$root/usr/share/man MANWIDTH=80 man cuxsum 2>&1) || fail "man cuxsum fails: $page"
grep -q '^       cuxsum - check and fix' <<<"$page" && grep -q "^cuxsum $version " <<<"$page" ||
  fail "man cuxsum does not show the installed page: $(head -5 <<<"$page")"

# The shells find the installed completion where they look under the prefix.
XDG_DATA_DIRS=$root/usr/share bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion && __load_completion cuxsum &&
    complete -p cuxsum' >/dev/null 2>&1 || fail "bash-completion does not load the installed completion"
zsh -f -c "fpath=($root/usr/share/zsh/vendor-completions \$fpath); autoload -Uz compinit
  compinit -u -D; [[ \${_comps[cuxsum]} == _cuxsum ]]" || fail "zsh does not find the installed completion"

# The package under /usr and a user's install under /usr/local put the zsh function in a folder
# that this system's zsh searches as it comes, and the library in one that the loader searches.
DESTDIR=$work/local cmake --install "$build_dir" --prefix /usr/local >"$work/local.log" 2>&1 ||
  { cat "$work/local.log" >&2; fail "cmake --install under /usr/local fails"; }
zsh_folders=$(zsh -f -c 'print -l $fpath')
loader_folders=$(cat /etc/ld.so.conf.d/*.conf 2>/dev/null | grep '^/' || true)
searched() {  # TOP NAME FOLDERS WHO: the folder of NAME under TOP is one of FOLDERS
  local folder
  folder=$(cd "$1" && find . -name "$2" -printf '%h\n' | sed 's|^\.||')
  grep -qxF -- "$folder" <<<"$3" || fail "$2 goes into ${folder:-nowhere}, where $4 does not look"
}
for top in "$tree" "$work/local"; do
  searched "$top" _cuxsum "$zsh_folders" zsh
  searched "$top" "libcuxsum.so.$major" "$loader_folders" "the loader"
done

"${dpkg_root[@]}" --purge "${names[@]}" >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log" >&2; fail "dpkg cannot remove the packages"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path ./var/lib -not -path ./var)
[ -z "$left" ] || fail "removing the packages leaves: $left"

[ "$failures" -eq 0 ] || exit 1
echo "${package_files[*]}: reproducible, lintian finds no error; install, run, show the page," \
  "complete and go again"
