#!/usr/bin/env bash
# verdict_test.sh: the tool's verdict on bad reads, driven as a user drives it. Each bad read gets
# a verdict that names it, exit 1 from inspect and verify and a refusal from apply; every fix
# command inspect prints, run as printed by the host's shell (bash here, cmd.exe under Wine),
# leaves the read as it was and gives a file that inspect calls OK, in which the image the
# controller reads keeps every byte but its fixer. Then names that cannot fake a line, and JSON
# that stays JSON when the image takes standard output.
# Usage: verdict_test.sh TOOL SAMPLE-SCRIPT [EMULATOR]
set -uo pipefail
tool=$1 make_sample=$2 emulator=${3:-}
on_wine=$([ -n "$emulator" ] && echo yes || echo no)

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tool_harness.sh"

unchanged() { check "$3: the file changed" cmp -s "$1" "$2"; }

# --- the bad reads, made from the sample with an ident whose high byte is 0x1A, as in every
# known tune. Each made by a line of Python over the sample's bytes.
"$make_sample" sample.bin
printf '\x1a' | dd of=sample.bin bs=1 seek=$((0x3FEC)) conv=notrunc 2>/dev/null
cuxsum apply sample.bin --output good.bin
cat good.bin good.bin >good-chip.bin
python3 - <<'EOF'
data = open("sample.bin", "rb").read()
good = open("good.bin", "rb").read()
blank, zeros = b"\xff" * 0x4000, b"\x00" * 0x4000
swapped = bytes(good[i ^ 1] for i in range(len(good)))
chip = good + good
stale = bytearray(chip)
for at in (0x0123, 0x1000, 0x1001):
    stale[at] ^= 0x5A
# A second tune: other maps (the first 4 KiB with their top bit flipped) and a tune number of its
# own, R3553, which keeps the sum; the same tune would be the copy, out of date.
second = bytes(b ^ 0x80 for b in data[:0x1000]) + data[0x1000:0x3FE9] + b"\x35\x53" + data[0x3FEB:]
reads = {
    "blank.bin": blank,
    "zeros.bin": zeros,
    "swapped.bin": swapped,
    "early.bin": b"\xff" + good[:-1],
    "my tune.bin": data,
    "-dash.bin": data,
    "tune&co (1).bin": data,
    "blank-below.bin": blank + data,
    "image-below.bin": data + blank,
    "stale.bin": bytes(stale),
    "second.bin": second + data,
    "doubled.bin": blank + data + blank + data,
    "blank-chip.bin": blank + blank,
    # Data below a right image that is no image: its tail all zeros.
    "junk-below.bin": b"\x11" * 0x101 + b"\x00" * (0x4000 - 0x101) + good,
    # Bad reads whose sum gives nothing away: a data line stuck either way, every bit flipped, an
    # address line stuck, an interrupt vector outside the ROM, and an upper half with a block
    # erased over its intact copy.
    "d3-low.bin": bytes(b & ~0x08 for b in good),
    "d7-high.bin": bytes(b | 0x80 for b in good),
    "inverted.bin": bytes(b ^ 0xFF for b in good),
    "a5-high.bin": bytes(good[i | 0x20] for i in range(0x4000)),
    "vector.bin": good[:0x3FF2] + b"\x12\x34" + good[0x3FF4:],
    "vector-chip.bin": (good[:0x3FF2] + b"\x12\x34" + good[0x3FF4:]) * 2,
    "erased-upper.bin": good + b"\xff" * 0x100 + good[0x100:],
}
for name, content in reads.items():
    open(name, "wb").write(content)
EOF

