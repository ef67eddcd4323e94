#!/usr/bin/env python3
"""Nothing lost: random valid models, merged by zumcat, come out whole.

    property_test.py ZUMCAT [--zumcheck ZUMCHECK] [--seed N] [--runs N] [--keep]

Each run makes one to five random valid models (every declared count equals the lines present,
every index points inside its list) and merges them. The four outputs must hold every record of
every input exactly once, in input order, with exactly the shifted indices, each input's own
group after its groups, and headers that sum the declared counts; merged again alone, the merged
model must come back unchanged but for flags written as digits alone (told where flags with
letters stand beside them), and with -x unchanged; read the other way (straight from the files,
or from the copy a file that can't be read twice is read from) and with the material and group
files written the other way (one after the other, or at once), the merge must give the same
bytes, messages and status. With --zumcheck, the validator must accept
every input made consistent (most are; the others use what the merge carries over but the
validator reports) and every merge of consistent inputs alone, but for the same flags of digits
alone beside flags with letters, reported once. The models are seeded: a failure names the run
that reproduces it.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

from harness import WINE, run as run_program, scratch_left


class Model:
    """One generated input: its files as written, and the records the merge must carry."""

    def __init__(self, base):
        self.base = base  # as named on the command line, without ".zum"
        self.files = {}
        self.vertices, self.normals, self.polygons = [], [], []
        self.materials, self.groups, self.textures = [], [], []


def spaces(rng, at_least=1):
    return "".join(rng.choice(" \t") for _ in range(at_least + rng.choice([0, 0, 0, 1, 2])))


def number(rng, n):
    """n in decimal, sometimes with leading zeros."""
    return "0" * rng.choice([0, 0, 0, 0, 1, 2]) + str(n)


class Writer:
    """Builds one input file: data lines with the comments, blank lines and leading white space
    that readers skip, and the file's line end."""

    def __init__(self, rng, version, crlf=False):
        self.rng = rng
        self.end = "\r\n" if crlf else "\n"
        self.lines = [version] if rng.random() < 0.8 else []

    def noise(self):
        rng = self.rng
        for _ in range(rng.choice([0, 0, 0, 0, 1, 2])):
            self.lines.append(rng.choice(["# a remark", "", "   ", "\t# indented remark", "@NOTE",
                                          "#PLY=elsewhere.ply"]))

    def data(self, text):
        self.noise()
        lead = self.rng.choice(["", "", "", " ", "\t", "  "])
        self.lines.append(lead + text)

    def text(self):
        self.noise()
        return "".join(line + self.end for line in self.lines)


def polygon_list(rng, npoly):
    """A random polygon list: (as read, as merged, polygons named). As read it has random white
    space around its separators and leading zeros; as merged, each number is a "{n}" place for
    n + offset, white space in front of a separator is kept and white space after it dropped.
    A range a-b names b-a+1 polygons."""
    read = written = ""
    named = 0
    for k in range(rng.choice([1, 1, 1, 2, 3])):
        a = rng.randrange(npoly)
        item = [a, rng.randrange(a, npoly)] if rng.random() < 0.5 and a + 1 < npoly else [a]
        named += item[-1] - item[0] + 1
        for j, n in enumerate(item):
            if k or j:
                before, after = rng.choice(["", "", "", " "]), rng.choice(["", "", "", " "])
                separator = "-" if j else ","
                read += before + separator + after
                written += before + separator
            read += number(rng, n)
            written += "{%d}" % n
    return read, written, named


