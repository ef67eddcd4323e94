#!/usr/bin/env python3
"""Strict mode: every message that leaves zumcat's exit status at 0 makes it 1 under -s.

    strict_test.py ZUMCAT

Each row is a run that writes one kind of warning. Without -s it ends with status 0 and puts the
merged model in place; with -s it writes the same messages, ends with status 1, and leaves the
earlier model as it was. A run without any warning ends with 0 under -s too.
"""
import os
import sys
import tempfile

from harness import plain_env, report, run as run_program

MODEL = {
    "m.zum": "PLY=m.ply\nMAT=m.mat\nGRP=m.grp\nNTEX=1\nTEX[0]=wood.tex\n",
    "m.ply": "2 1 1\n0 0 0\n1 0 0\n0 0 1\n0 0 1 1 0 0 0 0 0\n",
    "m.mat": "1\n0 0 A T 0 0 0\n",
    "m.grp": "1\nall 1 1\n0\n",
}

OLD = {"out.zum": "old\n", "out.ply": "old\n", "out.mat": "old\n", "out.grp": "old\n"}

# name, extra files, arguments, the warning zumcat writes
ROWS = [
    ("no warning", {}, ["m.zum"], b""),
    ("input that can't be opened", {}, ["missing.zum", "m.zum"],
     b"can't open missing.zum\nmissing.zum: No such file or directory\n"),
    ("file named by a description that can't be opened", {"p.zum": "PLY=gone.ply\n"},
     ["p.zum", "m.zum"], b"can't open gone.ply\ngone.ply: No such file or directory\n"),
    ("argument file that can't be opened", {}, ["gone.arg", "m.zum"], b"can't open gone.arg\n"),
    ("texture line without =", {"t.zum": "NTEX=1\nTEX[0]\n"}, ["t.zum", "m.zum"],
     b"? TEX[0]\n"),
    ("second PLY= line", {"s.zum": "PLY=m.ply\nPLY=m.ply\n"}, ["s.zum"],
     b"s.zum: ignoring a second PLY= line: PLY=m.ply\n"),
    ("polygon line without nine integers", {"b.zum": "PLY=b.ply\n", "b.ply": "0 0 1\n1 2 3\n"},
     ["b.zum"],
     b"b.ply:2: polygon line does not hold nine integers; the missing ones are written as 0\n"),
    ("number past the 64-bit range", {"h.zum": "NTEX=99999999999999999999\n"}, ["h.zum"],
     b"h.zum:1: number past the 64-bit range; held at its limit\n"),
    ("flags of digits alone beside flags with letters",
     {"f.zum": "PLY=f.ply\n", "f.ply": "0 0 2\nc 0 0 0 0 0 0 0 0\n12 0 0 0 0 0 0 0 0\n"}, ["f.zum"],
     b"f.ply:3: 1 flag of digits alone from 10 up, in a file that also holds flags with letters, "
     b"read in decimal; -x reads it in hexadecimal\n"),
    ("output that is an input", {}, ["-o", "m.zum", "m.zum"],
     b"output m.zum is the same file as the input m.zum\n"
     b"output m.ply is the same file as the input m.ply\n"
     b"output m.mat is the same file as the input m.mat\n"
     b"output m.grp is the same file as the input m.grp\n"),
]


def run(work, args):
    proc = run_program([ZUMCAT] + args, cwd=work, env=plain_env(TMPDIR=work),
                       capture_output=True, timeout=120)
    return proc.returncode, proc.stderr.split(b"\n", 1)[1]


def snapshot(work):
    found = {}
    for name in sorted(os.listdir(work)):
        with open(os.path.join(work, name), "rb") as f:
            found[name] = f.read()
    return found


def main():
    failures = []
    for name, extra, args, warning in ROWS:
        results = {}
        for strict in (False, True):
            with tempfile.TemporaryDirectory(prefix="zumstrict-") as work:
                for file, text in {**MODEL, **OLD, **extra}.items():
                    with open(os.path.join(work, file), "w") as f:
                        f.write(text)
                before = snapshot(work)
                status, err = run(work, (["-s"] if strict else []) + args)
                after = snapshot(work)
                results[strict] = (status, err, after != before)
        want_strict = 1 if warning else 0
        for strict, (status, err, changed) in results.items():
            label = f"{name}{' with -s' if strict else ''}"
            if err != warning:
                failures.append(f"{label}: messages {err!r}, expected {warning!r}")
            want = want_strict if strict else 0
            if status != want:
                failures.append(f"{label}: status {status}, expected {want}")
            if changed != (want == 0):
                failures.append(f"{label}: the files were {'' if changed else 'not '}replaced")
    return report("strict mode failed:", failures)


if __name__ == "__main__":
    ZUMCAT = os.path.abspath(sys.argv[1])
    sys.exit(main())