# --- each bad read named, inspect and verify agreeing, apply refusing
#    file              inspect's words                                          apply
reads=(
  "blank.bin|the image is blank (all 0xFF): the read failed, or the chip is empty|2"
  "zeros.bin|the image is blank (all 0x00)|2"
  "swapped.bin|bytes look swapped in pairs: with each pair swapped back, its reset vector is 0xC000 and its tune number R3652|2"
  "early.bin|looks a byte off: the read began a byte early|2"
  "my tune.bin|the image sums to 0x97, not 0x01|0"
  "-dash.bin|the image sums to 0x97, not 0x01|0"
  "tune&co (1).bin|the image sums to 0x97, not 0x01|0"
  "blank-below.bin|the upper image sums to 0x97, not 0x01|0"
  "image-below.bin|the image is in the lower half; the controller reads the upper half|2"
  "stale.bin|the lower half is a copy of the upper half out of date: 3 bytes differ outside the fixer, at 0x0123 and 0x1000..0x1001|2"
  "second.bin|the lower image sums to 0x97, not 0x01|2"
  "doubled.bin|the file is a 27C256 read as a 27C512|2"
  "blank-chip.bin|both halves are blank (all 0xFF)|2"
  "junk-below.bin|the lower image's reset vector 0x0000 points outside 0xC000..0xFFFF|2"
  "d3-low.bin|data line D3 reads 0 in every byte of the image: read the chip again and check pin 15|2"
  "d7-high.bin|data line D7 reads 1 in every byte of the image: read the chip again and check pin 19|2"
  "inverted.bin|the image reads inverted: with every bit flipped back, its tune number is R3652 and its reset vector 0xC000; read the chip again|2"
  "a5-high.bin|the image repeats itself across address line A5, as a read with that line stuck does: read the chip again and check pin 5|2"
  "vector.bin|the image's interrupt vector at 0x3FF2 (0x1234) points outside 0xC000..0xFFFF|2"
  "vector-chip.bin|the upper image's interrupt vector at 0x7FF2 (0x1234) points outside 0xC000..0xFFFF|2"
  "erased-upper.bin|the upper image has 1 block of 256 bytes all 0xFF or all 0x00 (the first at 0x4000..0x40FF) where the other half, the same tune, has data: read the chip again|2"
)
for row in "${reads[@]}"; do
  IFS='|' read -r file words apply_rc <<<"$row"
  cuxsum inspect -- "$file"
  expect_rc 1 "$file: inspect" && expect_text out "$words" "$file: inspect"
  cuxsum inspect --quiet -- "$file"
  expect_text out "$words" "$file: inspect --quiet"
  inspected=$rc
  cuxsum verify -- "$file"
  expect_rc "$inspected" "$file: verify agrees with inspect" && expect_text out "FAILED" "$file: verify"
  cp -- "$file" refused.bin
  cuxsum apply refused.bin
  expect_rc "$apply_rc" "$file: apply" || continue
  if [ "$apply_rc" = 2 ]; then unchanged refused.bin "$file" "$file: refused apply"; fi
done
# Right files too: verify by size says what inspect says.
{ head -c 16384 /dev/zero | tr '\0' '\377'; cat good.bin; } >good-blank-below.bin
for file in good.bin good-chip.bin good-blank-below.bin; do
  cuxsum inspect "$file"
  expect_rc 0 "$file: inspect" || continue
  cuxsum verify "$file"
  expect_rc 0 "$file: verify agrees with inspect"
done
# --force takes the refused ones as the user says; the named chip32 layout is refused as well.
cp swapped.bin forced.bin
cuxsum apply forced.bin --force
expect_rc 0 "apply --force on a swapped read"
cp stale.bin named.bin
cuxsum apply named.bin --layout chip32
expect_rc 2 "--layout chip32 over a stale copy" && unchanged named.bin stale.bin "--layout chip32"
cuxsum apply blank-below.bin --method 0 --start 0 --end 0x3FFF --store 0x3FEB --output o.bin
expect_rc 2 "addresses into a blank half" && expect_text err "the image 0x0000..0x3FFF is blank" "addresses into a blank half"
cuxsum apply doubled.bin
expect_rc 2 "apply on a 27C512 read" && expect_text err "fix it with: cuxsum extract doubled.bin --chip --output doubled-chip.bin" "apply on a 27C512 read"
cuxsum stack blank.bin --output c.bin
expect_rc 2 "stack of a blank dump" && check "stack of a blank dump wrote c.bin" [ ! -e c.bin ]
cuxsum extract good-chip.bin --chip --output c.bin
expect_rc 2 "extract --chip from a 32 KiB file" && check "extract --chip from a 32 KiB file wrote c.bin" [ ! -e c.bin ]
cuxsum apply good.bin --output re.bin --force
check "apply named a fixer it did not change" ! grep -q "replaced the fixer" out
cuxsum apply sample.bin --output re.bin --force
expect_text out "replaced the fixer 0x00 at 0x3FEB with 0x6A (tune R3652, ident 1AFF)" "apply names the fixer"