def make_model(rng, base):
    m = Model(base)
    # A consistent model also satisfies the model checker: every file named, group headers that
    # count the polygons their index lines name, nothing after an index line's polygon list.
    # The others use what the merge carries over but the checker reports.
    m.consistent = rng.random() < 0.75
    # Now and then a model whose every file ends its lines with a carriage return and a newline:
    # the carriage returns belong to the line ends, and nothing of them reaches the merge.
    crlf = rng.random() < 0.15
    scale = 30 if rng.random() < 0.1 else 1  # now and then a larger model: longer numbers
    nvert = rng.randrange(0, 12 * scale)
    nnorm = rng.randrange(0, 6 * scale)
    npoly = rng.randrange(1, 10 * scale) if nvert and nnorm else 0
    ntex = rng.randrange(0, 4)

    # Polygon file.
    ply = Writer(rng, "@PLY940102", crlf)
    ply.lines.append("# Number of Items")
    ply.data(f"{nvert}{spaces(rng)}{nnorm}{spaces(rng)}{npoly}")
    for kind, count, into in [("v", nvert, m.vertices), ("n", nnorm, m.normals)]:
        for k in range(count):
            text = f"{rng.uniform(-9, 9):.{rng.randrange(1, 7)}f} {k} {kind}#{rng.randrange(99)}"
            if rng.random() < 0.2:
                text += spaces(rng)
            ply.data(text)
            into.append(text)
    for _ in range(npoly):
        flag = rng.choice([0, 1, 9, 10, 255, rng.randrange(2 ** 31)])
        verts = [rng.randrange(nvert) for _ in range(4)]
        norms = [rng.randrange(nnorm) for _ in range(4)]
        fields = [number(rng, v) for v in [flag] + verts + norms]
        ply.data(fields[0] + "".join(spaces(rng) + f for f in fields[1:]))
        m.polygons.append((flag, verts, norms))
    m.files[base + ".ply"] = ply.text()

    # Material file: only a model with polygons has records, only one with textures textured ones.
    mat = Writer(rng, "@MAT940801", crlf)
    nmat = rng.randrange(0, 6) if npoly else 0
    mat.data(str(nmat))
    for _ in range(nmat):
        read, written, _ = polygon_list(rng, npoly)
        second = str(rng.randrange(16))
        single = rng.choice("ABCx")
        kind = rng.choice("TDHK" if ntex else "Kt")
        tex = rng.randrange(ntex) if kind in "TDH" else None
        tail = rng.choice([" 0 0 64 64", " 5 5", "", " 1 2 3"])
        rest = f"{spaces(rng)}{second}{spaces(rng)}{single}{spaces(rng)}{kind}"
        read += rest
        if tex is not None:
            read += " " + number(rng, tex)
        mat.data(read + tail)
        m.materials.append((written, rest, tex, tail))
    m.files[base + ".mat"] = mat.text()

    # Group file: records of a header and its index lines.
    grp = Writer(rng, "@GRP940102", crlf)
    ngrp = rng.randrange(0, 4)
    grp.data(str(ngrp))
    for g in range(ngrp):
        nline = rng.randrange(1, 4) if npoly else 0
        lines = []
        named = 0
        for _ in range(nline):
            read, written, count = polygon_list(rng, npoly)
            named += count
            tail = "" if m.consistent else rng.choice(["", "", " ok"])
            lines.append((read + tail, written + tail))
        name = rng.choice(["wheel", "left wing", "hull2", "g"]) + str(g)
        polygons = named if m.consistent else rng.randrange(20)
        header = f"{name}{spaces(rng)}{nline}{spaces(rng)}{polygons}"
        grp.data(header)
        for read, _ in lines:
            grp.data(read)
        m.groups.append((header, [w for _, w in lines]))
    m.files[base + ".grp"] = grp.text()

    # Description: keywords in any order and case, sometimes a file left out.
    zum = Writer(rng, "@ZUM940102", crlf)
    entries = [rng.choice(["PLY=", "ply=", "Ply="]) + base + ".ply"]
    if nmat or m.consistent or rng.random() < 0.7:
        entries.append(rng.choice(["MAT=", "mat="]) + base + ".mat")
    else:
        del m.files[base + ".mat"]
    if ngrp or m.consistent or rng.random() < 0.7:
        entries.append(rng.choice(["GRP=", "Grp="]) + base + ".grp")
    else:
        del m.files[base + ".grp"]
    entries.append(rng.choice(["NTEX=", "ntex="]) + str(ntex))
    for k in range(ntex):
        name = f"{base}-{k}{rng.choice(['.tex', '.rgb', ''])}"
        entries.append(f"TEX[{k}]={name}")
    rng.shuffle(entries)
    for entry in entries:
        zum.data(entry)
        if entry.startswith("TEX["):
            m.textures.append(entry.partition("=")[2])  # taken in the order they stand
    m.files[base + ".zum"] = zum.text()
    m.counts = (nvert, nnorm, npoly, nmat, ngrp, ntex)
    return m


