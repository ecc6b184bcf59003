#!/usr/bin/env python3
"""make-catalogue.py: rebuilds the factory tunes of the public 14CUX firmware disassembly and
writes the catalogue of their hashes, the table the tool recognises factory firmware by.

    scripts/make-catalogue.py FIRMWARE_DIR [--output FILE] [--images DIR]

FIRMWARE_DIR is the disassembly's firmware/ folder (its data_RXXXX.asm files and the code they
include). Each tune is assembled with crasm, as the folder's Makefile does, in a copy of the
folder, so the checkout is left as it was. A tune whose image does not sum to 0x01 with the fixer
its data file names is not rebuilt exactly and stays out. The catalogue (default:
image/catalogue/factory_tunes.cpp) holds per tune its number, ident, the words the data file
describes it with, the SHA-256 of the image and a 64-bit hash of each region of the layout below:
hashes and descriptions only, never a byte of an image. --images DIR also writes each rebuilt
image there (for the tests that run the tool on them; never into the project).
"""

import argparse
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

PROJECT = pathlib.Path(__file__).resolve().parent.parent
PROJECT_FILE = PROJECT / "image/catalogue/factory_tunes.cpp"
IMAGE_SIZE = 0x4000
CONTROLLER_BASE = 0xC000

# The regions an image is hashed in, in this order: the layout of catalogueRegion() in the
# catalogue room's header, which the generated file checks itself against when it is compiled.
def regions():
    out = [(0x0000, 0x83)]  # fuel map 0: its cells, multiplier and ADC mux byte
    out.append((0x0083, 0x0267 - 0x0083))  # the fixed values before fuel map 1
    for n in range(5):  # fuel maps 1 to 5, each block whole
        out.append((0x0267 + n * 0x112, 0x112))
    out.append((0x07C1, 0x0800 - 0x07C1))  # map lock, lamp delay and set-up values
    out.append((0x0800, 0x40))  # the RPM axis
    out.append((0x0840, 0x0900 - 0x0840))  # program code, then in 256-byte blocks
    for start in range(0x0900, 0x3F00, 0x100):
        out.append((start, 0x100))
    out.append((0x3F00, 0x3FE0 - 0x3F00))
    out = [(s, n, False) for s, n in out]
    # The tail, each fact keyed (see region_hash): CRC word, tune number, fixer, ident, vectors.
    out += [(0x3FE0, 9, True), (0x3FE9, 2, True), (0x3FEB, 1, True), (0x3FEC, 2, True),
            (0x3FEE, 18, True)]
    return out


# A keyed region is hashed behind this code block's bytes: a hash of a few bytes that can take
# only a few values is those bytes to anyone who tries them, a hash behind 256 bytes of code is
# not. The block, as KEY_OFFSET in the catalogue room's header, is code in every rebuilt tune.
KEY_OFFSET, KEY_LENGTH = 0x0D00, 0x100


def region_hash(image, start, length, keyed):
    key = image[KEY_OFFSET:KEY_OFFSET + KEY_LENGTH] if keyed else b""
    return xxh64(key + image[start:start + length])


MASK = (1 << 64) - 1
P1, P2, P3 = 0x9E3779B185EBCA87, 0xC2B2AE3D27D4EB4F, 0x165667B19E3779F9
P4, P5 = 0x85EBCA77C2B2AE63, 0x27D4EB2F165667C5


def rotl(x, r):
    return ((x << r) | (x >> (64 - r))) & MASK