# --- every fix command, run as printed, mends the file and keeps the image
# The property runner: for each way through each file's fix (one choice of every step), runs the
# printed commands in a fresh folder and checks the read, the result and its images.
python3 - "$tool" "$emulator" "$work" "${reads[@]%%|*}" <<'EOF' >property.out 2>&1
import json, os, shutil, subprocess, sys
tool, emulator, work, files = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
failures = 0
bindir = os.path.join(work, "bin")
os.makedirs(bindir, exist_ok=True)
if not emulator:
    # "cuxsum" on the path, as a user has it.
    link = os.path.join(bindir, "cuxsum")
    if not os.path.exists(link):
        os.symlink(tool, link)

def run_tool(args, cwd, stdin=None):
    command = ([emulator] if emulator else []) + [tool] + args
    return subprocess.run(command, cwd=cwd, stdin=stdin, capture_output=True)

def run_printed(line, cwd):
    """The command line through the host's shell."""
    if not emulator:
        env = dict(os.environ, PATH=bindir + os.pathsep + os.environ["PATH"])
        return subprocess.run(["bash", "-c", line], cwd=cwd, env=env, capture_output=True)
    with open(os.path.join(cwd, "fix.bat"), "w", newline="\r\n") as bat:
        bat.write("@echo off\n" + line + "\n")
    env = dict(os.environ, WINEPATH="Z:" + os.path.dirname(tool).replace("/", "\\"))
    return subprocess.run([emulator, "cmd", "/c", "fix.bat"], cwd=cwd, env=env, capture_output=True)

def written(arguments):
    if "--output" in arguments:
        name = arguments[arguments.index("--output") + 1]
        return name[2:] if name.startswith("./") else name
    return arguments[-1] if "--" in arguments else arguments[2]

def fail(why):
    global failures
    failures += 1
    print("FAIL:", why)

def kept(read, half):
    """Whether the 16 KiB `half` is one of the read's 16 KiB blocks but for the fixer."""
    for base in range(0, len(read), 0x4000):
        block = read[base:base + 0x4000]
        if all(block[i] == half[i] for i in range(0x4000) if i != 0x3FEB):
            return True
    return False

for name in files:
    inspected = run_tool(["inspect", "--json", "--", name], work)
    entry = json.loads(inspected.stdout)["files"][0]
    steps = entry.get("fix_steps", [])
    read = open(os.path.join(work, name), "rb").read()
    ways = max([len(step) for step in steps] or [0])
    for way in range(ways):
        folder = os.path.join(work, "way-%d-%s" % (way, name.strip("-").replace(" ", "_")))
        os.mkdir(folder)
        shutil.copy(os.path.join(work, name), os.path.join(folder, name))
        last = None
        for step in steps:
            choice = step[min(way, len(step) - 1)]
            done = run_printed(choice["command"], folder)
            if done.returncode != 0:
                fail("%s: %r exits %d: %s" % (name, choice["command"], done.returncode,
                                               done.stderr.decode(errors="replace")))
                break
            last = written(choice["arguments"])
        else:
            if open(os.path.join(folder, name), "rb").read() != read:
                fail("%s: a fix command changed the read" % name)
            result = open(os.path.join(folder, last), "rb").read()
            after = run_tool(["inspect", "--", last], folder)
            if after.returncode != 0:
                fail("%s: way %d gives %s, which inspect calls: %s" % (
                    name, way, last, after.stdout.decode(errors="replace")))
            if not kept(read, result[-0x4000:]):
                fail("%s: way %d: the image the controller reads lost more than its fixer" % (name, way))
            if len(result) == 0x8000 and result[:0x4000] not in (result[0x4000:], b"\xff" * 0x4000) \
                    and not kept(read, result[:0x4000]):
                fail("%s: way %d: the second image lost more than its fixer" % (name, way))
            print("ok: %s, way %d: %s" % (name, way, " / ".join(s[min(way, len(s) - 1)]["command"] for s in steps)))
sys.exit(1 if failures else 0)
EOF
rc=$?
expect_rc 0 "fix commands: $(grep FAIL property.out)"
# One way for each fixable read (the erased upper half's: its intact copy), two for the stale copy.
ways=$(grep -c '^ok:' property.out)
check "$ways ways through the fixes were run, not 11: $(cat property.out)" [ "$ways" -eq 11 ]

