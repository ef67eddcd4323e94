#!/usr/bin/env python3
"""Fault injection: zumcat given outputs it cannot write, scratch files it cannot create, hostile
inputs, and a kill in the middle of a merge.

    fault_test.py ZUMCAT [CASE...]

Every case runs in a fresh directory with a fresh, private TMPDIR, and every run of zumcat
checks that no scratch file is left there, whatever its outcome.
"""
import errno
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from harness import EMULATOR, WINE, run as run_program, scratch_left, start

ZUMCAT = None
CASES = []


def case(fn):
    CASES.append(fn)
    return fn


class Failure(Exception):
    pass


class Skip(Exception):
    """A case that cannot run on this build: reported by name with the reason, never silently."""


# What a Windows build run under wine cannot be given.
NO_FULL_DEVICE = "no device that is always full on Windows, where a symbolic link is replaced"
NO_SIZE_LIMIT = "no file size limit on Windows (wine turns the limit's error into an I/O error)"
NO_FIFO = "no FIFO, /proc or stop signals on Windows"


def check(condition, what):
    if not condition:
        raise Failure(what)


def short(value, limit=600):
    text = repr(value)
    return text if len(text) <= limit else text[:limit] + f"... ({len(text)} characters)"


def check_equal(got, expected, what):
    if got != expected:
        raise Failure(f"{what}:\n  expected {short(expected)}\n  got      {short(got)}")


