#!/usr/bin/env python3
"""documented_examples_test.py: the examples the README shows with their output, run on the
built-in sample as a reader would type them and compared with the text line for line; the JSON
the README shows, against the tool's; and the manual page's EXAMPLES, run for words the tool
takes; and the worked example's commands are the ones scripts/demo.sh shows. So neither text
can drift from the tool.

In the README an example is a fenced block with lines that start with "$ ": each such line is a
command, run by bash in one folder for the whole README (seeded with the sample and lower.bin,
as scripts/demo.sh makes them), with `cuxsum` on the PATH; the lines after it, up to the next
command, are what it prints on either stream. A line "..." (indented or not) stands for any
number of lines. A block of output without commands is an example when the comment before it
names its command: <!-- example: cuxsum verify tune.bin --json -->. An example that needs what
this test has not (the host, Wine, a browser, a package) says so before its block and is
skipped by name: <!-- example skipped: needs Wine -->.

Usage: documented_examples_test.py README MANPAGE TOOL MAKE_SAMPLE DEMO
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# What an example may run besides the tool: the shell's own file tools. An example that runs
# anything else is refused until it is marked skipped, so that no text can make this test
# install, remove or reach out.
ALLOWED = {"cuxsum", "cp", "printf", "dd", "cmp", "cat", "head", "tail", "echo", "od", "rm",
           "mv", "ls", "mkdir", "tr", "true", "test", "["}
MARKER = re.compile(r"^<!--\s*example(?P<skipped> skipped)?:\s*(?P<text>.*?)\s*-->$")

failures = []
passed = 0


def fail(name, why):
    failures.append(f"{name}: {why}")
    print(f"FAIL: {name}: {why}")


def ok():
    global passed
    passed += 1


def blocks(lines):
    """The README's fenced blocks: (first line number, language, marker, lines)."""
    found = []
    i = 0
    while i < len(lines):
        fence = re.match(r"^(\s*)```(\w*)\s*$", lines[i])
        if not fence:
            i += 1
            continue
        indent = len(fence.group(1))
        before = next((lines[k].strip() for k in range(i - 1, -1, -1) if lines[k].strip()), "")
        marker = MARKER.match(before)
        body = []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][indent:] if lines[i][:indent].isspace() else lines[i])
            i += 1
        found.append((i - len(body), fence.group(2), marker, body))
        i += 1
    return found


def commands_of(body):
    """A block's commands, each with the lines shown after it."""
    steps = []
    for line in body:
        if line.startswith("$ "):
            steps.append([line[2:], []])
        elif steps and steps[-1][1] == [] and steps[-1][0].endswith("\\"):
            steps[-1][0] += "\n" + line
        elif steps:
            steps[-1][1].append(line)
    for step in steps:
        while step[1] and not step[1][-1].strip():
            step[1].pop()
    return steps


def programs(command):
    """The programs a command line starts: the first word of each part between |, &&, || and ;."""
    names = []
    for part in re.split(r"\|\||&&|[|;]", command.replace("\\\n", " ")):
        words = shlex.split(part, posix=True) if part.strip() else []
        while words and re.match(r"^\w+=", words[0]):
            words.pop(0)
        if words:
            names.append(words[0])
    return names


def matches(shown, got):
    """Whether the lines got are the lines shown, a line "..." standing for any lines."""
    if not shown:
        return not got
    if shown[0].strip() == "...":
        return any(matches(shown[1:], got[k:]) for k in range(len(got) + 1))
    return bool(got) and shown[0] == got[0] and matches(shown[1:], got[1:])


def run(command, folder, env):
    done = subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=60)
    lines = done.stdout.decode("utf-8", "replace").split("\n")
    while lines and not lines[-1].strip():
        lines.pop()
    return done.returncode, lines


