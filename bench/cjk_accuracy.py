#!/usr/bin/env python3
"""How many files of the CJK corpus each detector reads right: qirt's (bench's `detect`, or
any program that prints "seconds<TAB>encoding<TAB>path" lines), chardet and
charset-normalizer (python3-chardet, python3-charset-normalizer). The corpus is the one the
engine tests use (tests/engine/data/cjk), written out in each encoding of its language, with
CR LF for code page 932: clean, and damaged as real files are (a stray byte between two lines,
a Latin-1 word among them, the last character cut short, five damaged places in a text of
20 KiB and more). A clean file reads right when its bytes, decoded in the encoding named, give
back the text; a damaged one when the encoding named is that of its clean copy.

Usage: /usr/bin/python3 bench/cjk_accuracy.py DETECT [DETECT...]
"""
import codecs
import collections
import glob
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ENCODINGS = {"ja": ["cp932", "euc_jp"], "zh-cn": ["gb18030"], "zh-tw": ["big5"], "ko": ["cp949"]}
# Names the detectors give, as Python knows the codecs (qirt names CP950 for Big5).
ALIASES = {"cp950": "big5", "windows-31j": "cp932", "shift_jis": "cp932", "uhc": "cp949",
           "euc-kr": "cp949", "gb2312": "gb18030", "gbk": "gb18030", "utf-8-sig": "utf-8"}


def stray_byte(data, eol):
    middle = data.find(b"\n", len(data) // 2) + 1 or len(data)
    return data[:middle] + b"\xff" + eol + data[middle:]


def foreign_word(data, eol):
    middle = data.find(b"\n", len(data) // 2) + 1 or len(data)
    return data[:middle] + b"caf\xe9" + eol + data[middle:]


def in_places(data, _eol):
    while len(data) < 20 << 10:
        data += data
    for place in range(1, 6):
        at = data.find(b"\n", len(data) * place // 6) + 1
        if at:
            data = data[:at] + b"\xff\x80" + data[at:]
    return data


DAMAGES = {"clean": None, "stray byte": stray_byte, "foreign word": foreign_word,
           "cut last character": None, "damaged in places": in_places}


def corpus(folder):
    files = []
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/engine/data/cjk/*.txt"))):
        name = os.path.basename(path)[:-4]
        lang = name.rsplit("-", 2)[0]
        size = name.rsplit("-", 2)[1]
        text = open(path, encoding="utf-8").read()
        variants = [("utf-8", text.encode()), ("utf-8-bom", b"\xef\xbb\xbf" + text.encode())]
        for codec in ENCODINGS[lang]:
            body = text.replace("\n", "\r\n") if codec == "cp932" else text
            variants.append((codec, body.encode(codec)))
        stripped = text.rstrip("\n ")
        for codec, data in variants:
            eol = b"\r\n" if codec == "cp932" else b"\n"
            encoded = codec if codec != "utf-8-bom" else "utf-8"
            for damage, make in DAMAGES.items():
                if damage == "clean":
                    damaged = data
                elif damage == "cut last character":
                    if not stripped or ord(stripped[-1]) < 0x80:
                        continue
                    body = stripped.replace("\n", "\r\n") if codec == "cp932" else stripped
                    damaged = (data[:3] if codec == "utf-8-bom" else b"") + body.encode(encoded)[:-1]
                else:
                    damaged = make(data, eol)
                out = os.path.join(folder, f"{name}.{codec}.{damage.replace(' ', '-')}")
                with open(out, "wb") as f:
                    f.write(damaged)
                expected = data.decode("utf-8-sig" if codec == "utf-8-bom" else codec)
                files.append((out, (codec, damage), expected))
    return files


def reads(data, name, expected):
    if not name:
        return False
    codec = ALIASES.get(name.lower(), name.lower())
    try:
        return data.decode(codec).lstrip("\ufeff") == expected.lstrip("\ufeff")
    except (LookupError, UnicodeDecodeError):
        return False


def right(path, kind, expected, name):
    """A clean file must decode to its text; a damaged one must be named in its encoding."""
    codec, damage = kind
    if damage == "clean":
        return reads(open(path, "rb").read(), name, expected)
    if not name:
        return False
    want = "utf-8" if codec == "utf-8-bom" else codec
    try:
        return codecs.lookup(ALIASES.get(name.lower(), name.lower())).name == codecs.lookup(want).name
    except LookupError:
        return False


def main():
    import chardet
    import charset_normalizer
    folder = tempfile.mkdtemp(prefix="qirt-cjk-")
    files = corpus(folder)
    answers = collections.defaultdict(dict)
    for program in sys.argv[1:]:
        paths = [f for f, _, _ in files]
        for start in range(0, len(paths), 2000):
            out = subprocess.run([program] + paths[start:start + 2000], capture_output=True,
                                 text=True).stdout
            for line in out.splitlines():
                _, name, path = line.split("\t", 2)
                answers["qirt" if len(sys.argv) == 2 else program][path] = name
    for path, _, _ in files:
        data = open(path, "rb").read()
        answers["chardet"][path] = chardet.detect(data)["encoding"]
        best = charset_normalizer.from_bytes(data).best()
        answers["charset-normalizer"][path] = best.encoding if best else None
    detectors = list(answers)
    print(f"{len(files)} files")
    print("| encoding | damage | " + " | ".join(detectors) + " |")
    print("|---|---|" + "---|" * len(detectors))
    kinds = sorted({kind for _, kind, _ in files}, key=lambda k: (k[0], list(DAMAGES).index(k[1])))
    totals = collections.Counter()
    for kind in kinds:
        group = [(p, e) for p, k, e in files if k == kind]
        cells = []
        for detector in detectors:
            ok = sum(right(p, kind, e, answers[detector].get(p)) for p, e in group)
            totals[detector] += ok
            cells.append(f"{ok}/{len(group)}")
        print(f"| {kind[0]} | {kind[1]} | " + " | ".join(cells) + " |")
    print("| all | | " + " | ".join(f"{totals[d]}/{len(files)}" for d in detectors) + " |")


if __name__ == "__main__":
    main()
