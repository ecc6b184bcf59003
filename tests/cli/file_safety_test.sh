#!/usr/bin/env bash
# file_safety_test.sh: drives cuxsum apply at the files it must never lose, misdeliver or
# mangle, comparing each file's bytes, inode, mode and owner before and after.
# Usage: file_safety_test.sh TOOL SAMPLE-SCRIPT [EMULATOR]   (EMULATOR runs a Windows build)
set -uo pipefail
tool=$1 make_sample=$2 emulator=${3:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)
# The sanitizers reserve terabytes of address space, so that a memory limit ends them at once.
sanitized=$([ -n "${ASAN_OPTIONS:-}" ] && echo yes || echo no)

work=$(mktemp -d)
chmod 755 "$work"
user=""
cleanup() {
  [ -n "$user" ] && userdel "$user" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
"$make_sample" sample.bin

passed=0 failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); printf 'FAIL: %s\n' "$*"; printf '  stdout: %s\n  stderr: %s\n' "$(cat out 2>/dev/null)" "$(cat err 2>/dev/null)"; }

# as=(...) runs the tool as another user; empty runs it as this one.
as=()
# cuxsum ARGS...: runs the tool; leaves stdout in ./out, stderr in ./err and the status in $rc.
cuxsum() {
  if [ -n "$emulator" ]; then "${as[@]}" "$emulator" "$tool" "$@" >out 2>err; else "${as[@]}" "$tool" "$@" >out 2>err; fi
  rc=$?
  tr -d '\r' <out >out.n && mv out.n out
  tr -d '\r' <err >err.n && mv err.n err
}
expect_rc() { [ "$rc" -eq "$1" ] || { bad "$2: exit $rc, expected $1"; return 1; }; }
expect_text() { grep -qF -- "$2" "$1" || { bad "$3: $1 lacks '$2'"; return 1; }; }
# What must not change about a file that is refused: inode, mode, owner, links and bytes.
snap() { printf '%s %s' "$(stat -c '%i %a %u %g %h' "$1")" "$(cksum <"$1")"; }
leftovers() { find "${1:-.}" -name '*.cuxsum-*' | grep -q .; }

request=(--method 0 --start 0 --end 0x3FFF --store 0x3FEB)
# The sample as a correct apply leaves it, to tell a written file from a mangled one.
cp sample.bin expected.bin
cuxsum apply expected.bin "${request[@]}"
expect_rc 0 "making the expected result" || exit 1

# refused NAME FILE TEXT ARGS...: apply must exit 4 saying TEXT and leave FILE exactly as it was.
refused() {
  local name=$1 file=$2 text=$3 before
  shift 3
  before=$(snap "$file")
  cuxsum apply "$@"
  expect_rc 4 "$name" && expect_text err "$text" "$name" || return
  [ "$(snap "$file")" = "$before" ] && ok || bad "$name: $file changed: $before -> $(snap "$file")"
  leftovers && bad "$name: a temporary file was left behind"
}

# --- only regular files are read: nothing waits on a pipe, nothing reads a device
if [ $on_wine = no ]; then
  mkfifo pipe.bin
  for command in apply verify; do
    timeout 10 "$tool" $command pipe.bin "${request[@]}" >out 2>err
    rc=$?
    expect_rc 4 "FIFO as IMAGE ($command)" && expect_text err "pipe" "FIFO" && [ -p pipe.bin ] && ok
  done
  for device in /dev/zero /dev/null; do
    timeout 10 "$tool" apply $device "${request[@]}" >out 2>err
    rc=$?
    expect_rc 4 "$device as IMAGE" && expect_text err "device" "$device" && [ -c $device ] && ok
  done
else
  for device in NUL CON nul.bin; do
    cuxsum apply $device "${request[@]}"
    expect_rc 4 "$device as IMAGE" && expect_text err "device" "$device" && ok
  done
fi