def expected_outputs(models, out):
    nvert = nnorm = npoly = nmat = ngrp = ntex = 0
    verts, norms, polys, mats, grps, texs = [], [], [], [], [], []
    for m in models:
        verts += m.vertices
        norms += m.normals
        for flag, v, n in m.polygons:
            polys.append(" ".join([format(flag, "x")] + [str(i + nvert) for i in v] +
                                  [str(i + nnorm) for i in n]))
        for written, rest, tex, tail in m.materials:
            text = shift(written, npoly) + rest
            if tex is not None:
                text += " " + str(tex + ntex)
            mats.append(text + tail)
        for header, lines in m.groups:
            grps.append(header)
            grps += [shift(w, npoly) for w in lines]
        own = m.counts[2]
        grps += [f"{m.base} 1 {own}", f"{npoly}-{npoly + own - 1}"]
        texs += m.textures
        c = m.counts
        nvert, nnorm, npoly, nmat, ngrp, ntex = (nvert + c[0], nnorm + c[1], npoly + c[2],
                                                  nmat + c[3], ngrp + c[4] + 1, ntex + c[5])

    def lines(items):
        return "".join(item + "\n" for item in items)

    return {
        out + ".zum": lines(["@ZUM940102", f"PLY={out}.ply", f"MAT={out}.mat", f"GRP={out}.grp",
                             f"NTEX={ntex}"] + [f"TEX[{k}]={t}" for k, t in enumerate(texs)]),
        out + ".ply": lines(["@PLY940102", "# Number of Items", f"{nvert} {nnorm} {npoly}",
                             "# Vertex"] + verts + ["# Normal"] + norms + ["# Polygon"] + polys),
        out + ".mat": lines(["@MAT940801", "# Number of Items", str(nmat), "# Materials"] + mats),
        out + ".grp": lines(["@GRP940102", "# Number of Group", str(ngrp), "# Group list"] + grps),
    }


def shift(written, offset):
    """Fills the "{n}" places of a polygon list with n + offset."""
    out, i = [], 0
    while i < len(written):
        if written[i] == "{":
            j = written.index("}", i)
            out.append(str(int(written[i + 1:j]) + offset))
            i = j + 1
        else:
            out.append(written[i])
            i += 1
    return "".join(out)


def first_difference(got, expected):
    got_lines, expected_lines = got.split("\n"), expected.split("\n")
    for k, (g, e) in enumerate(zip(got_lines, expected_lines)):
        if g != e:
            return f"line {k + 1}: expected {e!r}, got {g!r}"
    return f"expected {len(expected_lines)} lines, got {len(got_lines)}"


def ambiguous_flags(ply):
    """For a merged polygon file that holds both flags with letters and flags of digits alone
    from 10 up: how many of the latter, and the line of the first; else None."""
    lines = ply.split("\n")
    at = lines.index("# Polygon") + 1
    letters, digits = False, []
    for k in range(at, len(lines) - 1):
        flag = lines[k].split(" ", 1)[0]
        if not flag.isdigit():
            letters = True
        elif int(flag) >= 10:
            digits.append(k + 1)
    return (len(digits), digits[0]) if letters and digits else None


def flags_text(ambiguous):
    """The words of both tools' report on such a file, and the pronoun for its flags."""
    count, _ = ambiguous
    return (f"{count} flag{'' if count == 1 else 's'} of digits alone from 10 up, in a file that"
            " also holds flags with letters", "it" if count == 1 else "them")


