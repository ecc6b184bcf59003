#!/usr/bin/env bash
# file_safety_test.sh: drives cuxsum apply and stack at the files they must never lose,
# misdeliver or mangle, comparing each file's bytes, inode, mode and owner before and after;
# races are repeated rounds with a bound.
# Usage: file_safety_test.sh TOOL SAMPLE-SCRIPT SCRIBBLING-PLUGIN RESTLESS-PLUGIN SWAPPER [EMULATOR]
#   SWAPPER exchanges two folders (cuxsum_swap_folders), or "-" where there is none; EMULATOR
#   runs a Windows build.
set -uo pipefail
tool=$1 make_sample=$2 scribbler=$3 restless=$4 swapper=$5 emulator=${6:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)
# The sanitizers reserve terabytes of address space, so that a memory limit ends them at once.
sanitized=$([ -n "${ASAN_OPTIONS:-}" ] && echo yes || echo no)
# round_count NATIVE SLOWER: how often a race is run: fewer where each run of the tool is slow (under
# the sanitizers or Wine), which the native build makes up for.
round_count() { [ $sanitized = no ] && [ -z "$emulator" ] && echo "$1" || echo "$2"; }

user="" mounts=() loops=() helpers=()
source "$(dirname "$0")/tool_harness.sh"
at_exit 'for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done'
at_exit 'for mount in "${mounts[@]}"; do umount "$mount" 2>/dev/null; done'
at_exit 'for loop in "${loops[@]}"; do losetup -d "$loop" 2>/dev/null; done'
at_exit '[ -n "$user" ] && userdel "$user" 2>/dev/null'
"$make_sample" sample.bin
is_root=$([ "$(id -u)" -eq 0 ] && echo yes || echo no)
# What must not change about a file that is refused: inode, mode, owner, links and bytes.
snap() { printf '%s %s' "$(stat -c '%i %a %u %g %h' "$1")" "$(cksum <"$1")"; }
leftovers() { find "${1:-.}" -name '*.cuxsum-*' | grep -q .; }

request=(--method 0 --start 0 --end 0x3FFF --store 0x3FEB)
# The sample as a correct apply leaves it, to tell a written file from a mangled one.
cp sample.bin expected.bin
cuxsum apply expected.bin "${request[@]}"
expect_rc 0 "making the expected result" || exit 1

# refused NAME FILE TEXT ARGS...: apply must exit 4 (or $refusal_rc: 2 for a refusal that --force
# passes) saying TEXT and leave FILE exactly as it was.
refused() {
  local name=$1 file=$2 text=$3 before
  shift 3
  before=$(snap "$file")
  cuxsum apply "$@"
  expect_rc "${refusal_rc:-4}" "$name" && expect_text err "$text" "$name" || return
  check "$name: $file changed: $before -> $(snap "$file")" [ "$(snap "$file")" = "$before" ]
  check "$name: a temporary file was left behind" ! leftovers
}

# --- only regular files are read: nothing waits on a pipe, nothing reads a device
if [ $on_wine = no ]; then
  mkfifo pipe.bin
  for command in apply verify; do
    timeout 10 "$tool" $command pipe.bin "${request[@]}" >out 2>err
    rc=$?
    expect_rc 4 "FIFO as IMAGE ($command)" && expect_text err "pipe" "FIFO" &&
      check "FIFO as IMAGE ($command): the pipe was replaced" [ -p pipe.bin ]
  done
  for device in /dev/zero /dev/null; do
    timeout 10 "$tool" apply $device "${request[@]}" >out 2>err
    rc=$?
    expect_rc 4 "$device as IMAGE" && expect_text err "device" "$device" &&
      check "$device as IMAGE: the device was replaced" [ -c $device ]
  done
else
  for device in NUL CON nul.bin; do
    cuxsum apply $device "${request[@]}"
    expect_rc 4 "$device as IMAGE" && expect_text err "device" "$device"
  done
fi

# --- devices as --output are written into, never replaced
cp sample.bin img.bin
if [ $on_wine = no ]; then
  cuxsum apply img.bin "${request[@]}" --output /dev/null
  expect_rc 0 "/dev/null as --output" && check "/dev/null as --output: the device was replaced" [ -c /dev/null ] &&
    check "/dev/null as --output: the image changed" cmp -s img.bin sample.bin
else
  cuxsum apply img.bin "${request[@]}" --output NUL
  expect_rc 0 "NUL as --output" && check "NUL as --output: the image changed" cmp -s img.bin sample.bin
  # The console needs a terminal, which script gives; what it shows there is not looked at.
  if command -v script >/dev/null; then
    script -qec "$emulator $tool apply img.bin ${request[*]} --output CON" /dev/null >/dev/null 2>&1
    rc=$?
    : >out && : >err
    expect_rc 0 "CON as --output" && check "CON as --output: the image changed" cmp -s img.bin sample.bin &&
      check "CON as --output: a file named like the console was made" ! grep -qi '^con' <(ls)
  fi
fi

# --- symbolic links as --output: a dangling one creates its target; a loop is refused
if [ $on_wine = no ]; then
  mkdir sub
  ln -s sub/new.bin dangling.bin
  cuxsum apply sample.bin "${request[@]}" --output dangling.bin
  expect_rc 0 "dangling link as --output" && check "dangling link: the link was replaced" [ -L dangling.bin ] &&
    check "dangling link: its target not written" cmp -s sub/new.bin expected.bin
  ln -s loop-b.bin loop-a.bin && ln -s loop-a.bin loop-b.bin
  cuxsum apply sample.bin "${request[@]}" --output loop-a.bin
  expect_rc 4 "link loop as --output" && expect_text err "loop" "link loop" &&
    check "link loop: loop-a.bin was replaced" [ -L loop-a.bin ] &&
    check "link loop: loop-b.bin was replaced" [ -L loop-b.bin ]
  # A link to the image: the file it names is replaced and the link stays.
  cp sample.bin linked.bin && ln -s linked.bin link-to.bin
  cuxsum apply link-to.bin "${request[@]}"
  expect_rc 0 "link as IMAGE" && check "link as IMAGE: the link was replaced" [ -L link-to.bin ] &&
    check "link as IMAGE: its target not written" cmp -s linked.bin expected.bin