# --- devices as --output are written into, never replaced
cp sample.bin img.bin
if [ $on_wine = no ]; then
  cuxsum apply img.bin "${request[@]}" --output /dev/null
  expect_rc 0 "/dev/null as --output" && [ -c /dev/null ] && cmp -s img.bin sample.bin && ok
else
  cuxsum apply img.bin "${request[@]}" --output NUL
  expect_rc 0 "NUL as --output" && cmp -s img.bin sample.bin && ok
  # The console needs a terminal, which script gives; what it shows there is not looked at.
  if command -v script >/dev/null; then
    script -qec "$emulator $tool apply img.bin ${request[*]} --output CON" /dev/null >/dev/null 2>&1
    rc=$?
    : >out && : >err
    expect_rc 0 "CON as --output" && cmp -s img.bin sample.bin && ! ls | grep -qi '^con' && ok
  fi
fi

# --- symbolic links as --output: a dangling one creates its target; a loop is refused
if [ $on_wine = no ]; then
  mkdir sub
  ln -s sub/new.bin dangling.bin
  cuxsum apply sample.bin "${request[@]}" --output dangling.bin
  expect_rc 0 "dangling link as --output" && [ -L dangling.bin ] && cmp -s sub/new.bin expected.bin &&
    ok || bad "dangling link: the link was replaced or its target not written"
  ln -s loop-b.bin loop-a.bin && ln -s loop-a.bin loop-b.bin
  cuxsum apply sample.bin "${request[@]}" --output loop-a.bin
  expect_rc 4 "link loop as --output" && expect_text err "loop" "link loop" &&
    [ -L loop-a.bin ] && [ -L loop-b.bin ] && ok
  # A link to the image: the file it names is replaced and the link stays.
  cp sample.bin linked.bin && ln -s linked.bin link-to.bin
  cuxsum apply link-to.bin "${request[@]}"
  expect_rc 0 "link as IMAGE" && [ -L link-to.bin ] && cmp -s linked.bin expected.bin && ok ||
    bad "link as IMAGE: the link was replaced or its target not written"
fi

# --- hard links: the named file gets the new content, the others keep the old, and apply says so
cp sample.bin img.bin && rm -f twin.bin && ln img.bin twin.bin
cuxsum apply img.bin "${request[@]}"
expect_rc 0 "hard link" && expect_text err "had 2 hard links" "hard link" &&
  cmp -s img.bin expected.bin && cmp -s twin.bin sample.bin && ok
rm -f twin.bin

# --- write protection holds
if [ $on_wine = yes ]; then
  cp sample.bin ro.bin && chmod a-w ro.bin  # Wine shows this as the read-only flag
  refused "read-only file" ro.bin "read-only" ro.bin "${request[@]}"
  cp sample.bin out-ro.bin && chmod a-w out-ro.bin
  refused "read-only --output" out-ro.bin "read-only" img.bin "${request[@]}" --output out-ro.bin --force
fi