def merge_again(zumcat, workdir, env, out):
    """The merged model merged alone: its polygon file comes back unchanged, but for flags that
    the merge wrote as digits alone from 10 up, which are read in decimal (16, written 10, comes
    back as a), with a notice where flags with letters stand beside them; with -x unchanged, and
    no message."""
    problems = []
    with open(os.path.join(workdir, out + ".ply"), newline="") as f:
        merged = f.read()
    ambiguous = ambiguous_flags(merged)
    notice = b""
    if ambiguous:
        words, them = flags_text(ambiguous)
        notice = (f"{out}.ply:{ambiguous[1]}: {words}, read in decimal; -x reads {them} in "
                  "hexadecimal\n").encode()
    lines = merged.split("\n")
    at = lines.index("# Polygon") + 1
    for k in range(at, len(lines) - 1):
        flag, rest = lines[k].split(" ", 1)
        if flag.isdigit() and int(flag) >= 10:
            lines[k] = format(int(flag), "x") + " " + rest
    for options, expected, messages in [([], "\n".join(lines), notice), (["-x"], merged, b"")]:
        proc = run_program([zumcat] + options + ["-o", "again", out + ".zum"],
                           cwd=workdir, env=env, capture_output=True,
                           stdin=subprocess.DEVNULL, timeout=60)
        said = " ".join(options + ["merged again"])
        if proc.returncode != 0 or proc.stderr.split(b"\n", 1)[1] != messages:
            problems.append(f"{said}: status {proc.returncode}, {proc.stderr!r}")
        with open(os.path.join(workdir, "again.ply"), newline="") as f:
            got = f.read()
        if got != expected:
            problems.append(f"{said}: again.ply: {first_difference(got, expected)}")
    return problems


