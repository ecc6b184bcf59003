#!/usr/bin/env python3
"""peak_memory.py: runs a command, its output discarded, and prints its peak memory as one line:
the private memory (RssAnon: anonymous resident pages, the peak of samples) and the peak of the
resident set (VmHWM, which also counts the pages of mapped files), both read from
/proc/PID/status every millisecond while the command runs. A run of a few milliseconds may end
before a sample, or grow after the last one.

    bench/peak_memory.py COMMAND [ARGUMENT...]

Exits with the command's code.
"""
import subprocess
import sys
import time


def status_kib(pid):
    """RssAnon and VmHWM in KiB, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
        return int(fields["RssAnon"].split()[0]), int(fields["VmHWM"].split()[0])
    except (FileNotFoundError, ProcessLookupError, KeyError, ValueError):
        return None


def main(command):
    if not command:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak_anon = peak_resident = samples = 0
    # The first sample only once the command runs: before exec the child is a copy of Python.
    executable = command[0].rsplit("/", 1)[-1][:15]
    while child.poll() is None:
        try:
            with open(f"/proc/{child.pid}/comm") as comm:
                running = comm.read().strip() == executable
        except (FileNotFoundError, ProcessLookupError):
            running = False
        reading = status_kib(child.pid) if running else None
        if reading is not None:
            samples += 1
            peak_anon = max(peak_anon, reading[0])
            peak_resident = max(peak_resident, reading[1])
        time.sleep(0.001)
    if samples == 0:
        print(f"ended before a sample (exit {child.returncode})")
    else:
        print(f"private {peak_anon / 1024:.1f} MiB, resident {peak_resident / 1024:.1f} MiB"
              f" ({samples} samples, exit {child.returncode})")
    return child.returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
