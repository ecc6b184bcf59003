#!/usr/bin/env bash
# notices_test.sh: every third-party piece that a shipped binary holds has its notice in
# THIRD-PARTY-NOTICES. What a binary holds is read from the build itself: the linker's map of
# each shipped binary names every object file and archive member linked in, and the compiler's
# dependency records of those objects name every header compiled into them (header-only libraries
# leave nothing else behind). Each such file belongs to a Debian package, and the rules below say
# which notice the file needs.
# Usage: notices_test.sh NOTICES BUILD_DIR NINJA ORIGIN:... MAP...
#   ORIGIN: the folders that the build tree's third_party/ copies headers from.
set -euo pipefail
shopt -s extglob
notices=$1 build_dir=$2 ninja=$3 origins=$4
shift 4
maps=("$@")

# package (glob)       file (glob; an archive member as ARCHIVE(MEMBER))          notice
# The first row whose package and file match says what a file needs; "-" is no notice. A file
# that no row matches fails the test until a row is added for it, with its notice.
rules=(
  'libcli11-dev         *                                                         CLI11'
  'nlohmann-json3-dev   *                                                         nlohmann-json'
  'libstdc++*-dev       *                                                         GCC run-time libraries'
  'libgcc*-dev          *                                                         GCC run-time libraries'
  'g++-mingw-w64-*      *                                                         GCC run-time libraries'
  'gcc-mingw-w64-*      *                                                         GCC run-time libraries'
  'mingw-w64-*          */libwinpthread*                                          winpthreads'
  'mingw-w64-*          */libpthread.a(*                                          winpthreads'
  'mingw-w64-*          */include/pthread*.h                                      winpthreads'
  'mingw-w64-*          */include/sched.h                                         winpthreads'
  'mingw-w64-*          */include/semaphore.h                                     winpthreads'
  'mingw-w64-*          *                                                         MinGW-w64 run-time'
  # The C library's headers and the start files that every program gets: their licence lets
  # them be linked into any program without conditions. The C library itself is a shared
  # library that the package depends on; linked statically, it would need its own notice.
  'libc6-dev            *.h                                                       -'
  'libc6-dev            */crt1.o                                                  -'
  'libc6-dev            */Scrt1.o                                                 -'
  'libc6-dev            */crti.o                                                  -'
  'libc6-dev            */crtn.o                                                  -'
  'libc6-dev            */libc_nonshared.a(*                                      -'
  'linux-libc-dev       *.h                                                       -'
)

rule_packages=() rule_files=() rule_notices=()
for rule in "${rules[@]}"; do
  read -r package_glob file_glob notice <<<"$rule"
  rule_packages+=("$package_glob") rule_files+=("$file_glob") rule_notices+=("$notice")
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The notices the file names: the line after each rule of dashes that opens a section.
declare -A named=()
while IFS= read -r heading; do
  named[$heading]=1
done < <(awk '/^-+$/ && getline > 0 && NF { print }' "$notices" | sort -u)

# The objects and archive members that each map names, and the shared libraries, which the
# binary only refers to.
declare -A linked=() # file -> the binary it is in
declare -A objects=() # our objects, relative to the build tree
declare -A archive_objects=()
for map in "${maps[@]}"; do
  [ -s "$map" ] || { fail "no link map $map: link the shipped binaries first"; continue; }
  binary=$(basename "$map" .map)
  while read -r file; do
    case $file in
      *.so | *.so.[0-9]*) ;; # a shared library: the package's dependency, not part of the binary
      /*) linked[$file]=$binary ;;
      *) objects[$file]=$binary ;;
    esac
  done < <(sed -n 's/^LOAD //p' "$map" | grep -E '\.(o|obj|so)$|\.so\.[0-9]')
  # The section "Archive member included ...", until the next heading: ARCHIVE(MEMBER) lines.
  while read -r archive member; do
    case $archive in
      /*) linked["$archive($member)"]=$binary ;;
      *)
        # Our own static library: its member is one of the objects it was made from.
        if [ -z "${archive_objects[$archive]:-}" ]; then
          archive_objects[$archive]=$("$ninja" -C "$build_dir" -t query "$archive" |
            awk '/^  input:/ { inputs = 1; next } /^  outputs:/ { inputs = 0 } inputs { print $1 }')
        fi
        while read -r object; do
          [ "${object##*/}" = "$member" ] && objects[$object]=$binary
        done <<<"${archive_objects[$archive]}"
        ;;
    esac
  done < <(awk '/^Archive member included/ { section = 1; next }
                section && /^[^ \t]/ { if ($1 !~ /\)$/) exit; print $1 }' "$map" |
    sed -E 's/^(.*)\(([^()]*)\)$/\1 \2/')