fi

# --- hard links: the named file gets the new content, the others keep the old, and apply says so
cp sample.bin img.bin && rm -f twin.bin && ln img.bin twin.bin
cuxsum apply img.bin "${request[@]}"
expect_rc 0 "hard link" && expect_text err "had 2 hard links" "hard link" &&
  check "hard link: the named file did not get the new bytes" cmp -s img.bin expected.bin &&
  check "hard link: the other link lost the old bytes" cmp -s twin.bin sample.bin
rm -f twin.bin
# Another link of IMAGE as --output is another name: it is written, and IMAGE keeps its bytes.
cp sample.bin img.bin && ln img.bin twin.bin
cuxsum apply img.bin "${request[@]}" --output twin.bin
expect_rc 2 "hard link of IMAGE as --output" && expect_text err "exists; --force replaces it" "hard-linked --output"
cuxsum apply img.bin "${request[@]}" --output twin.bin --force
expect_rc 0 "hard link of IMAGE as --output, forced" && expect_text out "wrote twin.bin" "hard-linked --output" &&
  expect_text err "had 2 hard links" "hard-linked --output" &&
  check "hard-linked --output: IMAGE got the wrong bytes" cmp -s img.bin sample.bin &&
  check "hard-linked --output: the link got the wrong bytes" cmp -s twin.bin expected.bin
rm -f twin.bin

# --- write protection holds
if [ $on_wine = yes ]; then
  cp sample.bin ro.bin && chmod a-w ro.bin  # Wine shows this as the read-only flag
  refused "read-only file" ro.bin "read-only" ro.bin "${request[@]}"
  cp sample.bin out-ro.bin && chmod a-w out-ro.bin
  refused "read-only --output" out-ro.bin "read-only" img.bin "${request[@]}" --output out-ro.bin --force
fi

# As root, a throwaway user plays the other user: the one whose files root must keep theirs, and
# the one who plants links, swaps folders and holds locks.
other=()
if [ $on_wine = no ] && [ $is_root = yes ]; then
  user=cuxsum-test-$$-$RANDOM
  if useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null; then
    other=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups)
  else
    user=""
    bad "could not make a user to run the other user's cases as"
  fi
fi