class Dir:
    """The case's working directory and its private TMPDIR."""

    def __init__(self, root):
        self.path = os.path.join(root, "work")
        self.tmp = os.path.join(root, "tmp")
        os.mkdir(self.path)
        os.mkdir(self.tmp)

    def file(self, name, data):
        path = os.path.join(self.path, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return path

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.lexists(os.path.join(self.path, name))

    def env(self, tmpdir=None):
        env = dict(os.environ, LC_ALL="C", TMPDIR=self.tmp if tmpdir is None else tmpdir)
        # A sanitizer build must stop at its first report; a clean run says nothing.
        env.setdefault("ASAN_OPTIONS", "halt_on_error=1:abort_on_error=1")
        env.setdefault("UBSAN_OPTIONS", "halt_on_error=1:print_stacktrace=1")
        return env

    def scratch_left(self):
        return scratch_left(self.tmp)

    def run(self, *args, tmpdir=None, preexec=None, stdout=subprocess.PIPE, exe=None,
            timeout=120, writing=None):
        """Runs zumcat, with ZUMCAT_WRITING=writing if given; returns (status, stdout, stderr
        after the banner line)."""
        env = self.env(tmpdir)
        if writing is not None:
            env["ZUMCAT_WRITING"] = writing
        proc = run_program([exe or ZUMCAT, *args], cwd=self.path,
                           env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                           stderr=subprocess.PIPE, timeout=timeout, preexec_fn=preexec)
        check(proc.returncode >= 0, f"zumcat died of signal {-proc.returncode}: "
                                    f"{proc.stderr.decode(errors='replace')[-2000:]}")
        banner, _, rest = proc.stderr.partition(b"\n")
        check(banner.startswith(b"zumcat"), f"the first line of stderr is not the banner: {banner!r}")
        check_equal(self.scratch_left(), [], "scratch files left in TMPDIR")
        return proc.returncode, proc.stdout, rest


# A small complete model: two vertices, one normal, two polygons, a textured material, a group.
MODEL = {
    "m.zum": "@ZUM940102\nPLY=m.ply\nMAT=m.mat\nGRP=m.grp\nNTEX=1\nTEX[0]=wood.tex\n",
    "m.ply": "@PLY940102\n2 1 2\n0 0 0\n1 0 0\n0 0 1\n1 0 1 1 0 0 0 0 0\n2 1 0 0 1 0 0 0 0\n",
    "m.mat": "@MAT940801\n1\n0-1 0 A T 0 0 0\n",
    "m.grp": "@GRP940102\n1\nhalf 1 1\n1\n",
}


def write_model(d, files=MODEL):
    for name, text in files.items():
        d.file(name, text)


def merged_counts(d, base="out"):
    """The header counts of a merged model: (vertices, normals, polygons, materials, groups,
    textures)."""
    ply = d.read(base + ".ply").split(b"\n")
    mat = d.read(base + ".mat").split(b"\n")
    grp = d.read(base + ".grp").split(b"\n")
    zum = d.read(base + ".zum").split(b"\n")
    check_equal(zum[4][:5], b"NTEX=", "fifth line of the description")
    return tuple(map(int, ply[2].split())) + (int(mat[2]), int(grp[2]), int(zum[4][5:]))


# --- outputs that cannot be written -------------------------------------------------------------

def listing(d):
    """Every name in the working directory, hidden ones included, with its bytes."""
    return {name: d.read(name) if os.path.isfile(os.path.join(d.path, name)) else None
            for name in sorted(os.listdir(d.path))}


# An earlier merged model that a failed run must leave as it was.
# The two ways of writing the material and group files (ZUMCAT_WRITING): one after the other,
# and at once, the group file on a thread of its own, its messages held until the material
# file is done.
WRITINGS = ["in-turn", "side-by-side"]

OLD_MODEL = {"out.zum": "old description\n", "out.ply": "old polygons\n",
             "out.mat": "old materials\n", "out.grp": "old groups\n"}


@case
def output_cannot_be_opened(root):
    for setup, old, args, message in [
        # -o into a directory that does not exist: nothing is created on the way.
        (None, {}, ["-o", "nodir/res", "m.zum"],
         b"can't open nodir/res.zum\nnodir/res.zum: No such file or directory\n"),
        # The output name is a directory.
        ("out.zum", {}, ["m.zum"], b"can't open out.zum\nout.zum: Is a directory\n"),
        # A later output is a directory: the earlier ones are not left behind.
        ("out.ply", {}, ["m.zum"], b"can't open out.ply\nout.ply: Is a directory\n"),
        # The third fails beside an earlier model: all four old files stay as they were.
        ("out.mat", {k: v for k, v in OLD_MODEL.items() if k != "out.mat"}, ["m.zum"],
         b"can't open out.mat\nout.mat: Is a directory\n"),
    ]:
        d = Dir(tempfile.mkdtemp(dir=root))
        write_model(d)
        write_model(d, old)
        if setup:
            os.mkdir(os.path.join(d.path, setup))
        before = listing(d)
        status, _, err = d.run(*args)
        check_equal((status, err), (1, message), f"zumcat {' '.join(args)}")
        check_equal(listing(d), before, f"the directory after zumcat {' '.join(args)}")


@case
def output_on_a_full_disk(root):
    if WINE:
        raise Skip(NO_FULL_DEVICE)
    # Each output in turn is a symbolic link to /dev/full, where every write fails, and then the
    # material and the group file both: with the group file written after the material file or
    # beside it, its failure is told only once the material file was written.
    for writing in WRITINGS:
        for full in [["zum"], ["ply"], ["mat"], ["grp"], ["mat", "grp"]]:
            d = Dir(tempfile.mkdtemp(dir=root))
            write_model(d)
            for ext in full:
                os.symlink("/dev/full", os.path.join(d.path, "out." + ext))
            status, _, err = d.run("m.zum", writing=writing)
            check_equal((status, err),
                        (1, f"can't write out.{full[0]}: No space left on device\n".encode()),
                        f"{' and '.join('out.' + ext for ext in full)} on a full disk, {writing}")


@case
def standard_output_on_a_full_disk(root):
    # The notices of verbose mode, and --version, on a standard output that the caller made
    # /dev/full (on Windows too: the caller's redirection, not a name zumcat opens).
    d = Dir(root)
    write_model(d)
    with open("/dev/full", "wb") as full:
        status, _, err = d.run("-v", "m.zum", stdout=full)
    check_equal((status, err), (1, b"concating m.zum to out.zum, ply, mat, grp\n"
                                   b"can't write standard output: No space left on device\n"),
                "standard output on a full disk")
    with open("/dev/full", "wb") as full:
        status, _, err = d.run("--version", stdout=full)
    check_equal((status, err), (1, b"can't write standard output: No space left on device\n"),
                "--version on a full disk")


def file_size_limit(limit):
    def preexec():
        # Writes past the limit fail with EFBIG instead of killing the process.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return preexec


def big_model(d, nvert):
    vertex = "0.125 0.25 0.5\n"
    d.file("big.zum", "PLY=big.ply\n")
    d.file("big.ply", f"{nvert} 0 0\n" + vertex * nvert)
    return nvert * len(vertex)


@case
def scratch_or_output_grows_past_the_file_size_limit(root):
    if WINE:
        raise Skip(NO_SIZE_LIMIT)
    # A polygon file given as a pipe is copied to the scratch file whole before any output is
    # made: its vertices alone pass the limit, and the copy fails.
    d = Dir(tempfile.mkdtemp(dir=root))
    size = big_model(d, 20000)
    os.rename(os.path.join(d.path, "big.ply"), os.path.join(d.path, "big.data"))
    os.mkfifo(os.path.join(d.path, "big.ply"))
    feeder = subprocess.Popen(["sh", "-c", "cat big.data > big.ply"], cwd=d.path)
    try:
        status, _, err = d.run("big.zum", preexec=file_size_limit(size // 2))
    finally:
        feeder.kill()
        feeder.wait()
    check_equal(status, 1, "status when a scratch file can't grow")
    check(re.fullmatch(rb"can't write " + re.escape(d.tmp.encode()) +
                       rb"/zumcat\.\w{6}: File too large\n", err), f"message: {err!r}")
    check(not d.exists("out.zum"), "outputs opened after the scratch files failed")

    # The merged polygon file with its header does not fit (its input, read where it lies, or
    # copied, does).
    d = Dir(tempfile.mkdtemp(dir=root))
    size = big_model(d, 20000)
    status, _, err = d.run("big.zum", preexec=file_size_limit(size + 10))
    check_equal((status, err), (1, b"can't write out.ply: File too large\n"),
                "the merged polygon file past the limit")


def sanitized():
    with open(ZUMCAT, "rb") as f:
        binary = f.read()
    return b"__asan_init" in binary or b"__tsan_init" in binary


@case
def memory_exhausted(root):
    if sanitized():
        raise Skip("a sanitizer build reserves more address space than the limit allows")
    if EMULATOR:
        raise Skip("the emulator's own code buffer needs more address space than the limit allows")
    d = Dir(root)
    d.file("big.zum", "PLY=big.ply\n")
    d.file("big.ply", b"1 0 0\n" + b"x" * (200 << 20) + b"\n")

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (100 << 20, 100 << 20))
    status, _, err = d.run("big.zum", preexec=limit)
    check_equal((status, err), (1, b"out of memory\n"), "a line longer than memory allows")


# --- scratch files that cannot be created -------------------------------------------------------

def as_nobody():
    os.setgid(65534)
    os.setuid(65534)


@case
def scratch_files_cannot_be_created(root):
    if WINE:
        raise Skip("wine makes its server's folder in TMPDIR: it does not start where TMPDIR is "
                   "missing or no directory, nor as another user")
    d = Dir(root)
    write_model(d)
    regular = d.file("plain", "not a directory\n")
    rows = [(os.path.join(d.tmp, "missing"), None, "No such file or directory"),
            (regular, None, "Not a directory")]
    readonly = os.path.join(root, "readonly")
    os.mkdir(readonly, 0o555)
    exe = ZUMCAT
    if os.geteuid() != 0:
        rows.append((readonly, None, "Permission denied"))
    else:
        # Root writes into any directory: run as nobody, for whom it really is read-only, from a
        # copy of zumcat that nobody can reach.
        exe = shutil.copy(ZUMCAT, os.path.join(root, "zumcat"))
        os.chmod(exe, 0o755)
        os.chmod(d.path, 0o777)
        rows.append((readonly, as_nobody, "Permission denied"))
    for tmpdir, preexec, reason in rows:
        status, _, err = d.run("m.zum", tmpdir=tmpdir, preexec=preexec, exe=exe)
        check_equal((status, err),
                    (1, f"can't create temporary file in {tmpdir}: {reason}\n".encode()),
                    f"TMPDIR={tmpdir}")
        check(not d.exists("out.zum"), "an output was opened without scratch files")
    os.rmdir(readonly)


# --- hostile inputs -----------------------------------------------------------------------------

@case
def inputs_that_are_directories(root):
    d = Dir(root)
    write_model(d)
    os.mkdir(os.path.join(d.path, "d.zum"))
    os.mkdir(os.path.join(d.path, "dir.arg"))
    os.mkdir(os.path.join(d.path, "sub"))
    d.file("p.zum", "NTEX=3\nPLY=sub\nNTEX=5\n")
    status, _, err = d.run("dir.arg", "d.zum", "p.zum", "m.zum")
    check_equal((status, err), (0, b"can't open dir.arg\n"
                                   b"can't open d.zum\nd.zum: Is a directory\n"
                                   b"can't open sub\nsub: Is a directory\n"),
                "directories as argument file, description and polygon file")
    # d contributes nothing; p stops at its polygon file but keeps its texture count and group.
    check_equal(merged_counts(d), (2, 1, 2, 1, 3, 4), "merged counts")
    check(d.read("out.grp").endswith(b"p 1 0\n0--1\nhalf 1 1\n1\nm 1 2\n0-1\n"), "groups")


@case
def input_that_fails_while_read(root):
    # Reading /proc/self/mem from its start fails with EIO: the merge goes on, but it is not
    # whole, so the run does not report success.
    d = Dir(root)
    write_model(d)
    d.file("r.zum", "MAT=/proc/self/mem\nNTEX=2\n")
    status, _, err = d.run("r.zum", "m.zum")
    check_equal((status, err), (1, b"can't read /proc/self/mem: Input/output error\n"),
                "a read error")
    check(not d.exists("out.zum"), "a merged model without the unread input was put in place")


@case
def empty_inputs(root):
    d = Dir(root)
    write_model(d)
    d.file("e.zum", "")
    d.file("f.zum", "PLY=e.ply\nMAT=e.mat\nGRP=e.grp\n")
    for name in ["e.ply", "e.mat", "e.grp", "e.arg"]:
        d.file(name, "")
    status, _, err = d.run("e.arg", "e.zum", "f.zum", "m.zum")
    check_equal((status, err), (0, b""), "empty files")
    check_equal(merged_counts(d), (2, 1, 2, 1, 4, 1), "merged counts")
    check_equal(d.read("out.grp"), b"@GRP940102\n# Number of Group\n4\n# Group list\n"
                                   b"e 1 0\n0--1\nf 1 0\n0--1\nhalf 1 1\n1\nm 1 2\n0-1\n",
                "group file")
    # An argument file that is empty leaves only the program's name: usage.
    status, _, err = d.run("e.arg")
    check_equal(status, 1, "status with an empty argument file alone")
    check(err.startswith(b"Version ") and b"\nusage: zumcat " in err, f"usage: {err!r}")


@case
def binary_garbage(root):
    rng = random.Random(5)
    for trial in range(8):
        d = Dir(tempfile.mkdtemp(dir=root))
        garbage = lambda n: bytes(rng.randrange(256) for _ in range(n))
        # A description of garbage, and a description naming files of garbage.
        d.file("g.zum", garbage(4096))
        d.file("h.zum", b"PLY=g.ply\nMAT=g.mat\nGRP=g.grp\nNTEX=1\nTEX[0]=" + garbage(64) + b"\n")
        for ext in ["ply", "mat", "grp"]:
            d.file("g." + ext, garbage(rng.choice([1, 100, 70000])))
        d.file("g.arg", garbage(300).replace(b".arg", b""))
        status, _, _ = d.run("-v", "g.zum", "h.zum", "h.zum", "m.zum")
        check_equal(status, 0, f"status for garbage, trial {trial}")
        for ext in ["zum", "ply", "mat", "grp"]:
            check(d.read("out." + ext).startswith(b"@"), f"out.{ext} has no version line")
        d.run("g.arg")  # any status, but no crash and no scratch file


@case
def nul_bytes_inside_lines(root):
    d = Dir(root)
    d.file("n.zum", b"PLY=n.ply\nMAT=n.mat\nGRP=n.grp\nGRP=x\0y\nNTEX=1\n")
    d.file("n.ply", b"2 0 2\n1\0 2 3\n\0skipped line\n4 5 6\n"
                    b"1 2 3\0 4 5 6 7 8 9\n1 1 1 1 1 1 1 1 1\n")
    d.file("n.mat", b"1\n0 0 A T 0 \0tail\n")
    d.file("n.grp", b"1\nna\0me 1 1\n0,\0\n")
    d.file("o.zum", b"TEX[0]=a\0b\nNTEX=1\nPLY=n.ply\nMAT=a\0b\n")
    status, _, err = d.run("n.zum", "o.zum")
    check_equal(status, 0, "status")
    warning = (b"n.ply:5: polygon line does not hold nine integers; the missing ones are "
               b"written as 0\n")
    check_equal(err, b"n.zum: ignoring a second GRP= line: GRP=x\0y\n"
                b"can't open a\0b\na\0b: Invalid argument\n" + warning + warning, "messages")
    check_equal(d.read("out.ply"), b"@PLY940102\n# Number of Items\n4 0 4\n# Vertex\n"
                                   b"1\0 2 3\n4 5 6\n1\0 2 3\n4 5 6\n# Normal\n# Polygon\n"
                                   b"1 2 3 0 0 0 0 0 0\n1 1 1 1 1 1 1 1 1\n"
                                   b"1 4 5 2 2 0 0 0 0\n1 3 3 3 3 1 1 1 1\n", "polygon file")
    check(d.read("out.mat").endswith(b"# Materials\n0 0 A T 0 \0tail\n"), "material file")
    check(d.read("out.grp").endswith(b"# Group list\nna\0me 1 1\n0,\0\nn 1 2\n0-1\no 1 2\n2-3\n"),
          "group file")
    check(d.read("out.zum").endswith(b"NTEX=2\nTEX[0]=a\0b\n"), "description file")


@case
def crlf_line_ends(root):
    d = Dir(root)
    # One carriage return before a newline, or before the end of a file, ends the line with it;
    # one before that, or one inside a line, is data and is written as it stands.
    d.file("c.zum", "PLY=c.ply\r\nMAT=c.mat\r\nGRP=c.grp\r\nNTEX=2\r\nTEX[0]=t.tex\r\r\n"
                    "TEX[1]=a\rb\r")
    d.file("c.ply", "@PLY940102\r\n2 1 1\r\n0 0 0\r\r\n1 1 1\r\n0 0 1\r\n"
                    "11 0 1 1 0 0 0 0 0\r\r\n")
    d.file("c.mat", "1\r\n0 0 A T 1 2\r\r\n")
    d.file("c.grp", "1\r\ng 1 1\r\n0-0\r")
    d.file("w.zum", "PLY=c.ply\r\n")
    d.file("l.arg", "c.zum\r\nw.zum\r")
    status, _, err = d.run("l.arg", "c.zum")
    check_equal((status, err), (0, b""), "status and messages")
    check_equal(d.read("out.ply"),
                b"@PLY940102\n# Number of Items\n6 3 3\n# Vertex\n0 0 0\r\n1 1 1\n"
                b"0 0 0\r\n1 1 1\n0 0 0\r\n1 1 1\n# Normal\n0 0 1\n0 0 1\n0 0 1\n# Polygon\n"
                b"b 0 1 1 0 0 0 0 0\nb 2 3 3 2 1 1 1 1\nb 4 5 5 4 2 2 2 2\n", "polygon file")
    check_equal(d.read("out.mat"), b"@MAT940801\n# Number of Items\n2\n# Materials\n"
                                   b"0 0 A T 1 2\r\n2 0 A T 3 2\r\n", "material file")
    check(d.read("out.grp").endswith(b"\n5\n# Group list\ng 1 1\n0-0\nc 1 1\n0-0\nw 1 1\n1-1\n"
                                     b"g 1 1\n2-2\nc 1 1\n2-2\n"), "group file")
    check(d.read("out.zum").endswith(b"NTEX=4\nTEX[0]=t.tex\r\nTEX[1]=a\rb\nTEX[2]=t.tex\r\n"
                                     b"TEX[3]=a\rb\n"), "description file")


# --- the plan, then the records: files read twice, or copied where they can't be ----------------

# A model whose records give messages in the write pass: a polygon line without nine integers, a
# number past the range.
TOLD_MODEL = {
    "t.zum": "PLY=t.ply\nMAT=t.mat\nGRP=t.grp\nNTEX=1\nTEX[0]=t.tex\n",
    "t.ply": "# made by hand\n3 1 2\n0 0 0\n  1 0 0\n\n0 1 0\n0 0 1\n1 0 1 2 2 0 0 0 0\n"
             "2 0 1 99999999999999999999 0 0 0\n" + "# past the end\n9 9 9\n",
    "t.mat": "1\n0-1 0 A T 0 x\nx past the end\n",
    "t.grp": "1\ng 1 2\n0,\n1\n",
}
TOLD_MESSAGES = (b"t.ply:9: number past the 64-bit range; held at its limit\n"
                 b"t.ply:9: polygon line does not hold nine integers; the missing ones are "
                 b"written as 0\n")


def merged(d, *args, **kw):
    """Status, messages and the four merged files of a run."""
    status, _, err = d.run(*args, **kw)
    return status, err, {ext: d.read("out." + ext) if d.exists("out." + ext) else None
                         for ext in ("zum", "ply", "mat", "grp")}


@case
def inputs_given_as_pipes(root):
    if WINE:
        raise Skip(NO_FIFO)
    # Pipes are read once: each is copied as the plan reads it, its records read from the copy.
    # The merge, its messages included, is the one of the same bytes in regular files.
    d = Dir(root)
    write_model(d)
    write_model(d, TOLD_MODEL)
    expected = merged(d, "m.zum", "t.zum")
    check_equal(expected[:2], (0, TOLD_MESSAGES), "the merge of the files")
    piped = [name for name in (*MODEL, *TOLD_MODEL) if not name.endswith(".zum")]
    feeders = []
    try:
        for name in piped:
            os.rename(os.path.join(d.path, name), os.path.join(d.path, name + ".data"))
            os.mkfifo(os.path.join(d.path, name))
        for name in piped:
            feeders.append(subprocess.Popen(["sh", "-c", f"cat {name}.data > {name}"], cwd=d.path,
                                            stderr=subprocess.DEVNULL))
        got = merged(d, "m.zum", "t.zum")
    finally:
        for f in feeders:
            f.kill()
            f.wait()
    check_equal(got, expected, "the merge of the pipes")


@case
def file_changed_between_the_passes(root):
    if WINE:
        raise Skip(NO_FIFO)
    # The plan waits for the second input's description, a FIFO, while the first input's
    # polygon, material and group files are grown or cut: the write pass finds them changed, tells
    # them in the order of the outputs, however the material and group files are written, and
    # nothing is replaced. A copied file (ZUMCAT_READING=scratch) was read whole by the plan: its
    # first bytes are merged.
    for change, writing in [(c, w) for c in ("grown", "cut") for w in WRITINGS]:
        d = Dir(tempfile.mkdtemp(dir=root))
        write_model(d)
        d.file("b.ply", "1 0 0\n5 5 5\n")
        d.file("b.zum", "PLY=b.ply\n")
        unchanged = merged(d, "m.zum", "b.zum")
        write_model(d, OLD_MODEL)
        os.remove(os.path.join(d.path, "b.zum"))
        os.mkfifo(os.path.join(d.path, "b.zum"))
        proc = start([ZUMCAT, "m.zum", "b.zum"], cwd=d.path, env=dict(d.env(), ZUMCAT_WRITING=writing),
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            fd = open_fifo(os.path.join(d.path, "b.zum"), os.O_WRONLY)
            for name, line in [("m.ply", "2 1 0 0 1 0 0 0 0\n"), ("m.mat", "1 0 A K 0 0 0\n"),
                               ("m.grp", "g 1 1\n0\n")]:
                with open(os.path.join(d.path, name), "r+") as f:
                    if change == "grown":
                        f.seek(0, os.SEEK_END)
                        f.write(line)
                    else:
                        f.truncate(14)
            os.set_blocking(fd, True)
            os.write(fd, b"PLY=b.ply\n")
            os.close(fd)
            _, err = proc.communicate(timeout=60)
        finally:
            proc.kill()
            proc.wait()
        err = err.partition(b"\n")[2]
        if COPIED:
            check_equal((proc.returncode, err), (0, b""), f"a copied file {change}")
            check_equal(d.read("out.ply"), unchanged[2]["ply"], "the bytes the plan read, merged")
            continue
        check_equal((proc.returncode, err), (1, b"can't read m.ply: changed during the merge\n"
                                                 b"can't read m.mat: changed during the merge\n"
                                                 b"can't read m.grp: changed during the merge\n"),
                    f"model files {change} between the passes, {writing}")
        check_equal({n: d.read(n) for n in OLD_MODEL}, {n: v.encode() for n, v in OLD_MODEL.items()},
                    "the earlier merged model")


@case
def more_model_files_than_the_descriptor_limit(root):
    if WINE:
        raise Skip("no descriptor limit to lower on Windows: zumcat keeps 512 files open there")
    # 14 models, 42 model files, under a limit of 40 descriptors: those the run can't keep open
    # are copied as the plan reads them; the merge is the same.
    d = Dir(root)
    names = []
    for k in range(14):
        model = {name.replace("t.", f"t{k}."): text.replace("t.", f"t{k}.")
                 for name, text in TOLD_MODEL.items()}
        write_model(d, model)
        names.append(f"t{k}.zum")
    expected = merged(d, *names)
    check_equal(expected[0], 0, "status")

    def few_descriptors():
        resource.setrlimit(resource.RLIMIT_NOFILE, (40, 40))
    check_equal(merged(d, *names, preexec=few_descriptors), expected, "the merge under the limit")


@case
def a_single_line_of_20_megabytes(root):
    d = Dir(root)
    vertex = b"0.5 " * (5 << 20)  # 20 MiB, no newline inside
    numbers = list(range(0, 2_600_000, 1))
    index = ",".join(map(str, numbers)).encode()  # about 20 MB of polygon list
    d.file("a.zum", "PLY=a.ply\n")
    d.file("a.ply", "1 0 3000000\n0\n")
    d.file("b.zum", "PLY=b.ply\nGRP=b.grp\nTEX[0]=" + "t" * (20 << 20) + "\n")
    d.file("b.ply", b"1 0 0\n" + vertex + b"\n")
    d.file("b.grp", b"1\nhuge 1 2600000\n" + index + b"\n")
    status, _, err = d.run("a.zum", "b.zum")
    check_equal((status, err), (0, b""), "status and messages")
    ply = d.read("out.ply")
    check_equal(ply, b"@PLY940102\n# Number of Items\n2 0 3000000\n# Vertex\n0\n" + vertex +
                b"\n# Normal\n# Polygon\n", "polygon file with the long vertex line")
    shifted = ",".join(str(n + 3_000_000) for n in numbers).encode()
    check_equal(d.read("out.grp"), b"@GRP940102\n# Number of Group\n3\n# Group list\n"
                b"a 1 3000000\n0-2999999\nhuge 1 2600000\n" + shifted +
                b"\nb 1 0\n3000000-2999999\n", "group file with the long index line")
    check(d.read("out.zum").endswith(b"TEX[0]=" + b"t" * (20 << 20) + b"\n"), "long texture")


@case
def a_hundred_thousand_names_in_an_argument_file(root):
    d = Dir(root)
    write_model(d)
    count = 100_000
    if WINE:
        # Each input's four opens take milliseconds there, more as the run goes on.
        count = 2_000
        print(f"skip  a_hundred_thousand_names_in_an_argument_file: {count} names under wine, "
              "where opening a file takes milliseconds")
    # Half of the names on one line, the rest one per line.
    d.file("many.arg", " ".join(["m.zum"] * (count // 2)) + "\n" + "m.zum\n" * (count // 2))
    status, _, err = d.run("-o", "all", "many.arg", timeout=600)
    check_equal((status, err), (0, b""), "status and messages")
    check_equal(merged_counts(d, "all"), (2 * count, count, 2 * count, count, 2 * count, count),
                "merged counts")
    grp = d.read("all.grp")
    last = 2 * (count - 1)
    check(grp.endswith(f"half 1 1\n{last + 1}\nm 1 2\n{last}-{last + 1}\n".encode()), "last group")
    check_equal(grp.count(b"\nm 1 2\n"), count, "own groups")


# --- killed in the middle -----------------------------------------------------------------------

def scratch_files_of(pid, tmpdir):
    """The files the process holds open in tmpdir: the names the system still knows, and sizes."""
    files = []
    fd_dir = f"/proc/{pid}/fd"
    for fd in os.listdir(fd_dir):
        try:
            target = os.readlink(os.path.join(fd_dir, fd))
            size = os.stat(os.path.join(fd_dir, fd)).st_size
        except OSError:
            continue
        if target.startswith(tmpdir + "/"):
            files.append((target, size))
    return files


# Every merge of the suite may be run again with each model file read from the copy that a file
# which can't be read twice is read from.
COPIED = os.environ.get("ZUMCAT_READING") == "scratch"


def wait_for(condition, what, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.01)


def open_fifo(path, flags):
    """Opens a FIFO without waiting for the other side: a writer waits for zumcat to read."""
    deadline = time.monotonic() + 60
    while True:
        try:
            return os.open(path, flags | os.O_NONBLOCK)
        except OSError as e:
            if e.errno != errno.ENXIO or time.monotonic() > deadline:
                raise
            time.sleep(0.01)


def kill_in_the_middle(d, args, bring_to_the_middle, copied):
    """Starts zumcat, lets `bring_to_the_middle` block it halfway through the merge, checks that
    its scratch files are open but nameless: the texture list, and the copy of the model files
    when `copied`, the only one holding any bytes; and kills it with SIGKILL."""
    proc = start([ZUMCAT, *args], cwd=d.path, env=d.env(),
                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    try:
        bring_to_the_middle(proc)
        check_equal(proc.poll(), None, "zumcat still running in the middle of the merge")
        held = scratch_files_of(proc.pid, d.tmp)
        check_equal(len(held), 2 if copied else 1,
                    "scratch files held open in the middle of the merge")
        check(all(name.endswith(" (deleted)") for name, _ in held),
              f"scratch files still have names: {held}")
        check_equal(sum(size > 0 for _, size in held), 1 if copied else 0,
                    f"scratch files holding bytes: {held}")
    finally:
        proc.kill()
        proc.wait()
    check_equal(proc.returncode, -signal.SIGKILL, "zumcat was killed")
    check_equal(d.scratch_left(), [], "scratch files left after SIGKILL")


@case
def killed_while_reading_a_large_model(root):
    if WINE:
        raise Skip(NO_FIFO)
    d = Dir(root)
    d.file("k.zum", "PLY=k.fifo\n")
    path = os.path.join(d.path, "k.fifo")
    os.mkfifo(path)
    fds = []

    def feed(proc):
        fd = open_fifo(path, os.O_WRONLY)
        fds.append(fd)
        os.set_blocking(fd, True)
        # 50 MB of the 90 million vertices declared: zumcat has taken all but what the pipe
        # holds, and waits for more.
        os.write(fd, b"90000000 0 0\n")
        block = b"1.0 2.0 3.0\n" * 100000
        for _ in range(40):
            os.write(fd, block)
        time.sleep(0.2)

    try:
        kill_in_the_middle(d, ["k.zum"], feed, copied=True)
    finally:
        for fd in fds:
            os.close(fd)
    check(not d.exists("out.zum"), "outputs opened before the input was read")


@case
def killed_while_writing_the_merged_model(root):
    if WINE:
        raise Skip(NO_FIFO)
    d = Dir(root)
    d.file("w.zum", "PLY=w.ply\n")
    d.file("w.ply", "200000 0 0\n" + "1.0 2.0 3.0\n" * 200000)
    path = os.path.join(d.path, "out.ply")
    os.mkfifo(path)
    fds = []

    def read_a_little(proc):
        # Open out.ply for zumcat, read the start of the merged polygon file, then stop reading:
        # zumcat blocks while it copies the vertices out of the input.
        fd = open_fifo(path, os.O_RDONLY)
        fds.append(fd)
        got = b""
        deadline = time.monotonic() + 60
        while len(got) < 4096 and time.monotonic() < deadline:
            try:
                got += os.read(fd, 4096 - len(got))
            except BlockingIOError:
                time.sleep(0.01)
        check(got.startswith(b"@PLY940102\n"), f"the start of the polygon file: {got[:40]!r}")
        time.sleep(0.2)

    try:
        kill_in_the_middle(d, ["w.zum"], read_a_little, copied=COPIED)
    finally:
        for fd in fds:
            os.close(fd)
    # out.ply, no regular file, is written in place; the description written before it is not.
    check_equal(sorted(os.listdir(d.path)), ["out.ply", "w.ply", "w.zum"], "files after the kill")


def outputs_of(pid, directory):
    """The new files the process holds open for writing in `directory`."""
    found = []
    fd_dir = f"/proc/{pid}/fd"
    try:
        fds = os.listdir(fd_dir)
    except OSError:
        return found
    for fd in fds:
        try:
            target = os.readlink(os.path.join(fd_dir, fd))
        except OSError:
            continue
        if os.path.dirname(target) == directory and not target.endswith((".ply", ".zum")):
            found.append(target)
    return found


def blocked_writing_a_pipe(pid):
    """Whether a thread of the process waits for room in a pipe."""
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/wchan") as f:
                if "pipe_write" in f.read():
                    return True
        except OSError:
            pass
    return False


def stop_when(d, sig, args, ready):
    """Starts zumcat, waits until `ready(proc)` says the moment has come, holds it still, sends
    `sig`, lets it go on, and returns its exit status."""
    proc = start([ZUMCAT, *args], cwd=d.path, env=d.env(),
                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    try:
        ready(proc)
        os.kill(proc.pid, signal.SIGSTOP)
        os.kill(proc.pid, sig)
        os.kill(proc.pid, signal.SIGCONT)
        proc.wait(timeout=120)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return proc.returncode


def in_the_output_phase(d):
    """Waits until zumcat holds a new output open, watching without a pause: the output phase
    of a large merge is short."""
    def ready(proc):
        deadline = time.monotonic() + 120
        while not outputs_of(proc.pid, d.path):
            check(proc.poll() is None, "zumcat ended before it was caught in its output phase")
            check(time.monotonic() < deadline, "timed out waiting for the output phase")
    return ready


@case
def stopped_while_writing_the_merged_model(root):
    # Each stopping signal while the last output, a FIFO (written in place) that nobody reads,
    # blocks the run after the other three were written whole: they go, the earlier model stays
    # byte for byte, and neither the working directory nor TMPDIR keeps a new file.
    if WINE:
        raise Skip(NO_FIFO)
    for sig in [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]:
        d = Dir(tempfile.mkdtemp(dir=root))
        write_model(d, {k: v for k, v in OLD_MODEL.items() if k != "out.grp"})
        big_model(d, 20000)
        d.file("big.zum", "PLY=big.ply\nGRP=big.grp\n")
        d.file("big.grp", "20000\n" + "g 1 1\n0\n" * 20000)  # more than a pipe holds
        fifo = os.path.join(d.path, "out.grp")
        os.mkfifo(fifo)
        before = listing(d)
        fds = []

        def out_grp_full(proc):
            fds.append(open_fifo(fifo, os.O_RDONLY))
            wait_for(lambda: blocked_writing_a_pipe(proc.pid), "out.grp full")

        try:
            status = stop_when(d, sig, ["big.zum"], out_grp_full)
        finally:
            for fd in fds:
                os.close(fd)
        check_equal(status, -sig, f"ended by signal {sig} while writing out.grp")
        check_equal(listing(d), before, f"the directory after signal {sig}")
        check_equal(d.scratch_left(), [], f"TMPDIR after signal {sig}")


@case
def material_file_fails_beside_a_group_pipe_nobody_reads(root):
    # out.mat on a full disk and out.grp a FIFO whose reader never reads: the run fails at the
    # material file and ends, however the two are written, as the group file is never begun.
    if WINE:
        raise Skip(NO_FIFO)
    for writing in WRITINGS:
        d = Dir(tempfile.mkdtemp(dir=root))
        d.file("big.zum", "GRP=big.grp\n")
        d.file("big.grp", "20000\n" + "g 1 1\n0\n" * 20000)  # more than a pipe holds
        os.symlink("/dev/full", os.path.join(d.path, "out.mat"))
        fifo = os.path.join(d.path, "out.grp")
        os.mkfifo(fifo)
        proc = start([ZUMCAT, "big.zum"], cwd=d.path, env=dict(d.env(), ZUMCAT_WRITING=writing),
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        fd = None
        try:
            fd = open_fifo(fifo, os.O_RDONLY)
            try:
                _, err = proc.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                raise Failure(f"the run did not end, {writing}")
        finally:
            if fd is not None:
                os.close(fd)
            proc.kill()
            proc.wait()
        check_equal((proc.returncode, err.partition(b"\n")[2]),
                    (1, b"can't write out.mat: No space left on device\n"),
                    f"out.mat on a full disk beside a pipe nobody reads, {writing}")


@case
def interrupted_in_the_output_phase_of_a_large_merge(root):
    # Ctrl-C while the four outputs of a large merge, all regular files, are being written.
    if EMULATOR:
        raise Skip("under an emulator the output phase (the system's own copies) is too short a "
                   "moment to catch; stopped_while_writing_the_merged_model covers the signals")
    d = Dir(root)
    write_model(d, OLD_MODEL)
    big_model(d, 2000000)
    before = listing(d)
    check_equal(stop_when(d, signal.SIGINT, ["big.zum"], in_the_output_phase(d)), -signal.SIGINT,
                "ended by SIGINT")
    check_equal(listing(d), before, "the directory after SIGINT")
    check_equal(d.scratch_left(), [], "TMPDIR after SIGINT")


@case
def outputs_replace_files_whole(root):
    # A run that succeeds replaces each output by a new file: a symbolic link keeps pointing at
    # it, permission bits stay, a new output gets the usual mode; a failure keeps every old byte.
    if WINE:
        raise Skip("on Windows a symbolic link is replaced, not followed, there are no permission "
                   "bits, and " + NO_SIZE_LIMIT.replace(" on Windows", ""))
    d = Dir(root)
    write_model(d)
    write_model(d, {"keep/real.ply": "old polygons\n", "out.mat": "old materials\n"})
    os.symlink("keep/real.ply", os.path.join(d.path, "out.ply"))
    os.chmod(os.path.join(d.path, "out.mat"), 0o640)
    status, _, err = d.run("m.zum")
    check_equal((status, err), (0, b""), "the merge")
    check(os.path.islink(os.path.join(d.path, "out.ply")), "out.ply is still a link")
    check(d.read("keep/real.ply").startswith(b"@PLY940102\n"), "the link's file replaced")
    check_equal(os.stat(os.path.join(d.path, "out.mat")).st_mode & 0o777, 0o640, "out.mat's mode")
    umask = os.umask(0)
    os.umask(umask)
    check_equal(os.stat(os.path.join(d.path, "out.grp")).st_mode & 0o777, 0o666 & ~umask,
                "a new output's mode")
    check_equal(sorted(n for n in os.listdir(d.path) if n.startswith(".")), [], "hidden files")

    # The merged polygon file grows past the file size limit: nothing of the run stays.
    d = Dir(tempfile.mkdtemp(dir=root))
    write_model(d, OLD_MODEL)
    size = big_model(d, 20000)
    before = listing(d)
    status, _, err = d.run("big.zum", preexec=file_size_limit(size + 10))
    check_equal((status, err), (1, b"can't write out.ply: File too large\n"), "out.ply too large")
    check_equal(listing(d), before, "the directory after a failed write")


def main():
    global ZUMCAT
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    ZUMCAT = os.path.abspath(sys.argv[1])
    wanted = sys.argv[2:]
    unknown = sorted(set(wanted) - {fn.__name__ for fn in CASES})
    if unknown:
        # A misspelt case would otherwise run nothing and pass.
        print(f"no such fault case: {' '.join(unknown)}", file=sys.stderr)
        return 2
    failed = skipped = 0
    for fn in CASES:
        if wanted and fn.__name__ not in wanted:
            continue
        root = tempfile.mkdtemp(prefix="zumfault-")
        os.chmod(root, 0o755)
        started = time.monotonic()
        try:
            fn(root)
            print(f"ok    {fn.__name__} ({time.monotonic() - started:.1f}s)")
        except Skip as e:
            skipped += 1
            print(f"skip  {fn.__name__}: {e}")
        except Exception as e:  # noqa: BLE001 - every failure is reported, the rest still run
            failed += 1
            print(f"FAIL  {fn.__name__}: {e}")
            if not isinstance(e, Failure):
                traceback.print_exc()
        finally:
            subprocess.run(["chmod", "-R", "u+rwx", root], check=False)
            subprocess.run(["rm", "-rf", root], check=False)
    print(f"{failed} failed" if failed else "all fault cases passed", end="")
    print(f" ({skipped} skipped)" if skipped else "")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
