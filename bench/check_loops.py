#!/usr/bin/env python3
"""check_loops.py: prints every vector loop in the given objects, marking vector moves between
registers and to or from the stack, which the byte passes' loops must not have: each costs a
uop per trip that a bare load-and-add loop does not pay. Exits 1 when one is marked.

    bench/check_loops.py build/native/src/CMakeFiles/cuxsum_objects.dir/checksum/byte_sum_*.o

A loop is the code from a backward conditional jump's target to the jump, with no return in
between (a jump back into code the compiler placed before a cold block is none). OBJDUMP names the disassembler
(objdump reads ELF and MinGW's objects alike); --quiet prints only the loops with a mark.
"""
import os
import re
import subprocess
import sys

INSTRUCTION = re.compile(r"^ +([0-9a-f]+):\t(.*)$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.*)>:$")
JUMP = re.compile(r"^j(?!mp)[a-z]+ +([0-9a-f]+) <")
VECTOR = re.compile(r"%[xyz]mm\d+")
MARKED = [
    re.compile(r"mov\S* +%[xyz]mm\d+,%[xyz]mm\d+$"),  # a copy between registers
    re.compile(r"%[xyz]mm\d+,\S*\(%[er][sb]p\)"),  # a store to the stack
    re.compile(r"\(%[er][sb]p\)\S*,%[xyz]mm\d+"),  # a load from the stack
]


def loops(objdump_text):
    """Yields (function, instructions) for each loop; instructions are (address, text)."""
    code, function = [], ""
    for row in objdump_text.splitlines():
        if row.startswith("Disassembly of section"):
            code = []
        elif m := FUNCTION.match(row):
            function = m.group(1)
        elif m := INSTRUCTION.match(row):
            address, text = int(m.group(1), 16), m.group(2).strip()
            code.append((address, text))
            if (j := JUMP.match(text)) and int(j.group(1), 16) < address:
                target = int(j.group(1), 16)
                yield function, [(a, t) for a, t in code if a >= target]


def main(arguments):
    quiet = arguments[:1] == ["--quiet"]
    objects = arguments[1:] if quiet else arguments
    if not objects:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    objdump = os.environ.get("OBJDUMP", "objdump")
    total_loops = total_marks = 0
    for path in objects:
        text = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", path], check=True,
                              capture_output=True, text=True).stdout
        for function, body in loops(text):
            if any(t.startswith("ret") for _, t in body):
                continue  # not a loop
            if not any(VECTOR.search(t) for _, t in body):
                continue  # a byte loop
            marks = sum(any(p.search(t) for p in MARKED) for _, t in body)
            total_loops += 1
            total_marks += marks
            if quiet and not marks:
                continue
            print(f"{os.path.basename(path)}: {function}, loop at {body[0][0]:#x}, "
                  f"{len(body)} instructions, {marks} marked")
            for _, t in body:
                print(("  ! " if any(p.search(t) for p in MARKED) else "    ") + t)
    print(f"{total_loops} vector loops, {total_marks} marked instructions")
    return 1 if total_marks else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