# --- standard input: the fix reads the file back through a redirection
if [ $on_wine = no ]; then
  "$tool" inspect - <sample.bin >out 2>err
  expect_text out "fix it with: cuxsum apply - --output IMAGE-fixed.bin <IMAGE" "standard input's fix"
  mkdir stdin-fix && cp sample.bin stdin-fix/IMAGE
  (cd stdin-fix && PATH="$work/bin:$PATH" bash -c "$(grep '^fix it with: ' ../out | sed 's/^fix it with: //')") >/dev/null 2>&1
  rc=$?
  if expect_rc 0 "the standard input fix, run as printed"; then
    cuxsum inspect stdin-fix/IMAGE-fixed.bin
    expect_rc 0 "the standard input fix's result, inspected"
  fi
fi

# --- names that cannot fake a line or drive the terminal (names no Windows file can have)
if [ $on_wine = no ]; then
  fake=$'fake.bin: OK\nreal.bin'
  cp sample.bin "$fake"
  cuxsum verify good.bin "$fake" --quiet
  check "a name with a newline printed a line of its own" ! grep -qx 'fake.bin: OK' out &&
    expect_text out '\fake.bin: OK\nreal.bin: FAILED' "a name with a newline"
  cuxsum inspect "$fake"
  check "inspect let a name print a line 'fake.bin: OK'" ! grep -qx 'fake.bin: OK' out &&
    check "inspect let a name print a line 'real.bin'" ! grep -qx 'real.bin' out
  expect_text out "fix it with: cuxsum apply \$'fake.bin: OK\\nreal.bin' --output \$'fake.bin: OK\\nreal-fixed.bin'" "a newline in a fix command"
  escape=$'title\e]0;owned\a.bin'
  cp sample.bin "$escape"
  cuxsum inspect "$escape"
  check "an escape sequence reached the terminal" ! grep -q $'\e' out &&
    expect_text out '\title\x1b]0;owned\x07.bin: FAILED' "an escape sequence"
  cp sample.bin 'back\slash.bin'
  cuxsum verify 'back\slash.bin'
  expect_text out '\back\\slash.bin: FAILED' "a backslash"
  latin=$'tune\xe9.bin'
  cp sample.bin "$latin"
  cuxsum inspect "$latin" --json
  check "a name that is not UTF-8 in JSON: $(head -c 300 out)" \
    python3 -c 'import json; f = json.load(open("out"))["files"][0]; exit(0 if f["file"] == "tune\ufffd.bin" and f["file_hex"] == "74756e65e92e62696e" and f["judged_hex"] == f["file_hex"] else 1)'
  rm -f "fixed-$latin"
  cuxsum apply good.bin --output "fixed-$latin" --json
  check "a file written under a name that is not UTF-8 is judged by its hex: $(head -c 300 out)" \
    python3 -c 'import json; f = json.load(open("out"))["files"][0]; exit(0 if "file_hex" not in f and f["judged_hex"] == "66697865642d74756e65e92e62696e" else 1)'
  cuxsum diff good.bin "$latin" --json
  check "the other file of diff, not UTF-8, by its hex: $(head -c 300 out)" \
    python3 -c 'import json; f = json.load(open("out"))["files"][0]; exit(0 if f["other_file_hex"] == "74756e65e92e62696e" and "judged_hex" not in f else 1)'
  cuxsum inspect good.bin --json
  check "file_hex for a UTF-8 name" \
    python3 -c 'import json; exit(0 if "file_hex" not in json.load(open("out"))["files"][0] else 1)'
fi

# --- on Windows a backslash separates a path: lines keep it, and cmd.exe reads the fix back
if [ $on_wine = yes ]; then
  windows="Z:${work//\//\\}\\my tune.bin"
  cuxsum inspect "$windows"
  expect_text out "$windows: FAILED (the image sums to 0x97" "a Windows path" &&
    expect_text out "fix it with: cuxsum apply \"$windows\" --output \"${windows%.bin}-fixed.bin\"" "a Windows path's fix"
fi

# --- JSON stays JSON when the image takes standard output
json_alone() {  # FILE NAME: the whole file is one JSON object
  check "$2: $(head -c 300 "$1")" python3 -c 'import json, sys; json.load(sys.stdin)' < <(tr -d '\r' <"$1")
}
run_piped() { if [ -n "$emulator" ]; then "$emulator" "$tool" "$@"; else "$tool" "$@"; fi; }
run_piped apply - --json <blank.bin >image.out 2>err.json
rc=$?
expect_rc 2 "a refusal with the image on standard output" &&
  check "a refusal with the image on standard output wrote an image" [ ! -s image.out ] &&
  json_alone err.json "a refusal with the image on standard output"
