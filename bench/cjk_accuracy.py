#!/usr/bin/env python3
"""How many files of the CJK corpus each detector reads right: qirt's (bench's `detect`, or
any program that prints "seconds<TAB>encoding<TAB>path" lines), chardet and
charset-normalizer (python3-chardet, python3-charset-normalizer). The corpus is the one the
engine tests use (tests/engine/data/cjk), written out in each encoding of its language, with
CR LF for code page 932. A file reads right when its bytes, decoded in the encoding named,
give back the text.

Usage: /usr/bin/python3 bench/cjk_accuracy.py DETECT [DETECT...]
"""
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
        for codec, data in variants:
            out = os.path.join(folder, f"{name}.{codec}")
            with open(out, "wb") as f:
                f.write(data)
            expected = data.decode("utf-8-sig" if codec == "utf-8-bom" else codec)
            files.append((out, f"{lang}/{size}/{codec}", expected))
    return files


def reads(data, name, expected):
    if not name:
        return False
    codec = ALIASES.get(name.lower(), name.lower())
    try:
        return data.decode(codec).lstrip("\ufeff") == expected.lstrip("\ufeff")
    except (LookupError, UnicodeDecodeError):
        return False


def main():
    import chardet
    import charset_normalizer
    folder = tempfile.mkdtemp(prefix="qirt-cjk-")
    files = corpus(folder)
    answers = collections.defaultdict(dict)
    for program in sys.argv[1:]:
        out = subprocess.run([program] + [f for f, _, _ in files], capture_output=True, text=True).stdout
        for line in out.splitlines():
            _, name, path = line.split("\t", 2)
            answers[program][path] = name
    for path, _, _ in files:
        data = open(path, "rb").read()
        answers["chardet"][path] = chardet.detect(data)["encoding"]
        best = charset_normalizer.from_bytes(data).best()
        answers["charset-normalizer"][path] = best.encoding if best else None
    print(f"{len(files)} files")
    for detector, found in answers.items():
        wrong = [(kind, found.get(path)) for path, kind, expected in files
                 if not reads(open(path, "rb").read(), found.get(path), expected)]
        print(f"{detector}: {len(files) - len(wrong)} of {len(files)} right")
        for kind, name in collections.Counter(wrong).most_common(12):
            print(f"    wrong: {kind[0]} as {kind[1]}")


if __name__ == "__main__":
    main()
