#!/usr/bin/env python3
"""Writes a benchmark payload: a program folder and the work-data folder
with its 602-byte serviceinfo.

    make_payload.py OUTDIR [KIND]  -> OUTDIR/app/..., OUTDIR/work/workdir/serviceinfo

KIND (default bench):
    bench   laid out like the shipped application (27 files, 35,926,231
            bytes, five folders)
    small   999 program files, 997 of them of 2 to 24 KB in ten folders,
            which with the serviceinfo is the record's limit of 1000 files
    large   Vantorel.exe, Uninstall.exe and one file of 512 MiB (already
            compressed data)

The content is fixed by one seed, so every run of the benchmark, on every
machine, packs the same bytes. Its mix is what makes the compressed peer
honest: run-time libraries are partly code and tables that zlib shrinks to
about a third, partly data that is already compressed (resources, the help
file) and does not shrink at all.
"""

import os
import random
import sys
import zlib

SEED = 20240611
TOTAL_BYTES = 35_926_231

# (folder, name, size, kind). Sizes are those of a Qt 5 application built
# with mingw; Vantorel.exe takes whatever makes the total exact.
FILES = [
    ("", "Vantorel.exe", None, "binary"),
    ("", "Launcher.exe", 352_768, "binary"),
    ("", "Uninstall.exe", 181_248, "binary"),
    ("", "vantorel.help.chm", 1_604_417, "packed"),
    ("", "Qt5Core.dll", 6_101_504, "binary"),
    ("", "Qt5Gui.dll", 6_047_232, "binary"),
    ("", "Qt5Widgets.dll", 6_553_600, "binary"),
    ("", "Qt5Network.dll", 1_351_680, "binary"),
    ("", "Qt5Sql.dll", 262_144, "binary"),
    ("", "Qt5Xml.dll", 212_480, "binary"),
    ("", "Qt5Concurrent.dll", 31_744, "binary"),
    ("", "libgcc_s_sjlj-1.dll", 116_224, "binary"),
    ("", "libstdc++-6.dll", 1_552_384, "binary"),
    ("", "zlib1.dll", 104_960, "binary"),
    ("", "libssh2-1.dll", 221_696, "binary"),
    ("", "quazip.dll", 309_248, "binary"),
    ("", "libeay32.dll", 1_330_688, "binary"),
    ("", "ssleay32.dll", 332_800, "binary"),
    ("clientslibs", "libpq.dll", 209_408, "binary"),
    ("clientslibs", "postgre_funcs.fc", 23_911, "text"),
    ("platforms", "qwindows.dll", 1_150_976, "binary"),
    ("sqldrivers", "psqlplugin.dll", 54_784, "binary"),
    ("sqldrivers", "qsqloci.dll", 81_920, "binary"),
    ("sqldrivers", "qsqlodbc.dll", 94_208, "binary"),
    ("sqldrivers", "qsqlpsql.dll", 84_992, "binary"),
    ("tools", "addr2line.exe", 1_019_904, "binary"),
    ("tools", "vq_list.sh", 2_317, "text"),
]

SERVICEINFO_BYTES = 602

WORDS = (b"select insert update delete from where join table index view begin end "
         b"return if then else for loop raise notice perform declare language plpgsql "
         b"vantorel orvelstane record text integer bigint boolean null not and or ").split()


def code_like(rng, dictionary, n):
    """Bytes that an LZ coder finds again: runs copied from a per-file
    dictionary of 'instructions', with a few fresh bytes between them."""
    out = bytearray()
    while len(out) < n:
        start = rng.randrange(len(dictionary) - 64)
        out += dictionary[start:start + rng.randrange(8, 64)]
        out += rng.randbytes(rng.randrange(0, 3))
    return bytes(out[:n])


def binary(rng, n):
    """A PE-like file: about 60 % code and tables, 28 % already-compressed
    data, 12 % zero padding, in blocks of 4 KB."""
    dictionary = rng.randbytes(16384)
    out = bytearray(b"MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00")
    while len(out) < n:
        block = min(4096, n - len(out))
        pick = rng.random()
        if pick < 0.60:
            out += code_like(rng, dictionary, block)
        elif pick < 0.88:
            out += rng.randbytes(block)
        else:
            out += bytes(block)
    return bytes(out[:n])