def json_matches(shown, got, where="the object"):
    """Why the JSON got differs from the JSON shown, or "": every key shown is there with the
    value shown; a text shown ending in "..." is that text's start."""
    if isinstance(shown, dict):
        if not isinstance(got, dict):
            return f"{where} is no object"
        for key, value in shown.items():
            if key not in got:
                return f"{where} lacks \"{key}\""
            why = json_matches(value, got[key], f"\"{key}\"")
            if why:
                return why
        return ""
    if isinstance(shown, list):
        if not isinstance(got, list) or len(got) < len(shown):
            return f"{where} holds fewer than {len(shown)} items"
        return next((w for w in (json_matches(s, g, where) for s, g in zip(shown, got)) if w), "")
    if isinstance(shown, str) and shown.endswith("..."):
        return "" if isinstance(got, str) and got.startswith(shown[:-3]) else \
            f"{where} is {json.dumps(got)}, which does not start as shown"
    return "" if shown == got else f"{where} is {json.dumps(got)}, shown as {json.dumps(shown)}"


def readme_examples(readme, folder, env):
    lines = open(readme, encoding="utf-8").read().split("\n")
    seen = 0
    for start, language, marker, body in blocks(lines):
        steps = commands_of(body)
        if marker is None and not steps:
            continue
        name = f"README.md line {start}"
        if marker is not None and marker.group("skipped"):
            print(f"skipped: {name} ({marker.group('text')})")
            continue
        seen += 1
        if marker is not None and not steps:
            # Output shown without its command: the marker names the command.
            steps = [[marker.group("text"), body]]
        for command, shown in steps:
            label = f"{name}: $ {command.splitlines()[0]}"
            others = [p for p in programs(command) if p not in ALLOWED]
            if others:
                fail(label, f"runs {', '.join(others)}: mark its block "
                            "<!-- example skipped: needs ... --> or show what it needs")
                continue
            _, got = run(command, folder, env)
            if language == "json":
                try:
                    why = json_matches(json.loads("\n".join(shown)), json.loads("\n".join(got)))
                except json.JSONDecodeError as e:
                    why = f"not JSON: {e}"
                if why:
                    fail(label, why)
                    continue
            elif not matches(shown, got):
                fail(label, "prints\n    " + "\n    ".join(got) + "\n  where the README shows\n    "
                     + "\n    ".join(shown))
                continue
            ok()
    if seen == 0:
        fail("README.md", "shows no example")


def json_keys(value, keys):
    if isinstance(value, dict):
        for key, inner in value.items():
            keys.add(key)
            json_keys(inner, keys)
    elif isinstance(value, list):
        for inner in value:
            json_keys(inner, keys)
    return keys


def json_fields(readme, manpage, folder, env):
    """Every field the JSON of inspect, verify and apply holds on the README's files is named in
    the README's --json paragraph, and every field and value it names in the manual page's JSON
    OUTPUT section."""
    text = open(readme, encoding="utf-8").read()
    start = text.find("- **`--json`**")
    paragraph = text[start:text.find("\n- **", start + 1)] if start >= 0 else ""
    named = set(re.findall(r"`([a-z][a-z0-9_]*)`", paragraph))
    named |= set(re.findall(r'"([a-z][a-z0-9_]*)":', paragraph))
    if not named:
        fail("README.md", "has no --json paragraph that names its fields")
        return
    files = sorted(f for f in os.listdir(folder) if f.endswith(".bin"))
    written = set()
    for words in (["inspect", *files], ["verify", *files], ["apply", "sample.bin", "--output",
                                                            "json-fields.bin"]):
        _, got = run(shlex.join(["cuxsum", *words, "--json"]) + " 2>/dev/null", folder, env)
        json_keys(json.loads("\n".join(got)), written)
    os.remove(os.path.join(folder, "json-fields.bin"))
    for key in sorted(written - named):
        fail("README.md --json", f"names no field \"{key}\", which the tool writes")
    manual = open(manpage, encoding="utf-8").read().replace("\\-", "-")
    section = re.search(r"^\.SH JSON OUTPUT\n(.*?)(?=^\.SH )", manual, re.S | re.M)
    words = set(re.findall(r"[a-z][a-z0-9_]*", section.group(1) if section else ""))
    for key in sorted(named - words):
        fail("manual page JSON OUTPUT", f"lacks \"{key}\", which the README's --json names")
    if written <= named <= words:
        ok()