def other_way_agrees(args, workdir, env, out, first):
    """The same merge with every model file read the other way (straight from the file, or
    from the copy that a file which can't be read twice is read from), and the material and
    group files written the other way, must give the same bytes, messages and status."""
    outputs = [f"{out}.{ext}" for ext in ("zum", "ply", "mat", "grp")]
    before = {}
    for name in outputs:
        with open(os.path.join(workdir, name), "rb") as f:
            before[name] = f.read()
    reading = "direct" if env.get("ZUMCAT_READING") == "scratch" else "scratch"
    writing = "in-turn" if env["ZUMCAT_WRITING"] == "side-by-side" else "side-by-side"
    other = f"{reading} reading, {writing} writing"
    proc = run_program(args, cwd=workdir,
                       env=dict(env, ZUMCAT_READING=reading, ZUMCAT_WRITING=writing),
                       capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
    problems = []
    for what, a, b in (("status", first.returncode, proc.returncode),
                       ("standard output", first.stdout, proc.stdout),
                       ("standard error", first.stderr, proc.stderr)):
        if a != b:
            problems.append(f"{other}: {what} {b!r}, not {a!r}")
    for name in outputs:
        with open(os.path.join(workdir, name), "rb") as f:
            if f.read() != before[name]:
                problems.append(f"{other}: {name} differs")
    return problems


def one_run(zumcat, zumcheck, rng, root, run):
    workdir = os.path.join(root, f"run{run}")
    os.makedirs(os.path.join(workdir, "parts"))
    os.makedirs(os.path.join(workdir, "parts.v2"))  # a dot in a directory is no extension
    tmpdir = os.path.join(root, "scratch")
    os.makedirs(tmpdir, exist_ok=True)
    models = []
    for k in range(rng.randrange(1, 6)):
        base = rng.choice(["", "", "parts/", "parts.v2/"]) + f"m{k}"
        models.append(make_model(rng, base))
    if len(models) > 1 and rng.random() < 0.1:
        models.append(models[0])  # the same input twice: read twice, shifted the second time
    for m in models:
        for name, text in m.files.items():
            with open(os.path.join(workdir, name), "w", newline="") as f:
                f.write(text)
    verbose = rng.random() < 0.3
    out = rng.choice(["out", "merged", "parts/merged", "parts.v2/merged"])
    args = ([zumcat] + (["-v"] if verbose else []) + ["-o", out] +
            [m.base + ".zum" for m in models])
    env = dict(os.environ, LC_ALL="C", TMPDIR=tmpdir,
               ZUMCAT_WRITING=rng.choice(["in-turn", "side-by-side"]))
    proc = run_program(args, cwd=workdir, env=env, capture_output=True,
                       stdin=subprocess.DEVNULL, timeout=60)
    stdout, stderr = proc.stdout.decode(), proc.stderr.decode()
    problems = []
    if proc.returncode != 0:
        problems.append(f"status {proc.returncode}")
    messages = stderr.split("\n")[1:]
    expected_messages = [f"concating {m.base}.zum to {out}.zum, ply, mat, grp"
                         for m in models] if verbose else []
    if messages != expected_messages + [""]:
        problems.append(f"standard error: {stderr!r}")
    notices = "".join(f"new group '{m.base}' created.\n" for m in models) if verbose else ""
    if stdout != notices:
        problems.append(f"standard output: {stdout!r}")
    if scratch_left(tmpdir):
        problems.append(f"scratch files left: {scratch_left(tmpdir)}")
    for name, expected in expected_outputs(models, out).items():
        try:
            with open(os.path.join(workdir, name), newline="") as f:
                got = f.read()
        except OSError as e:
            problems.append(f"{name}: {e}")
            continue
        if got != expected:
            problems.append(f"{name}: {first_difference(got, expected)}")
    if not problems:
        problems += other_way_agrees(args, workdir, env, out, proc)
    if not problems:
        problems += merge_again(zumcat, workdir, env, out)
    checked = False
    if zumcheck and not problems:
        def check(name):
            return run_program([zumcheck, name], cwd=workdir, env=env,
                               capture_output=True, text=True, stdin=subprocess.DEVNULL,
                               timeout=60)
        # The checker must accept every consistent input, and then their merge too.
        for m in models:
            if m.consistent and (result := check(m.base + ".zum")).returncode != 0:
                problems.append(f"zumcheck {m.base}.zum: status {result.returncode}: "
                                f"{(result.stdout + result.stderr)[-1500:]}")
        if all(m.consistent for m in models) and not problems:
            # ... but for its flags of digits alone, when flags with letters stand beside them:
            # the merged model is then read as it was meant only with -x.
            checked = True
            result = check(out + ".zum")
            with open(os.path.join(workdir, out + ".ply"), newline="") as f:
                ambiguous = ambiguous_flags(f.read())
            expected = (0, "")
            if ambiguous:
                words, them = flags_text(ambiguous)
                expected = (1, f"{out}.ply:{ambiguous[1]}: {words}: the merge reads {them} in "
                               "decimal, with -x in hexadecimal\n")
            if (result.returncode, result.stdout + result.stderr) != expected:
                problems.append(f"zumcheck {out}.zum: status {result.returncode}: "
                                f"{(result.stdout + result.stderr)[-1500:]}")
    return problems, workdir, len(models), checked


RUNS = 120
RUNS_UNDER_WINE = 40


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("zumcat")
    parser.add_argument("--zumcheck", help="a model validator that must accept every output")
    parser.add_argument("--seed", type=int, default=1994)
    parser.add_argument("--runs", type=int, help=f"merges to make (default {RUNS}, under wine "
                                                   f"{RUNS_UNDER_WINE})")
    parser.add_argument("--keep", action="store_true", help="keep the models of failed runs")
    opts = parser.parse_args()
    if opts.runs is None:
        opts.runs = RUNS
        if WINE:
            # Said as a skip, so that the list of what a build did not run shows it.
            opts.runs = RUNS_UNDER_WINE
            print(f"skip  property: {RUNS - opts.runs} of the {RUNS} runs under wine, where every "
                  "start of a program costs a tenth of a second")
    zumcat = os.path.abspath(opts.zumcat)
    zumcheck = os.path.abspath(opts.zumcheck) if opts.zumcheck else None

    root = tempfile.mkdtemp(prefix="zumprop-")
    failed = models = checked = 0
    try:
        for run in range(opts.runs):
            # Every run has its own seed, so one failing run can be repeated alone.
            rng = random.Random(opts.seed * 1_000_003 + run)
            problems, workdir, count, merge_checked = one_run(zumcat, zumcheck, rng, root, run)
            models += count
            checked += merge_checked
            if problems:
                failed += 1
                print(f"FAIL run {run} (--seed {opts.seed}, models in {workdir}):")
                for p in problems:
                    print("  " + p)
            elif not opts.keep:
                shutil.rmtree(workdir)
    finally:
        if not opts.keep:
            shutil.rmtree(root, ignore_errors=True)
    print(f"{opts.runs} merges of {models} models, {failed} failed"
          + (f"; zumcheck accepted the merges of consistent models ({checked} runs)"
             if zumcheck and not failed else ""))
    if zumcheck and checked < opts.runs // 4:
        print(f"only {checked} runs merged consistent models alone: the oracle barely ran")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