if [ $on_wine = no ]; then
  as=("${other[@]}")
  if [ $is_root = no ] || [ ${#as[@]} -gt 0 ]; then
    me=$([ -n "$user" ] && echo "$user" || id -un)
    mkdir -m 0777 mine
    [ -n "$user" ] && chown "$user:" mine
    # NAME | owner:group | mode | what the refusal says | exit (2: --force passes it)
    while IFS='|' read -r name owner mode text code; do
      f=mine/$(echo "$name" | tr ' ' -).bin
      cp sample.bin "$f" && chmod "$mode" "$f"
      [ -n "$user" ] && chown "${owner//USER/$user}" "$f"
      refusal_rc=$code refused "$name" "$f" "$text" "$f" "${request[@]}"
    done <<EOF
write-protected file|USER:USER|0444|write-protected|2
someone else's read-only file|root:root|0644|may not write|4
someone else's file|root:root|0666|owner|4
a group the user is not in|USER:root|0664|owner|4
EOF
    cp sample.bin mine/target.bin && chmod 0644 mine/target.bin && [ -n "$user" ] && chown root: mine/target.bin
    refused "someone else's --output" mine/target.bin "may not write" sample.bin "${request[@]}" --output mine/target.bin --force
    if [ -n "$user" ]; then
      # Root keeps a user's file the user's.
      cp sample.bin mine/kept.bin && chown "$user:" mine/kept.bin && chmod 0604 mine/kept.bin
      as=()
      cuxsum apply mine/kept.bin "${request[@]}"
      expect_rc 0 "owner kept" &&
        check "owner kept: $(stat -c '%U %a' mine/kept.bin)" [ "$(stat -c '%U %a' mine/kept.bin)" = "$me 604" ] &&
        check "owner kept: the file was not written" cmp -s mine/kept.bin expected.bin
    fi
  fi
  as=()
fi

# --- root too leaves a file without write permission alone, unless --force
if [ $on_wine = no ] && [ $is_root = yes ]; then
  cp sample.bin root-ro.bin && chmod 0444 root-ro.bin
  refusal_rc=2 refused "write-protected file, as root" root-ro.bin "write-protected" root-ro.bin "${request[@]}"
  cuxsum apply root-ro.bin "${request[@]}" --force
  expect_rc 0 "write-protected file, forced" &&
    check "forced write-protected file: $(stat -c %a root-ro.bin)" [ "$(stat -c %a root-ro.bin)" = 444 ] &&
    check "forced write-protected file: not written" cmp -s root-ro.bin expected.bin
fi

# --- a block device as --output needs --force: its first bytes would be overwritten
if [ $on_wine = no ] && [ $is_root = yes ]; then
  truncate -s 1M disk.img
  if loop=$(losetup -f --show disk.img 2>/dev/null); then
    loops+=("$loop")
    cuxsum apply sample.bin "${request[@]}" --output "$loop"
    expect_rc 2 "block device as --output" && expect_text err "block device" "block device" &&
      check "a block device was written without --force" cmp -s disk.img <(head -c 1M /dev/zero)
    cuxsum apply sample.bin "${request[@]}" --output "$loop" --force
    expect_rc 0 "block device as --output, forced" && check "forced block device: replaced" [ -b "$loop" ] &&
      check "forced block device: not written into" cmp -s <(head -c 16384 disk.img) expected.bin
  else
    echo "note: no loop device could be attached; the block-device case did not run"
  fi
fi

# --- links another user made in a shared sticky folder are never followed, as the kernel's
# protected-symlinks rule would refuse them; root's own links there, and other folders', are
if [ ${#other[@]} -gt 0 ]; then
  mkdir -m 1777 shared && mkdir -m 0700 vault && cp sample.bin vault/img.bin && cp sample.bin vault/own.bin
  "${other[@]}" ln -s "$work/vault/planted.bin" shared/chip.bin
  "${other[@]}" ln -s "$work/vault/img.bin" shared/img.bin
  "${other[@]}" ln -s "$work/vault" shared/folder
  vault_before=$(snap vault/img.bin)
  # NAME | ARGS
  while IFS='|' read -r name args; do
    read -ra words <<<"$args"
    cuxsum "${words[@]}"
    expect_rc 4 "$name" && expect_text err "symbolic link" "$name" &&
      check "$name: the planted link was followed to a new file" [ ! -e vault/planted.bin ] &&
      check "$name: the planted link was followed to root's file" [ "$(snap vault/img.bin)" = "$vault_before" ] &&
      check "$name: a temporary file was left in root's folder" ! leftovers vault
  done <<EOF
stack through a planted dangling link|stack sample.bin --output shared/chip.bin --force
apply through a planted link|apply shared/img.bin ${request[*]}
apply through a planted folder link|apply shared/folder/img.bin ${request[*]}
--output through a planted link|apply sample.bin ${request[*]} --output shared/img.bin --force
EOF
  ln -s "$work/vault/own.bin" shared/own.bin
  cuxsum apply shared/own.bin "${request[@]}"
  expect_rc 0 "root's own link in a sticky folder" &&
    check "root's own link in a sticky folder: its target not written" cmp -s vault/own.bin expected.bin
  cp sample.bin mine/linked.bin && "${other[@]}" ln -s linked.bin mine/user-link.bin
  cuxsum apply mine/user-link.bin "${request[@]}"
  expect_rc 0 "another user's link in a folder that is not sticky" &&
    check "another user's link in a folder that is not sticky: its target not written" cmp -s mine/linked.bin expected.bin
fi

# --- a lock that another user holds is reported after a short wait, naming who holds it
if [ ${#other[@]} -gt 0 ] && command -v flock >/dev/null; then
  cp sample.bin mine/locked.bin && chmod 0644 mine/locked.bin
  # One process that holds the lock, so that killing it ends the lock.
  "${other[@]}" bash -c 'exec 9<"$1" && flock 9 && exec sleep 20' _ mine/locked.bin >/dev/null 2>&1 &
  holder=$!
  helpers+=("$holder")
  for _ in $(seq 500); do flock -n mine/locked.bin true || break; sleep 0.01; done
  refused "a lock another user holds" mine/locked.bin "another user's program holds a lock" mine/locked.bin "${request[@]}"
  expect_text err "$user" "lock holder named" &&
    check "the lock's refusal came only after its holder ended" kill -0 "$holder" 2>/dev/null
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
fi

# --- extended attributes and ACLs come along; a folder's default ACL does not creep in
if [ $on_wine = no ]; then
  cp sample.bin attrs.bin
  if command -v setfattr >/dev/null && setfattr -n user.cuxsum -v kept attrs.bin 2>/dev/null; then
    setfacl -m u:12345:r attrs.bin
    acl_before=$(getfacl -cp attrs.bin)
    cuxsum apply attrs.bin "${request[@]}"
    expect_rc 0 "extended attributes" &&
      check "extended attributes: $(getfattr -d attrs.bin)" [ "$(getfattr --only-values -n user.cuxsum attrs.bin)" = kept ] &&
      check "extended attributes: the ACL became $(getfacl -cp attrs.bin)" [ "$(getfacl -cp attrs.bin)" = "$acl_before" ] &&
      check "extended attributes: the file was not written" cmp -s attrs.bin expected.bin
    mkdir inherit && setfacl -d -m u:12345:rw inherit && cp sample.bin inherit/img.bin
    setfacl -b inherit/img.bin && chmod 0640 inherit/img.bin
    cuxsum apply inherit/img.bin "${request[@]}"
    expect_rc 0 "default ACL" &&
      check "a folder's default ACL came onto the replacement: $(getfacl -cp inherit/img.bin)" \
        [ -z "$(getfacl -cps --skip-base inherit/img.bin 2>/dev/null)" ] &&
      check "a folder's default ACL changed the mode to $(stat -c %a inherit/img.bin)" \
        [ "$(stat -c %a inherit/img.bin)" = 640 ]
  else
    echo "note: this filesystem keeps no user extended attributes; those cases did not run"
  fi
fi

# --- a plug-in's success is not taken at its word: damage outside its places, or a result that
# never settles, is refused (exit 3) and nothing is written
cp sample.bin rogue.bin
# The scribbler zeroes every byte before the store place: the first it changes is the first
# byte that is not zero already.
first=$(cmp sample.bin <(head -c 16384 /dev/zero) | sed -n 's/.* byte \([0-9]*\),.*/\1/p')
first=$(printf '0x%04X' $((first - 1)))
rogue_before=$(snap rogue.bin)
# NAME | EXPECTED TEXT | ARGS
while IFS='|' read -r name text args; do
  read -ra words <<<"$args"
  cuxsum "${words[@]}"
  expect_rc 3 "$name" && expect_text err "$text" "$name" &&
    check "$name: the plug-in's result was written into the image" [ "$(snap rogue.bin)" = "$rogue_before" ] &&
    check "$name: the plug-in's result was written as a chip" [ ! -e rogue-chip.bin ] &&
    check "$name: a temporary file was left behind" ! leftovers
done <<EOF
apply with a scribbling plug-in|changed $first|apply rogue.bin --plugin $scribbler
--single-call with a scribbling plug-in|changed $first|apply rogue.bin --single-call --plugin $scribbler
verify with a scribbling plug-in|changed $first|verify rogue.bin --plugin $scribbler
stack with a scribbling plug-in|changed 0x4000|stack rogue.bin --output rogue-chip.bin --plugin $scribbler
apply with a plug-in that never settles|did not settle|apply rogue.bin --plugin $restless
stack with a plug-in that never settles|did not settle|stack rogue.bin --output rogue-chip.bin --plugin $restless
EOF
# The text and the JSON agree: no "settled in" line, and "settled": false with an error verdict.
cuxsum apply rogue.bin --plugin "$restless" --json
expect_rc 3 "unsettled run as JSON" &&
  check "unsettled run as JSON: not \"settled\": false" grep -q '"settled": false' out &&
  check "unsettled run as JSON: no error verdict" grep -q '"verdict": "error"' out &&
  check "unsettled run as JSON: an ok verdict" ! grep -q '"verdict": "ok"' out
cuxsum apply rogue.bin --plugin "$restless"
check "an unsettled run was reported as settled" ! grep -q "settled in" out

# --- only a regular file is loaded as a plug-in, and nothing waits on a pipe
mkdir plugin-folder
if [ $on_wine = no ]; then
  mkfifo plugin.fifo
  timeout 10 "$tool" apply rogue.bin --plugin plugin.fifo >out 2>err
  rc=$?
  expect_rc 4 "FIFO as --plugin" && expect_text err "pipe" "FIFO as --plugin"
fi
cuxsum apply rogue.bin --plugin plugin-folder
expect_rc 4 "folder as --plugin" && expect_text err "directory" "folder as --plugin"

# --- a file-size limit (ulimit -f) is an error of that file; the next is still handled
if [ $on_wine = no ]; then
  for named in 0 1; do
    name="file-size limit with the $([ $named = 1 ] && echo named || echo unnamed) temporary"
    truncate -s 1M fsize.bin && cp sample.bin small.bin
    (ulimit -f 512 && CUXSUM_NAMED_TEMPORARY=$named exec "$tool" apply fsize.bin small.bin "${request[@]}") >out 2>err
    rc=$?
    expect_rc 4 "$name" && expect_text err "cannot write 'fsize.bin': File too large" "$name" &&
      check "$name: the limited file came out wrong" cmp -s fsize.bin <(head -c 1M /dev/zero) &&
      check "$name: the next file came out wrong" cmp -s small.bin expected.bin &&
      check "$name: a temporary file was left behind" ! leftovers
  done
  rm -f fsize.bin small.bin
  # What a run says it did to the file is said only once the file holds it.
  cp sample.bin capped.bin
  (ulimit -f 8 && exec "$tool" apply capped.bin "${request[@]}") >out 2>err
  rc=$?
  expect_rc 4 "a write past the limit" &&
    check "'replaced the fixer' said of a write that failed" ! grep -q "replaced the fixer" out &&
    check "'wrote' said of a write that failed" ! grep -q "^wrote" out &&
    check "the file past the limit changed" cmp -s capped.bin sample.bin
  cp sample.bin capped.bin
  "$tool" apply capped.bin "${request[@]}" >out 2>err
  check "no 'replaced the fixer' after a write that succeeded" grep -q "replaced the fixer" out
fi

# --- folders deeper than PATH_MAX: the path is walked name by name, never whole
if [ $on_wine = no ]; then
  long=$(printf 'd%.0s' $(seq 200))
  deep=""
  for _ in $(seq 24); do deep+="$long/"; done  # 24 names of 200 bytes: 4824 bytes, past 4096
  # in_deep COMMAND...: runs it inside the deepest folder, reached one name at a time, since
  # the shell's tools take no path that long.
  in_deep() { (cd deep-top && for _ in $(seq 24); do cd "$long" || exit 1; done && "$@"); }
  mkdir deep-top && (cd deep-top && for _ in $(seq 24); do mkdir "$long" && cd "$long" || exit 1; done)
  in_deep cp "$work/sample.bin" img.bin
  in_deep cp "$work/sample.bin" here.bin
  cuxsum apply "deep-top/${deep}img.bin" "${request[@]}"
  expect_rc 0 "apply in a folder deeper than PATH_MAX" &&
    check "apply in a folder deeper than PATH_MAX: not written" in_deep cmp -s img.bin "$work/expected.bin"
  cuxsum stack sample.bin --output "deep-top/${deep}chip.bin"
  expect_rc 0 "stack into a folder deeper than PATH_MAX" &&
    check "stack into a folder deeper than PATH_MAX: no 32 KiB chip" in_deep test "$(in_deep stat -c %s chip.bin)" = 32768
  in_deep "$tool" apply here.bin "${request[@]}" >out 2>err
  rc=$?
  expect_rc 0 "apply from inside a deep folder" &&
    check "apply from inside a deep folder: not written" in_deep cmp -s here.bin "$work/expected.bin"
  in_deep "$tool" apply img.bin "${request[@]}" --output there.bin >out 2>err
  rc=$?
  expect_rc 0 "--output from inside a deep folder" &&
    check "--output from inside a deep folder: not written" in_deep cmp -s there.bin "$work/expected.bin"
  check "deep folders: a temporary file was left behind" ! leftovers deep-top
  rm -rf deep-top
fi

# --- running out of memory is a file error with its reason, for the read and for the copy
if [ $on_wine = no ] && [ $sanitized = no ]; then
  truncate -s 256M big.bin
  for limit in 128 400; do  # MiB: too little for one copy; enough for one, not for two
    (ulimit -v $((limit * 1024)) && exec "$tool" apply big.bin --method 0 --start 0 --end 0x3FFF --store 0x3FEB) >out 2>err
    rc=$?
    expect_rc 4 "memory limit $limit MiB" && expect_text err "not enough memory to read 'big.bin'" "memory" &&
      check "memory limit $limit MiB: the image's size changed" [ "$(stat -c %s big.bin)" = $((256 << 20)) ] &&
      check "memory limit $limit MiB: a temporary file was left behind" ! leftovers
  done
  # Enough for two copies and not three: apply holds the image twice, as the README says.
  (ulimit -v $((640 * 1024)) && exec "$tool" apply big.bin --method 0 --start 0 --end 0x3FFF --store 0x3FEB) >out 2>err
  rc=$?
  expect_rc 0 "memory for two copies" &&
    check "memory for two copies: the image's size changed" [ "$(stat -c %s big.bin)" = $((256 << 20)) ] &&
    check "memory for two copies: a temporary file was left behind" ! leftovers
  # So do --tune and --ident, whose edits the copy the run started from gives back.
  (ulimit -v $((640 * 1024)) && exec "$tool" apply big.bin --method 0 --start 0 --end 0x3FFF --store 0x3FEB --tune R3653 --ident 1A17) >out 2>err
  rc=$?
  expect_rc 0 "memory for two copies, with --tune and --ident" &&
    check "--tune in two copies: the tune number's bytes" [ "$(od -An -tx1 -j $((0x3FE9)) -N 2 big.bin | tr -d ' \n')" = 3653 ]
  rm -f big.bin
fi

# --- interrupted and killed while writing: nothing left behind, the image old or new
# Method 0 over the first 16 KiB of zeros stores 0x01 at 0x3FEB; nothing else changes.
old_or_new() {  # FILE: whether it is the untouched zeros or exactly that one byte more
  local differences
  differences=$(cmp -l "$1" <(head -c "$(stat -c %s "$1")" /dev/zero) 2>/dev/null)
  [ -z "$differences" ] || [ "$(echo "$differences" | tr -s ' ')" = " 16364 1 0" ]
}
# Waits until the tool has its temporary open (unnamed: a "(deleted)" file of the folder).
wait_for_temporary() {  # PID FOLDER
  for _ in $(seq 1000); do
    ls -l /proc/"$1"/fd 2>/dev/null | grep -q "$2/#.*(deleted)\|$2/\..*cuxsum-" && return 0
    sleep 0.01
  done
  return 1
}
if [ $on_wine = no ]; then
  mkdir -p slow
  big=(--method 0 --start 0 --end 0x3FFF --store 0x3FEB)
  for named in 0 1; do
    for signal in KILL TERM INT HUP; do
      [ $named = 1 ] && [ $signal = KILL ] && continue  # nothing can clean up after SIGKILL
      name="SIG$signal with the $([ $named = 1 ] && echo named || echo unnamed) temporary"
      rm -rf slow && mkdir slow && truncate -s 200M slow/big.bin
      CUXSUM_NAMED_TEMPORARY=$named env --default-signal=INT,TERM,HUP "$tool" apply slow/big.bin "${big[@]}" >out 2>err &
      pid=$!
      wait_for_temporary $pid "$work/slow" || { kill -KILL $pid; wait $pid; bad "$name: no temporary seen"; continue; }
      kill -$signal $pid
      { wait $pid; } 2>/dev/null
      rc=$?
      check "$name: exit $rc, not by the signal" [ $rc -eq $((128 + $(kill -l $signal))) ]
      check "$name: a temporary file was left behind" ! leftovers slow &&
        check "$name: left $(ls -A slow | tr '\n' ' ')" [ "$(ls -A slow)" = big.bin ] &&
        check "$name: a mangled image" old_or_new slow/big.bin
    done
  done

  each_old_or_fixed() {  # FOLDER: every image in it as it was or as apply leaves it
    local image
    for image in "$1"/*.bin; do
      cmp -s "$image" sample.bin || cmp -s "$image" expected.bin || return 1
    done
  }
  # A batch of jobs ended by a signal at any moment: the thread that takes the signal may be
  # another than the one naming or renaming a temporary, which must still leave none behind.
  for round in $(seq "$(round_count 12 4)"); do
    rm -rf slow && mkdir slow
    for i in $(seq 400); do cp sample.bin "slow/$i.bin"; done
    CUXSUM_NAMED_TEMPORARY=1 env --default-signal=TERM "$tool" apply --quiet --jobs 4 slow/*.bin >out 2>err &
    pid=$!
    sleep "0.0$((RANDOM % 9 + 1))"
    kill -TERM $pid
    { wait $pid; } 2>/dev/null
    check "round $round of a batch of jobs ended by SIGTERM: a temporary file was left behind" ! leftovers slow &&
      check "round $round of a batch of jobs ended by SIGTERM: an image mangled" each_old_or_fixed slow
  done

  # Changed or replaced by someone else while apply wrote: refused, and that change stays.
  for change in touch replace; do
    rm -rf slow && mkdir slow && truncate -s 200M slow/big.bin
    "$tool" apply slow/big.bin "${big[@]}" >out 2>err &
    pid=$!
    if wait_for_temporary $pid "$work/slow"; then
      kill -STOP $pid
      if [ $change = touch ]; then touch slow/big.bin; else cp sample.bin slow/other && mv slow/other slow/big.bin; fi
      after=$(snap slow/big.bin)
      kill -CONT $pid
    fi
    wait $pid
    rc=$?
    expect_rc 4 "a file $change-d during apply" && expect_text err "since it was read" "$change during apply" &&
      check "a file $change-d during apply: the change was lost" [ "$(snap slow/big.bin)" = "$after" ] &&
      check "a file $change-d during apply: a temporary file was left behind" ! leftovers slow
  done
  rm -rf slow
fi

# --- two or more applies at once: each waits its turn, and no update is lost
# Requests on separate places, each with its own mark: a lost one shows as a missing mark. (A
# checksum over another's place would not do: once a region sums to 1, every later checksum
# inside it rewrites the byte it finds, so that a lost update looks like a serial order.)
requests=("--method 0 --start 0x4000 --end 0x4FFE --store 0x4FFF"
  "--method 0 --start 0x5000 --end 0x5FFD --store 0x5FFE --bits 16"
  "--method 1 --start 0x6000 --end 0x6FFE --store 0x6FFF")
declare -A allowed  # "SUCCESSFUL REQUESTS" -> the checksums of every serial order of them
orders() {  # DONE... : every order of the remaining requests, each as a line of indexes
  local left=() i
  for i in 0 1 2; do [[ " $* " == *" $i "* ]] || left+=("$i"); done
  echo "$*"
  for i in "${left[@]}"; do orders "$@" "$i"; done
}
# A longer image widens the window between a read and its replace.
cp sample.bin race.bin && truncate -s 4M race.bin
while read -r order; do
  cp race.bin serial.bin
  for i in $order; do cuxsum apply serial.bin ${requests[$i]}; done
  key=k:
  for i in $(printf '%s\n' $order | sort); do key+="$i "; done
  allowed[$key]+=" $(cksum <serial.bin | cut -d' ' -f1)"
done < <(orders)
rounds=$([ $on_wine = yes ] && echo 4 || echo 20)
mkdir race
# The gate is held open here, so that opening it never blocks; each apply waits for its line.
mkfifo gate
exec 7<>gate
race_failure=""
for round in $(seq "$rounds"); do
  cp race.bin race/img.bin
  pids=()
  for i in 0 1 2; do
    # All three wait at the gate, so that they start together.
    { read -r _ <gate; exec "${emulator:-env}" "$tool" apply race/img.bin ${requests[$i]}; } >race-out.$i 2>&1 &
    pids+=($!)
  done
  printf 'go\ngo\ngo\n' >&7
  done_ones=k: statuses=""
  for i in 0 1 2; do
    wait "${pids[$i]}"
    status=$?
    statuses+=" $status"
    [ $status -eq 0 ] && done_ones+="$i "
  done
  sum=$(cksum <race/img.bin | cut -d' ' -f1)
  if [[ "$statuses" == *[1235-9]* ]] || [[ " ${allowed[$done_ones]:-} " != *" $sum "* ]] ||
    [ "$(ls -A race)" != img.bin ]; then
    race_failure="round $round: exits$statuses, the result is no serial order of [${done_ones#k:}]: $(cat race-out.*)"
    break
  fi
done
check "concurrent applies, $race_failure" [ -z "$race_failure" ]

# together COMMAND...: runs the tool with each COMMAND (words split on blanks) at once, all
# released by the gate together; leaves their exits in $statuses and their outputs in race-out.N.
together() {
  local pids=() i=0 command pid
  rm -f race-out.*
  for command in "$@"; do
    { read -r _ <gate; exec "${emulator:-env}" "$tool" $command; } >race-out.$i 2>&1 &
    pids+=($!)
    i=$((i + 1))
  done
  for _ in "$@"; do printf 'go\n' >&7; done
  statuses=""
  for pid in "${pids[@]}"; do
    wait "$pid"
    statuses+=" $?"
  done
}

# --- every pair of writers on one target: each waits for the other, so that the target holds
# what one serial order of the two gives
declare -A writer=(
  [A]="apply pair/T.bin --method 0 --start 0x100 --end 0x1FF --store 0x200"
  [O]="apply source.bin --output pair/T.bin --method 0 --start 0x300 --end 0x3FF --store 0x400 --force"
  [K]="stack sample.bin --output pair/T.bin --force")
declare -A writer_name=([A]="apply in place" [O]="apply --output" [K]="stack")
cp race.bin source.bin && printf '\x5A' | dd of=source.bin bs=1 seek=300 conv=notrunc status=none
mkdir pair
pair_rounds=$(round_count 10 2)
for pair in AO AK OK; do
  x=${pair:0:1} y=${pair:1:1} serial=""
  for order in "$x$y" "$y$x"; do
    cp race.bin pair/T.bin
    cuxsum ${writer[${order:0:1}]} && cuxsum ${writer[${order:1:1}]}
    serial+=" $(cksum <pair/T.bin | cut -d' ' -f1)"
  done
  name="${writer_name[$x]} and ${writer_name[$y]} at once" race_failure=""
  for round in $(seq "$pair_rounds"); do
    cp race.bin pair/T.bin
    together "${writer[$x]}" "${writer[$y]}"
    sum=$(cksum <pair/T.bin | cut -d' ' -f1)
    if [ "$statuses" != " 0 0" ] || [[ "$serial " != *" $sum "* ]] || [ "$(ls -A pair)" != T.bin ]; then
      race_failure="round $round: exits$statuses, the result is no serial order: $(cat race-out.*)"
      break
    fi
  done
  check "$name, $race_failure" [ -z "$race_failure" ]
done

# --- two stacks to one new name: one writes it, the other is refused, never both "wrote"
cuxsum stack sample.bin --output chip-serial.bin
stack_rounds=$(round_count 30 6) race_failure=""
for round in $(seq "$stack_rounds"); do
  rm -f pair/chip.bin pair/T.bin
  together "stack sample.bin --output pair/chip.bin" "stack sample.bin --output pair/chip.bin"
  wrote=$(cat race-out.* | grep -c "wrote pair/chip.bin")
  if [ "$wrote" -ne 1 ] || [[ "$statuses" != *" 0"* ]] || [[ "$statuses" != *" "[24]* ]] ||
    ! cmp -s pair/chip.bin chip-serial.bin || [ "$(ls -A pair)" != chip.bin ]; then
    race_failure="round $round: exits$statuses, $wrote said wrote: $(cat race-out.*)"
    break
  fi
done
check "two stacks to one new name, $race_failure" [ -z "$race_failure" ]

# --- a file that appears at --output while apply works is never replaced, unless --force
if [ $on_wine = no ]; then
  for forced in no yes; do
    rm -rf slow && mkdir slow && truncate -s "$(round_count 200M 64M)" slow/big.bin
    extra=()
    [ $forced = yes ] && extra=(--force)
    "$tool" apply slow/big.bin "${big[@]}" --output slow/new.bin "${extra[@]}" >out 2>err &
    pid=$!
    if wait_for_temporary $pid "$work/slow"; then
      kill -STOP $pid
      echo precious >slow/new.bin
      kill -CONT $pid
    fi
    wait $pid
    rc=$?
    if [ $forced = no ]; then
      expect_rc 2 "a file appearing at --output" && expect_text err "appeared" "appearing --output" &&
        check "a file appearing at --output was replaced" [ "$(cat slow/new.bin)" = precious ] &&
        check "a file appearing at --output: a temporary file was left behind" ! leftovers slow
    else
      expect_rc 0 "a file appearing at a forced --output" &&
        check "a file appearing at a forced --output was not replaced" \
          [ "$(stat -c %s slow/new.bin)" = "$(stat -c %s slow/big.bin)" ] &&
        check "a file appearing at a forced --output: a temporary file was left behind" ! leftovers slow
    fi
  done
  rm -rf slow
fi

# --- a source cut short while its result is written from the map: the write meets the missing
# pages (EFAULT) before anything reads them as zeros; the error is the change all the same
if [ $on_wine = no ]; then
  rm -rf slow && mkdir slow && truncate -s "$(round_count 200M 64M)" slow/big.bin
  "$tool" apply slow/big.bin "${big[@]}" --output slow/out.bin >out 2>err &
  pid=$!
  if wait_for_temporary $pid "$work/slow"; then
    kill -STOP $pid
    truncate -s 1M slow/big.bin
    kill -CONT $pid
  fi
  wait $pid
  rc=$?
  expect_rc 4 "a source cut short while written" &&
    expect_text err "changed while it was read" "a source cut short while written" &&
    check "a source cut short while written: a bare system error" ! grep -q "Bad address" err &&
    check "a source cut short while written: out.bin was written" [ ! -e slow/out.bin ]
  rm -rf slow
fi

# --- a folder swapped on the path while root applies: another user exchanges their folder with
# a link to root's own folder, again and again; root's file and folder stay untouched
if [ ${#other[@]} -gt 0 ] && [ "$swapper" != - ]; then
  mkdir -p -m 0700 vault && cp expected.bin vault/swap.bin  # already right: an apply writes nothing
  vault_before=$(snap vault/swap.bin)
  swap_rounds=$(round_count 100 30)
  for variant in "the user's own folder" "a sticky folder"; do
    rm -rf swap
    if [ "$variant" = "a sticky folder" ]; then mkdir -m 1777 swap; else mkdir swap && chown "$user:" swap; fi
    "${other[@]}" mkdir swap/d && "${other[@]}" ln -s "$work/vault" swap/lnk &&
      "${other[@]}" cp sample.bin swap/d/swap.bin
    # The user's folder itself, wherever the swaps take it.
    exec 8<swap/d
    "${other[@]}" "$swapper" swap/d swap/lnk 60 >/dev/null 2>&1 &
    swapping=$!
    helpers+=("$swapping")
    statuses=""
    for round in $(seq "$swap_rounds"); do
      "${other[@]}" cp sample.bin /proc/self/fd/8/swap.bin
      cuxsum apply swap/d/swap.bin "${request[@]}"
      statuses+=" $rc"
    done
    kill "$swapping" 2>/dev/null
    wait "$swapping" 2>/dev/null
    exec 8<&-
    check "folder swaps in $variant: exits:$(echo "$statuses" | tr ' ' '\n' | sort | uniq -c | tr '\n' ' ')" \
      ! grep -q '[1235-9]' <<<"$statuses"
    check "folder swaps in $variant: root's file became $(snap vault/swap.bin)" \
      [ "$(snap vault/swap.bin)" = "$vault_before" ]
    check "folder swaps in $variant: a temporary file was left in root's folder" ! leftovers vault
    check "folder swaps in $variant: a temporary file was left in the swapped folder" ! leftovers swap
  done
fi

# --- filesystems with coarse times and without unnamed files: a change of the same size made
# while apply writes is still seen, and every write still lands in place without replacing
byte_at() { od -An -tx1 -j "$2" -N 1 "$1" | tr -d ' \n'; }
# same_size_change FOLDER SIZE NAME: apply must refuse, leaving another program's change.
same_size_change() {
  local folder=$1 size=$2 name=$3 pid before after
  truncate -s "$size" "$folder/big.bin"
  "$tool" apply "$folder/big.bin" "${big[@]}" >out 2>err &
  pid=$!
  if wait_for_temporary $pid "$folder"; then
    kill -STOP $pid
    before=$(stat -c '%s %Y %Z' "$folder/big.bin")
    printf '\x07' | dd of="$folder/big.bin" bs=1 seek=1000 conv=notrunc status=none
    after=$(stat -c '%s %Y %Z' "$folder/big.bin")
    [ "$before" = "$after" ] && unseen=$((unseen + 1))
    kill -CONT $pid
  fi
  wait $pid
  rc=$?
  expect_rc 4 "$name" && expect_text err "since it was read" "$name" &&
    check "$name: the change was lost" [ "$(byte_at "$folder/big.bin" 1000)" = 07 ] &&
    check "$name: a temporary file was left behind" ! leftovers "$folder"
  rm -f "$folder/big.bin"
}
# mounted KIND FOLDER SIZE MKFS...: makes a filesystem image and mounts it through a loop device;
# false, with a note, where the machine allows neither.
mounted() {
  local kind=$1 folder=$2 size=$3
  shift 3
  if [ $on_wine = yes ] || [ $is_root = no ] || ! command -v "$1" >/dev/null; then
    echo "note: $kind cases did not run: they need root, loop devices and $1"
    return 1
  fi
  truncate -s "$size" "$folder.img" && "$@" "$folder.img" >/dev/null 2>&1 && mkdir "$folder" &&
    mount -o loop "$folder.img" "$folder" 2>/dev/null && mounts+=("$work/$folder") && return 0
  echo "note: $kind cases did not run: this machine does not let a loop device be mounted"
  return 1
}
if mounted "one-second ext4" coarse 100M mkfs.ext4 -q -F -I 128; then
  unseen=0
  for round in 1 2 3; do same_size_change "$work/coarse" 64M "a same-size change on one-second ext4, round $round"; done
  echo "note: on one-second ext4, $unseen of 3 changes left the size and times as they were"
fi
if mounted FAT fat 160M mkfs.vfat; then
  unseen=0
  for round in 1 2; do same_size_change "$work/fat" 32M "a same-size change on FAT, round $round"; done
  echo "note: on FAT, $unseen of 2 changes left the size and times as they were"
  cp sample.bin fat/img.bin
  cuxsum apply fat/img.bin "${request[@]}"
  expect_rc 0 "apply on FAT" && check "apply on FAT: not written" cmp -s fat/img.bin expected.bin &&
    check "apply on FAT: a temporary file was left behind" ! leftovers fat
  cuxsum apply sample.bin "${request[@]}" --output fat/new.bin
  expect_rc 0 "a new --output on FAT" && check "a new --output on FAT: not written" cmp -s fat/new.bin expected.bin
  cuxsum apply sample.bin "${request[@]}" --output fat/new.bin
  expect_rc 2 "an existing --output on FAT"
  race_failure=""
  for round in $(seq 10); do
    rm -f fat/chip.bin
    together "stack sample.bin --output fat/chip.bin" "stack sample.bin --output fat/chip.bin"
    wrote=$(cat race-out.* | grep -c "wrote fat/chip.bin")
    if [ "$wrote" -ne 1 ] || ! cmp -s fat/chip.bin chip-serial.bin || leftovers fat; then
      race_failure="round $round: exits$statuses: $(cat race-out.*)"
      break
    fi
  done
  check "two stacks to one new name on FAT, $race_failure" [ -z "$race_failure" ]
fi

exec 7>&-

# --- a programmer file cut short while it is decoded from its map: the change is the error
# (exit 4), never a faulty record
if [ $on_wine = no ]; then
  head -c $((24 * 1024 * 1024)) /dev/zero | tr '\0' '\021' >wide.bin
  "$tool" apply wide.bin "${request[@]}" --output wide.hex >/dev/null 2>&1
  # The cut waits until the tool holds the file (open or mapped): cut before that, the file is
  # simply a short HEX file and "not a valid Intel HEX" is the right answer.
  holds_cut() { grep -qs "/cut.hex" "/proc/$1/maps" || ls -l "/proc/$1/fd" 2>/dev/null | grep -q "/cut.hex"; }
  cut_short=0 cut_during=0
  for round in $(seq "$(round_count 6 2)"); do
    cp wide.hex cut.hex
    "$tool" verify cut.hex "${request[@]}" >out 2>err &
    pid=$!
    for _ in $(seq 2000); do holds_cut $pid || ! kill -0 $pid 2>/dev/null && break; sleep 0.001; done
    held=no
    holds_cut $pid && held=yes
    sleep 0.0$round
    truncate -s 1M cut.hex
    wait $pid
    rc=$?
    [ $held = yes ] || continue
    cut_during=$((cut_during + 1))
    check "a HEX file cut short while decoded read as a faulty record (round $round)" \
      ! grep -q "not a valid Intel HEX" err
    if [ $rc -eq 4 ]; then
      cut_short=$((cut_short + 1))
      expect_text err "changed while it was read" "a cut-short HEX file, round $round"
    fi
  done
  check "a HEX file cut while the tool held it, in none of the rounds" [ $cut_during -gt 0 ]
  echo "a HEX file cut short during its decode in $cut_short rounds"
  rm -f wide.bin wide.hex cut.hex
fi

# --- leftovers of killed runs: removed by the next run on that file once proven dead (the
# tool's own name for that file, the file's owner, no lock), and said; nothing else is touched
if [ $on_wine = no ] && command -v flock >/dev/null; then
  mkdir left && cp sample.bin left/t.bin && cp sample.bin left/u.bin
  for name in .t.bin.cuxsum-0123456789ab .t.bin.cuxsum-0123456789aB .t.bin.cuxsum-0123456789a \
    .u.bin.cuxsum-0123456789ab .t.bin.cuxsum-live00000000 .t.bin.cuxsum-aaaaaaaaaaaa; do
    cp sample.bin "left/$name"
  done
  ln -s t.bin left/.t.bin.cuxsum-bbbbbbbbbbbb
  # A run still writing its temporary holds its lock.
  bash -c 'exec 9<"$1" && flock 9 && exec sleep 20' _ left/.t.bin.cuxsum-aaaaaaaaaaaa >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 500); do flock -n left/.t.bin.cuxsum-aaaaaaaaaaaa true || break; sleep 0.01; done
  cuxsum apply left/t.bin "${request[@]}"
  expect_rc 0 "apply beside leftovers" &&
    expect_text err "removed '.t.bin.cuxsum-0123456789ab'" "the leftover's removal said" &&
    check "a dead leftover stayed" [ ! -e left/.t.bin.cuxsum-0123456789ab ] &&
    check "a locked temporary was removed" [ -e left/.t.bin.cuxsum-aaaaaaaaaaaa ] &&
    check "another file's leftover was removed" [ -e left/.u.bin.cuxsum-0123456789ab ] &&
    check "a name off the pattern was removed" [ -e left/.t.bin.cuxsum-0123456789aB ] &&
    check "a short name was removed" [ -e left/.t.bin.cuxsum-0123456789a ] &&
    check "a name with other letters was removed" [ -e left/.t.bin.cuxsum-live00000000 ] &&
    check "a symbolic link was removed" [ -L left/.t.bin.cuxsum-bbbbbbbbbbbb ] &&
    check "apply beside leftovers got another image" cmp -s left/t.bin expected.bin
  if [ $is_root = yes ]; then
    cp sample.bin left/.t.bin.cuxsum-cccccccccccc && chown 4321 left/.t.bin.cuxsum-cccccccccccc
    cp sample.bin left/t.bin
    cuxsum apply left/t.bin "${request[@]}"
    check "another owner's leftover was removed" [ -e left/.t.bin.cuxsum-cccccccccccc ]
  fi
  cuxsum verify left/u.bin "${request[@]}"
  check "verify removed a leftover" [ -e left/.u.bin.cuxsum-0123456789ab ]
fi

finish
