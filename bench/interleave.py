#!/usr/bin/env python3
"""interleave.py: whole processes timed in turn, in an order shuffled anew every round.

    bench/interleave.py [--rounds N] [--blocks B] [--prepare CMD] -- CMD1 -- CMD2 [-- CMD3 ...]

Each CMD is a command line, run without a shell unless one of them needs it (a pipe, `&&`, a
redirection): then all of them run through `sh -c`. Every round runs each command once, in a fresh random order
(after --prepare, run before every sample and not timed), so that no contender always follows
the same other one and the machine's drift from second to second falls on all alike. The rounds
are split into B blocks; for each block it prints the median time of every command and its ratio
to the last command's median in the same block, then the median ratio and the range over the
blocks. A shared machine moves its figures from block to block: the range says by how much.
"""
import glob
import os
import random
import shlex
import statistics
import subprocess
import sys
import time


def main(argv):
    rounds, blocks, prepare = 15, 3, None
    while argv and argv[0] != "--":
        option = argv.pop(0)
        if option == "--rounds":
            rounds = int(argv.pop(0))
        elif option == "--blocks":
            blocks = int(argv.pop(0))
        elif option == "--prepare":
            prepare = argv.pop(0)
        else:
            sys.exit(f"interleave.py: unknown option {option}")
    commands = []
    for word in argv:
        if word == "--":
            commands.append([])
        else:
            commands[-1].append(word)
    commands = [" ".join(words) for words in commands if words]
    if len(commands) < 2:
        sys.exit("interleave.py: give at least two commands, each after --")
    # The shell only where a command needs one, and then for every command, so that none pays
    # for a shell the other is spared; a name pattern alone is expanded here, once.
    needsShell = any(c in command for command in commands for c in "|&;<>$`")
    if needsShell:
        runs = commands
    else:
        runs = []
        for command in commands:
            words = []
            for word in shlex.split(command):
                words += sorted(glob.glob(word)) if any(c in word for c in "*?[") else [word]
            runs.append(words)
    null = open(os.devnull, "w")
    times = [[[] for _ in commands] for _ in range(blocks)]
    for block in range(blocks):
        for _ in range(rounds):
            order = list(range(len(commands)))
            random.shuffle(order)
            for i in order:
                if prepare:
                    subprocess.run(prepare, shell=True, check=True)
                start = time.perf_counter()
                done = subprocess.run(runs[i], shell=needsShell, stdout=null)
                times[block][i].append(time.perf_counter() - start)
                if done.returncode not in (0, 1):
                    sys.exit(f"interleave.py: {commands[i]!r} exited {done.returncode}")
    ratios = [[] for _ in commands]
    for block in range(blocks):
        medians = [statistics.median(t) for t in times[block]]
        line = []
        for i, m in enumerate(medians):
            ratios[i].append(m / medians[-1])
            line.append(f"{m * 1e3:9.3f} ms ({m / medians[-1]:.2f})")
        print(f"block {block + 1}: " + "  ".join(line))
    for i, command in enumerate(commands[:-1]):
        r = ratios[i]
        print(f"{command}\n  over the last: median {statistics.median(r):.2f}, "
              f"range {min(r):.2f} to {max(r):.2f} over {blocks} blocks of {rounds} rounds")


if __name__ == "__main__":
    main(sys.argv[1:])