run_piped apply - --json --bogus <sample.bin >image.out 2>err.json
rc=$?
expect_rc 2 "a usage error with the image on standard output" &&
  check "a usage error with the image on standard output wrote an image" [ ! -s image.out ] &&
  json_alone err.json "a usage error with the image on standard output"
run_piped apply - --json --method 1 --start 0x4000 --end 0x7FFF --store 0x7FEB --single-call <blank-below.bin >image.out 2>err.json
rc=$?
expect_rc 0 "a warning with the image on standard output" &&
  check "a warning with the image on standard output wrote no image" [ -s image.out ] &&
  json_alone err.json "a warning with the image on standard output" &&
  check "a warning with the image on standard output: the JSON holds no warning" \
    python3 -c 'import json, sys; exit(0 if json.load(sys.stdin)["files"][0]["warnings"] else 1)' < <(tr -d '\r' <err.json)
run_piped apply sample.bin --json --bogus >out 2>err
rc=$?
expect_rc 2 "a usage error in JSON on standard output" && json_alone out "a usage error in JSON on standard output"

# --- a fix of several steps is one line: a step refused stops the rest
cuxsum inspect --json second.bin
line=$(python3 -c 'import json; print(json.load(open("out"))["files"][0]["fix_ways"][0]["line"])')
check "second.bin's fix is not one line of two steps: $line" grep -qF " && " <<<"$line"
printf 'an older file' >second-fixed.bin && cp second-fixed.bin second-fixed.orig
if [ -z "$emulator" ]; then
  PATH="$work/bin:$PATH" bash -c "$line" >/dev/null 2>&1
  rc=$?
  check "the fix ran on over a refused first step" [ "$rc" -ne 0 ]
  check "a later step updated the older file" cmp -s second-fixed.bin second-fixed.orig
fi

# --- reads of another size: said what they are, and the printed fix takes the image out
python3 - <<'PY'
good = open("good.bin", "rb").read()
blank = b"\xff" * 0x4000
open("quarter.bin", "wb").write(blank * 3 + good)
open("padded.bin", "wb").write(good + b"\xff" * 512)
open("header.bin", "wb").write(b"\x00" * 512 + good)
open("cut.bin", "wb").write(good[:16000])
PY
odd=(
  "quarter.bin|a 27C512 read whose only image is at 0xC000..0xFFFF|yes"
  "padded.bin|a 16 KiB image at 0x0000..0x3FFF with 512 bytes more after it|yes"
  "header.bin|a 16 KiB image at 0x0200..0x41FF with 512 bytes before it|yes"
  "cut.bin|384 bytes short of a 16 KiB image: the read stopped early|no"
)
for row in "${odd[@]}"; do
  IFS='|' read -r file words fixed <<<"$row"
  for command in inspect apply; do
    cuxsum "$command" "$file"
    expect_rc 2 "$file: $command" && expect_text err "$words" "$file: $command"
  done
  cuxsum inspect --json "$file"
  line=$(python3 -c 'import json; print(" ".join(w["line"] for w in json.load(open("out"))["files"][0]["fix_ways"]))')
  if [ "$fixed" = no ]; then
    check "$file got a fix: $line" [ -z "$line" ]
  elif [ -z "$emulator" ]; then
    PATH="$work/bin:$PATH" bash -c "$line" >/dev/null 2>&1
    check "$file: the printed fix failed: $line" [ $? -eq 0 ] &&
      check "$file: the image taken out is not the image" cmp -s "${file%.bin}-image.bin" good.bin
  fi
done

# --- the catalogue's word on an image of code of its own: information, not a fault
cuxsum inspect --json good.bin
expect_rc 0 "a made-up image is no fault"
check "good.bin's recognition: $(cat out)" python3 -c '
import json, sys
r = json.load(open("out"))["files"][0]["images"][0]["recognition"]
sys.exit(0 if r["tune"] is None and not r["unmodified"] and r["code_blocks"] == 40 and
         r["unmatched_code_blocks"] == 40 and r["text"].startswith("the program code matches no") else 1)'
cuxsum verify good.bin
expect_text out "catalogue: the program code matches no factory firmware in 40 of 40 blocks" "verify names what the catalogue says"

finish