def xxh64(data, seed=0):
    """XXH64, the region hash: fast in C++, and 64 bits keep accidental matches out."""

    def round_(acc, lane):
        acc = (acc + lane * P2) & MASK
        return (rotl(acc, 31) * P1) & MASK

    def merge(acc, v):
        acc ^= round_(0, v)
        return (acc * P1 + P4) & MASK

    n, i = len(data), 0
    if n >= 32:
        v = [(seed + P1 + P2) & MASK, (seed + P2) & MASK, seed, (seed - P1) & MASK]
        while i + 32 <= n:
            for k in range(4):
                v[k] = round_(v[k], int.from_bytes(data[i + 8 * k:i + 8 * k + 8], "little"))
            i += 32
        h = (rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18)) & MASK
        for k in range(4):
            h = merge(h, v[k])
    else:
        h = (seed + P5) & MASK
    h = (h + n) & MASK
    while i + 8 <= n:
        h ^= round_(0, int.from_bytes(data[i:i + 8], "little"))
        h = (rotl(h, 27) * P1 + P4) & MASK
        i += 8
    if i + 4 <= n:
        h ^= (int.from_bytes(data[i:i + 4], "little") * P1) & MASK
        h = (rotl(h, 23) * P2 + P3) & MASK
        i += 4
    while i < n:
        h ^= (data[i] * P5) & MASK
        h = (rotl(h, 11) * P1) & MASK
        i += 1
    h ^= h >> 33
    h = (h * P2) & MASK
    h ^= h >> 29
    h = (h * P3) & MASK
    return h ^ (h >> 32)


def byte_moments_hash(image):
    """The hash of the image's bytes as a multiset: the sums of b, b^2, b^3 and b^4 modulo 2^32,
    hashed. A read with its address lines swapped or inverted holds the same bytes elsewhere, so
    it keeps these sums while its regions no longer match."""
    sums = [0, 0, 0, 0]
    for b in image:
        p = 1
        for k in range(4):
            p *= b
            sums[k] += p
    return xxh64(b"".join((s & 0xFFFFFFFF).to_bytes(4, "little") for s in sums))


def srecord_image(path):
    """The 16 KiB the S-records cover at 0xC000..0xFFFF, or None when they miss or repeat a byte."""
    image = bytearray(IMAGE_SIZE)
    seen = bytearray(IMAGE_SIZE)
    for line in pathlib.Path(path).read_text().split():
        if line[:2] != "S1":
            continue
        raw = bytes.fromhex(line[2:])
        address = raw[1] << 8 | raw[2]
        for i, b in enumerate(raw[3:-1]):
            at = address + i - CONTROLLER_BASE
            if not 0 <= at < IMAGE_SIZE or seen[at]:
                return None
            image[at] = b
            seen[at] = 1
    return bytes(image) if all(seen) else None


def description(data_file):
    """The words in brackets on the data file's Description line: "94 RRC/Disco 3.9 NAS"."""
    for line in pathlib.Path(data_file).read_text(errors="replace").splitlines():
        match = re.search(r"Description:.*\((.*)\)", line)
        if match:
            return match.group(1).strip()
    return ""


MARKETS = ("NAS", "UK")  # the markets the data files name: North America, the United Kingdom