if [ $on_wine = no ]; then
  if [ "$(id -u)" -eq 0 ]; then
    user=cuxsum-test-$$-$RANDOM
    if useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null; then
      as=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups)
    else
      user=""
      bad "could not make a user to run the write-protection cases as"
    fi
  fi
  if [ "$(id -u)" -ne 0 ] || [ ${#as[@]} -gt 0 ]; then
    me=$([ -n "$user" ] && echo "$user" || id -un)
    mkdir -m 0777 mine
    [ -n "$user" ] && chown "$user:" mine
    # NAME | owner:group | mode | what the refusal says
    while IFS='|' read -r name owner mode text; do
      f=mine/$(echo "$name" | tr ' ' -).bin
      cp sample.bin "$f" && chmod "$mode" "$f"
      [ -n "$user" ] && chown "${owner//USER/$user}" "$f"
      refused "$name" "$f" "$text" "$f" "${request[@]}"
    done <<EOF
write-protected file|USER:USER|0444|write-protected
someone else's read-only file|root:root|0644|may not write
someone else's file|root:root|0666|owner
a group the user is not in|USER:root|0664|owner
EOF
    cp sample.bin mine/target.bin && chmod 0644 mine/target.bin && [ -n "$user" ] && chown root: mine/target.bin
    refused "someone else's --output" mine/target.bin "may not write" sample.bin "${request[@]}" --output mine/target.bin --force
    if [ -n "$user" ]; then
      # Root keeps a user's file the user's.
      cp sample.bin mine/kept.bin && chown "$user:" mine/kept.bin && chmod 0604 mine/kept.bin
      as=()
      cuxsum apply mine/kept.bin "${request[@]}"
      expect_rc 0 "owner kept" && [ "$(stat -c '%U %a' mine/kept.bin)" = "$me 604" ] &&
        cmp -s mine/kept.bin expected.bin && ok || bad "owner kept: $(stat -c '%U %a' mine/kept.bin)"
    fi
  fi
  as=()
fi

# --- extended attributes and ACLs come along; a folder's default ACL does not creep in
if [ $on_wine = no ]; then
  cp sample.bin attrs.bin
  if command -v setfattr >/dev/null && setfattr -n user.cuxsum -v kept attrs.bin 2>/dev/null; then
    setfacl -m u:12345:r attrs.bin
    acl_before=$(getfacl -cp attrs.bin)
    cuxsum apply attrs.bin "${request[@]}"
    expect_rc 0 "extended attributes" && [ "$(getfattr --only-values -n user.cuxsum attrs.bin)" = kept ] &&
      [ "$(getfacl -cp attrs.bin)" = "$acl_before" ] && cmp -s attrs.bin expected.bin && ok ||
      bad "extended attributes: $(getfattr -d attrs.bin) / $(getfacl -cp attrs.bin)"
    mkdir inherit && setfacl -d -m u:12345:rw inherit && cp sample.bin inherit/img.bin
    setfacl -b inherit/img.bin && chmod 0640 inherit/img.bin
    cuxsum apply inherit/img.bin "${request[@]}"
    expect_rc 0 "default ACL" && [ -z "$(getfacl -cps --skip-base inherit/img.bin 2>/dev/null)" ] &&
      [ "$(stat -c %a inherit/img.bin)" = 640 ] && ok ||
      bad "a folder's default ACL came onto the replacement: $(getfacl -cp inherit/img.bin)"
  else
    echo "note: this filesystem keeps no user extended attributes; those cases did not run"
  fi
fi

# --- running out of memory is a file error with its reason, for the read and for the copy
if [ $on_wine = no ] && [ $sanitized = no ]; then
  truncate -s 256M big.bin
  for limit in 128 400; do  # MiB: too little for one copy; enough for one, not for two
    (ulimit -v $((limit * 1024)) && exec "$tool" apply big.bin --method 0 --start 0 --end 0x3FFF --store 0x3FEB) >out 2>err
    rc=$?
    expect_rc 4 "memory limit $limit MiB" && expect_text err "not enough memory to read 'big.bin'" "memory" &&
      [ "$(stat -c %s big.bin)" = $((256 << 20)) ] && ! leftovers && ok
  done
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
      [ $rc -eq $((128 + $(kill -l $signal))) ] || bad "$name: exit $rc, not by the signal"
      ! leftovers slow && [ "$(ls -A slow)" = big.bin ] && old_or_new slow/big.bin && ok ||
        bad "$name: left $(ls -A slow | tr '\n' ' ') or a mangled image"
    done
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
      [ "$(snap slow/big.bin)" = "$after" ] && ! leftovers slow && ok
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
    bad "concurrent applies, round $round: exits$statuses, the result is no serial order of [${done_ones#k:}]: $(cat race-out.*)"
    break
  fi
  [ "$round" -eq "$rounds" ] && ok
done

exec 7>&-

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