def packed(rng, n):
    """A help file: LZX-compressed pages, nearly incompressible."""
    if n <= 1 << 24:
        return (b"ITSF\x03\x00\x00\x00" + rng.randbytes(n))[:n]
    chunks = [b"ITSF\x03\x00\x00\x00"]
    left = n - 8
    while left > 0:  # randbytes takes at most 256 MB at a time
        chunks.append(rng.randbytes(min(left, 1 << 24)))
        left -= len(chunks[-1])
    return b"".join(chunks)


def text(rng, n):
    lines = bytearray()
    while len(lines) < n:
        line = b" ".join(rng.choice(WORDS) for _ in range(rng.randrange(3, 12)))
        lines += line + b";\n"
    return bytes(lines[:n])


def host_name(first_label, length):
    """A dotted name of exactly `length` characters ending in the maker's
    domain; the length only matters for the file's size."""
    tail = b".vantorel.example"
    labels = bytearray(first_label)
    i = 0
    while len(labels) + len(tail) + 5 <= length:
        labels += b".n%03d" % i
        i += 1
    labels[len(first_label):len(first_label)] = b"x" * (length - len(labels) - len(tail))
    return bytes(labels) + tail


def serviceinfo():
    # Two CRLF lines as the application reads them; the host names are long
    # only so that the file has the shipped file's length.
    head = b"serviceinfo = "
    site = b"sitesinfo = "
    rest = SERVICEINFO_BYTES - len(head) - len(site) - len(b"\r\n") * 2 - len(b":80")
    update_host = host_name(b"updates", rest // 2)
    site_host = host_name(b"www", rest - rest // 2)
    data = head + update_host + b"\r\n" + site + site_host + b":80\r\n"
    assert len(data) == SERVICEINFO_BYTES, len(data)
    return data


def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def small_files():
    rng = random.Random(f"{SEED}:small")
    # An uninstaller of its own, as in every payload here, so that the build
    # adds none and the written files are exactly these.
    files = [("", "Vantorel.exe", 24_576, "binary"), ("", "Uninstall.exe", 24_576, "binary")]
    for i in range(1, 998):
        size = rng.randrange(2048, 24577)
        files.append((f"mod{i % 10}", f"part{i:03d}.{'txt' if i % 7 == 0 else 'dll'}", size,
                      "text" if i % 7 == 0 else "binary"))
    return files


LARGE_FILES = [
    ("", "Vantorel.exe", 576_459, "binary"),
    ("", "Uninstall.exe", 181_248, "binary"),
    ("data", "large.bin", 512 * 1048576, "packed"),
]


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] not in ("bench", "small", "large")):
        sys.exit("usage: make_payload.py OUTDIR [bench|small|large]")
    out = sys.argv[1]
    kind = sys.argv[2] if len(sys.argv) == 3 else "bench"
    app = os.path.join(out, "app")
    work = os.path.join(out, "work")

    if kind == "bench":
        files = FILES
        fixed = sum(size for _, _, size, _ in FILES if size is not None)
        sizes = {name: (size if size is not None else TOTAL_BYTES - fixed) for _, name, size, _ in FILES}
        assert sum(sizes.values()) == TOTAL_BYTES and len(FILES) == 27
    else:
        files = small_files() if kind == "small" else LARGE_FILES
        sizes = {name: size for _, name, size, _ in files}
        assert len(sizes) == len(files)

    # A file that is no longer in the list must not stay in the folder.
    wanted = {os.path.join(app, folder, name) for folder, name, _, _ in files}
    for root, _, names in os.walk(app):
        for name in names:
            if os.path.join(root, name) not in wanted:
                os.remove(os.path.join(root, name))

    makers = {"binary": binary, "packed": packed, "text": text}
    raw = packed_bytes = 0
    for folder, name, _, maker in files:
        # One generator per file, seeded by its name: a size change in one
        # file leaves the others' bytes as they were.
        rng = random.Random(f"{SEED}:{folder}/{name}")
        data = makers[maker](rng, sizes[name])
        assert len(data) == sizes[name]
        write_if_changed(os.path.join(app, folder, name), data)
        raw += len(data)
        # Not worth the time for the large file, which is incompressible.
        packed_bytes += len(zlib.compress(data, 6)) if maker != "packed" or len(data) < 1 << 24 else len(data)
    write_if_changed(os.path.join(work, "workdir", "serviceinfo"), serviceinfo())

    print(f"make_payload: {kind}, {len(files)} program files, {raw:,} bytes in {app}; "
          f"zlib -6 would make {packed_bytes:,} bytes ({packed_bytes / raw:.0%}); "
          f"work data {SERVICEINFO_BYTES} bytes in {work}")


if __name__ == "__main__":
    main()