def vehicle_and_market(words):
    """"94 RRC/Disco 3.9 NAS" is the vehicle "94 RRC/Disco 3.9" for the market "NAS"."""
    kept = [w for w in words.split() if w not in MARKETS]
    market = [w for w in words.split() if w in MARKETS]
    return " ".join(kept), (market[0] if market else "")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("firmware", type=pathlib.Path)
    parser.add_argument("--output", type=pathlib.Path,
                        default=PROJECT_FILE)
    parser.add_argument("--images", type=pathlib.Path)
    args = parser.parse_args()
    if shutil.which("crasm") is None:
        sys.exit("make-catalogue.py: needs crasm (apt-get install crasm)")
    data_files = sorted(args.firmware.glob("data_R*.asm"))
    if not data_files:
        sys.exit(f"make-catalogue.py: no data_R*.asm in {args.firmware}")

    tunes = []
    with tempfile.TemporaryDirectory() as work:
        for source in args.firmware.glob("*.asm"):
            if source.name != "data.asm":
                shutil.copy(source, work)
        for data_file in data_files:
            name = data_file.stem[len("data_"):]
            link = pathlib.Path(work, "data.asm")
            if link.exists() or link.is_symlink():
                link.unlink()
            link.symlink_to(data_file.name)
            srec = pathlib.Path(work, name + ".srec")
            run = subprocess.run(["crasm", "-o", str(srec), "crasm_main.asm"], cwd=work,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            image = srecord_image(srec) if run.returncode == 0 else None
            if image is None:
                print(f"{name}: does not assemble into 16 KiB at 0xC000, left out", file=sys.stderr)
                continue
            if sum(image) % 256 != 0x01:
                print(f"{name}: sums to 0x{sum(image) % 256:02X}, not 0x01: not rebuilt exactly, "
                      "left out", file=sys.stderr)
                continue
            tune = f"R{image[0x3FE9]:02X}{image[0x3FEA]:02X}"
            ident = image[0x3FEC] << 8 | image[0x3FED]
            tunes.append({
                "name": name, "tune": tune, "ident": ident, "description": description(data_file),
                "sha256": hashlib.sha256(image).hexdigest(),
                "total": sum(image),
                "moments": byte_moments_hash(image),
                "hashes": [region_hash(image, s, n, k) for s, n, k in regions()],
            })
            if args.images:
                args.images.mkdir(parents=True, exist_ok=True)
                (args.images / f"{name}.bin").write_bytes(image)
            print(f"{name}: rebuilt, {tune}, ident {ident:04X}", file=sys.stderr)

    lines = [
        "// factory_tunes.cpp: the catalogue of factory tunes, by hash. Written by",
        "// scripts/make-catalogue.py from the tunes the public 14CUX firmware disassembly rebuilds",
        "// exactly; do not edit. Hashes and descriptions only: no byte of an image.",
        '#include "cuxsum/image/catalogue.h"',
        "",
        "namespace cuxsum::image {",
        "namespace {",
        "",
        "// The regions the hashes below were made over, checked against the layout at compile time.",
        "constexpr CatalogueRegion kHashedRegions[] = {",
    ]
    lines += [f"    {{0x{s:04X}, 0x{n:X}{', true' if k else ''}}}," for s, n, k in regions()]
    lines += ["};", "static_assert(sameRegions(kHashedRegions));", ""]
    for t in tunes:
        lines.append(f"constexpr uint64_t kHashes_{t['name']}[] = {{")
        lines += [f"    0x{h:016X}," for h in t["hashes"]]
        lines.append("};")
    lines += ["", "// Confidence: H, each image rebuilt byte for byte from the disassembly's sources and",
              "// summing to 0x01 with the fixer its data file names.",
              "constexpr CatalogueTune kTunes[] = {"]
    for t in tunes:
        vehicle, market = vehicle_and_market(t["description"])
        lines.append(f"    {{{c_string(t['name'])}, {c_string(t['tune'])}, 0x{t['ident']:04X}, "
                     f"{c_string(vehicle)}, {c_string(market)},")
        lines.append(f"     {c_string(t['sha256'])},")
        lines.append(f"     {t['total']}, 0x{t['moments']:016X}, kHashes_{t['name']}}},")
    lines += ["};", "", "}  // namespace", "",
              "Catalogue factoryCatalogue() { return {kTunes, sizeof kTunes / sizeof kTunes[0]}; }",
              "", "}  // namespace cuxsum::image", ""]
    args.output.parent.mkdir(parents=True, exist_ok=True)
    text = "\n".join(lines)
    # In the project's layout wherever it is written, so that a rebuild from the same sources
    # gives the file in the project byte for byte.
    if shutil.which("clang-format"):
        text = subprocess.run(["clang-format", "--assume-filename=" + str(PROJECT_FILE)],
                              input=text, capture_output=True, text=True, check=True).stdout
    args.output.write_text(text)
    print(f"wrote {args.output}: {len(tunes)} tunes", file=sys.stderr)


if __name__ == "__main__":
    main()