def demo_commands(readme, demo):
    """The worked example shows what the demo runs: its commands are the demo's, in order."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    heading = next((k for k, line in enumerate(lines) if line == "### A worked example"), None)
    found = [b for b in blocks(lines) if heading is not None and b[0] > heading]
    if not found:
        fail("README.md", "has no worked example")
        return
    shown = [command for command, _ in commands_of(found[0][3])]
    shows = re.findall(r"^show (.*)$", open(demo, encoding="utf-8").read(), re.M)
    ran = ["cuxsum " + " ".join(shlex.split(line)) for line in shows]
    if shown != ran:
        fail("README.md's worked example", "shows\n    " + "\n    ".join(shown) +
             "\n  where scripts/demo.sh runs\n    " + "\n    ".join(ran))
    else:
        ok()


def man_examples(manpage, folder, env, make_sample):
    text = open(manpage, encoding="utf-8").read()
    section = re.search(r"^\.SH EXAMPLES\n(.*?)(?=^\.SH )", text, re.S | re.M)
    if not section:
        fail("manual page", "has no EXAMPLES section")
        return
    # The files the examples name: an image, a dump, and 64 KiB that no layout fits.
    subprocess.run([make_sample, os.path.join(folder, "tune.bin")], check=True)
    subprocess.run([make_sample, os.path.join(folder, "dump.bin")], check=True)
    with open(os.path.join(folder, "big.bin"), "wb") as big:
        big.write(bytes(range(256)) * 256)
    commands = []
    for block in re.findall(r"^\.EX\n(.*?)^\.EE", section.group(1), re.S | re.M):
        for line in block.replace("\\e\n", "\\\n").split("\n"):
            line = line.replace("\\-", "-").replace("\\e", "\\")
            if line.startswith("$ "):
                commands.append(line[2:])
            elif commands and commands[-1].endswith("\\"):
                commands[-1] += "\n" + line
    if not commands:
        fail("manual page", "shows no example")
    for command in commands:
        label = f"manual page: $ {command.splitlines()[0]}"
        others = [p for p in programs(command) if p not in ALLOWED]
        if others:
            fail(label, f"runs {', '.join(others)}")
            continue
        code, got = run(command, folder, env)
        # The page shows no output: its examples must be words the tool takes, and what they
        # promise to print, printed.
        promised = re.search(r"&& echo (\w+)$", command)
        usage = any(line.startswith("See: cuxsum") or line == '  "command": null,' for line in got)
        if usage or code in (126, 127):
            fail(label, f"exit {code}:\n    " + "\n    ".join(got[:20]))
        elif promised and got[-1:] != [promised.group(1)]:
            fail(label, f"does not print {promised.group(1)}:\n    " + "\n    ".join(got))
        else:
            ok()


def main():
    readme, manpage, tool, make_sample, demo = sys.argv[1:6]
    with tempfile.TemporaryDirectory() as work:
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        os.symlink(os.path.abspath(tool), os.path.join(bin_dir, "cuxsum"))
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""), LC_ALL="C")
        folder = os.path.join(work, "readme")
        os.mkdir(folder)
        # The demo's two files: the sample, and a chip with the sample written at its start.
        sample = os.path.join(folder, "sample.bin")
        subprocess.run([make_sample, sample], check=True)
        with open(sample, "rb") as f, open(os.path.join(folder, "lower.bin"), "wb") as lower:
            lower.write(f.read() + b"\xff" * 16384)
        readme_examples(readme, folder, env)
        json_fields(readme, manpage, folder, env)
        demo_commands(readme, demo)
        folder = os.path.join(work, "manual")
        os.mkdir(folder)
        man_examples(manpage, folder, env, make_sample)
    print(f"{passed} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


main()
