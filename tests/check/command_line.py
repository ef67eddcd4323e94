#!/usr/bin/env python3
"""zumcheck from the command line: the example models and their merge pass, a broken model is
reported on standard output, argument files are read as zumcat reads them, and the exit
statuses and the options behave as documented.

Usage: command_line.py ZUMCHECK ZUMCAT EXAMPLES_DIR VERSION
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import plain_env, run as run_program  # noqa: E402 - found beside the other scripts

USAGE = "usage: zumcheck [-h] [--version] [-q] [-v] [*.arg...] zumfile...\n"


def main():
    zumcheck, zumcat, examples = (os.path.abspath(a) for a in sys.argv[1:4])
    version = sys.argv[4]
    failures = []
    env = plain_env()

    with tempfile.TemporaryDirectory(prefix="zumcheck-cli-") as work:
        for name in os.listdir(examples):
            if not name.startswith("merged."):
                shutil.copy(os.path.join(examples, name), work)

        def run(program, *args):
            done = run_program([program, *args], cwd=work, env=env,
                               capture_output=True, text=True, timeout=60)
            return done.returncode, done.stdout, done.stderr

        def expect(what, got, status, stdout="", stderr=""):
            if got != (status, stdout, stderr):
                failures.append(f"{what}: got {got!r}, expected {(status, stdout, stderr)!r}")

        expect("the examples", run(zumcheck, "cube.zum", "pyramid.zum"), 0)
        expect("-v on the examples", run(zumcheck, "-v", "cube.zum", "pyramid"), 0,
               "cube.zum: consistent\npyramid.zum: consistent\n2 models, 0 problems\n")

        status, _, err = run(zumcat, "-o", "merged", "cube.zum", "pyramid.zum")
        if status != 0:
            failures.append(f"zumcat could not merge the examples: {err}")
        with open(os.path.join(work, "merged.ply")) as f:
            if not any(line.startswith("c ") for line in f):
                failures.append("merged.ply holds no hexadecimal flag: the merge case proves less")
        expect("the merged examples", run(zumcheck, "merged"), 0)

        # The examples with CR-LF line ends: consistent, and merged to the same bytes.
        crlf = os.path.join(work, "crlf")
        os.mkdir(crlf)
        for name in os.listdir(examples):
            if not name.startswith("merged."):
                with open(os.path.join(examples, name), "rb") as f:
                    text = f.read()
                with open(os.path.join(crlf, name), "wb") as f:
                    f.write(text.replace(b"\n", b"\r\n"))
        # Names in a description file are relative to the working directory.
        done = run_program([zumcheck, "cube.zum", "pyramid.zum"], cwd=crlf, env=env,
                           capture_output=True, text=True, timeout=60)
        expect("the examples with CR-LF line ends", (done.returncode, done.stdout, done.stderr), 0)
        done = run_program([zumcat, "-o", "merged", "cube.zum", "pyramid.zum"],
                           cwd=crlf, env=env, capture_output=True, timeout=60)
        # Nothing on standard error after the banner line.
        if (done.returncode, done.stderr.partition(b"\n")[2]) != (0, b""):
            failures.append(f"merging the CR-LF examples: {done.returncode}, {done.stderr!r}")
        for ext in ["zum", "ply", "mat", "grp"]:
            with open(os.path.join(work, "merged." + ext), "rb") as lf, \
                    open(os.path.join(crlf, "merged." + ext), "rb") as crlf_merged:
                if lf.read() != crlf_merged.read():
                    failures.append(f"merged.{ext} of the CR-LF examples differs from the LF one")
        # A model without polygons merged first, and that merge merged again after the pyramid:
        # its own group's empty range 0--1 moves with the polygons before it, still empty.
        for name, text in [("empty.zum", "PLY=empty.ply\nMAT=empty.mat\nGRP=empty.grp\nNTEX=0\n"),
                           ("empty.ply", "1 1 0\n0 0 0\n0 0 1\n"), ("empty.mat", "0\n"),
                           ("empty.grp", "0\n")]:
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        for args in (["-o", "first", "empty", "cube"], ["-o", "again", "pyramid", "first"]):
            status, _, err = run(zumcat, *args)
            if status != 0 or err.count("\n") != 1:
                failures.append(f"zumcat {' '.join(args)}: {status}, {err}")
        with open(os.path.join(work, "pyramid.ply")) as f:
            pyramid = int(next(line for line in f if line[0].isdigit()).split()[2])
        with open(os.path.join(work, "again.grp")) as f:
            if f"empty 1 0\n{pyramid}-{pyramid - 1}\n" not in f.read():
                failures.append("again.grp: the empty range did not move as one")
        expect("a merge holding the empty range 0--1, merged again", run(zumcheck, "first", "again"),
               0)

        # A polygon line lost from the pyramid.
        with open(os.path.join(work, "pyramid.ply")) as f:
            lines = f.readlines()
        with open(os.path.join(work, "pyramid.ply"), "w") as f:
            f.writelines(lines[:-1])
        report = "pyramid.ply:3: declares 5 polygons, but the file holds 4\n"
        expect("a broken model", run(zumcheck, "cube", "pyramid"), 1, report)
        expect("-q", run(zumcheck, "-q", "cube", "pyramid"), 1)
        expect("a missing description file", run(zumcheck, "gone", "pyramid"), 2, report,
               "can't open gone.zum: No such file or directory\n")
        expect("-q and a missing description file", run(zumcheck, "-q", "gone.zum"), 2, "",
               "can't open gone.zum: No such file or directory\n")

        # Argument files, expanded as zumcat expands them: options too, no nesting, and one
        # that cannot be opened leaves models unchecked.
        for name, text in [("all.arg", "pyramid.zum  # the broken one\ncube.zum\npyramid\n"),
                           ("outer.arg", "all.arg\n"), ("quiet.arg", "-q\n")]:
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        expect("an argument file", run(zumcheck, "all.arg"), 1, report + report)
        expect("options in an argument file", run(zumcheck, "quiet.arg", "all.arg"), 1)
        expect("an argument file naming another", run(zumcheck, "outer.arg", "cube"), 2, "",
               "can't open all.zum: No such file or directory\n")
        expect("a missing argument file", run(zumcheck, "gone.arg", "cube"), 2, "",
               "can't open gone.arg\n")
        # -v: each model's verdict after its problems, in the order of the expanded list.
        verdicts = ("pyramid.zum: 1 problem\ncube.zum: consistent\npyramid.zum: 1 problem\n"
                    "gone.zum: unreadable\n")
        expect("-v", run(zumcheck, "-v", "all.arg", "gone"), 2,
               report + "pyramid.zum: 1 problem\ncube.zum: consistent\n" + report +
               "pyramid.zum: 1 problem\ngone.zum: unreadable\n"
               "4 models, 2 problems, 1 unreadable\n",
               "can't open gone.zum: No such file or directory\n")
        expect("-v with -q", run(zumcheck, "quiet.arg", "-v", "all.arg", "gone"), 2,
               verdicts + "4 models, 2 problems, 1 unreadable\n",
               "can't open gone.zum: No such file or directory\n")
        expect("a missing argument file alone", run(zumcheck, "-q", "gone.arg"), 2, "",
               "can't open gone.arg\n" + USAGE)

        expect("no model", run(zumcheck), 2, "", USAGE)
        expect("only options", run(zumcheck, "-q"), 2, "", USAGE)
        expect("an unknown option", run(zumcheck, "-x", "cube"), 2, "",
               "unknown option '-x'\n" + USAGE)
        expect("--version", run(zumcheck, "-q", "--version", "-x", "gone"), 0,
               f"zumcheck {version}\n")
        expect("--version not first among the words", run(zumcheck, "cube", "--version"), 2, "",
               "can't open --version.zum: No such file or directory\n")
        status, out, err = run(zumcheck, "-h", "-x")
        if status != 0 or not out.startswith(USAGE) or err:
            failures.append(f"-h: got {(status, out, err)!r}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