done
[ ${#objects[@]} -gt 0 ] || fail "the link maps name none of our objects"

# The headers compiled into those objects, outside our own sources.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "$build_dir" && pwd)
IFS=: read -ra origin_dirs <<<"$origins"
while IFS= read -r line; do
  if [ -z "$line" ]; then
    continue
  elif [[ $line != "    "* ]]; then
    # "OBJECT: #deps N, ..." opens the headers of one object.
    binary=${objects[${line%%: *}]:-}
    continue
  fi
  header=${line#    }
  case $header in
    "$build_dir"/third_party/*)
      # A copy the build made of a system header: judged as its original.
      relative=${header#"$build_dir"/third_party/}
      original=""
      for origin in "${origin_dirs[@]}"; do
        [ -e "$origin/$relative" ] && original=$origin/$relative && break
      done
      [ -n "$original" ] || { fail "$header is a copy of no header in $origins"; continue; }
      linked[$original]="$binary (compiled in)"
      ;;
    "$source_dir"/* | "$build_dir"/*) ;;
    *) linked[$header]="$binary (compiled in)" ;;
  esac
done < <("$ninja" -C "$build_dir" -t deps "${!objects[@]}")

# Each outside file's package, found by its path without "..", or else by the path it resolves
# to (a path through a merged /usr, where the package lists /lib and the linker says /usr/lib).
files=("${!linked[@]}")
bare=("${files[@]%%\(*}")
mapfile -t plain < <(realpath -sm "${bare[@]}")
mapfile -t resolved < <(realpath -m "${bare[@]}")
declare -A package_by_path=()
while IFS= read -r line; do
  packages=${line%%: /*} path=/${line#*: /}
  packages=${packages//, / }
  # "libgcc-12-dev:amd64": the package without its architecture.
  package_by_path[$path]=${packages//:+([a-z0-9])/}
done < <(printf '%s\n' "${plain[@]}" "${resolved[@]}" | sort -u | xargs -r dpkg -S 2>/dev/null || true)

declare -A needed=() # notice -> one file that needs it, and where
for i in "${!files[@]}"; do
  file=${files[i]} path=${plain[i]}
  member=""
  [[ $file == *"("* ]] && member="(${file#*\(}"
  packages=${package_by_path[$path]:-${package_by_path[${resolved[i]}]:-}}
  if [ -z "$packages" ]; then
    fail "${linked[$file]} holds $file, which belongs to no Debian package: add a rule and notice"
    continue
  fi
  notice=""
  for r in "${!rule_packages[@]}"; do
    for package in $packages; do
      # shellcheck disable=SC2053 # the rule's fields are globs
      if [[ $package == ${rule_packages[r]} && "$path$member" == ${rule_files[r]} ]]; then
        notice=${rule_notices[r]}
        break 2
      fi
    done
  done
  if [ -z "$notice" ]; then
    fail "${linked[$file]} holds $path$member (package $packages), which no rule of $0 covers"
  elif [ "$notice" != - ]; then
    needed[$notice]="$path$member in ${linked[$file]}"
  fi
done

for notice in "${!needed[@]}"; do
  if [ -n "${named[$notice]:-}" ]; then
    echo "named: $notice (for ${needed[$notice]}, among others)"
  else
    fail "$notices has no section $notice, which ${needed[$notice]} needs"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "every third-party piece of ${#maps[@]} binaries (${#linked[@]} files) has its notice"
