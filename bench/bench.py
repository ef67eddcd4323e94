#!/usr/bin/env python3
"""zumcat's benchmark: its time against the floor and the single copy, its memory, its instruction count, its output.

    python3 bench/bench.py            # the full run: 1 MB, 10 MB, 200 MB over 8 models, 1 GB
    python3 bench/bench.py --quick    # 1 MB and 10 MB only, three rounds: a minute or so

For each set of models (made by bench/zumgen, deterministic from its seed, under $TMPDIR or /tmp,
removed at the end) it times, interleaved, several rounds of
  - the floor: `cat` of all input files into one scratch file in $TMPDIR, then `cat` of that
    file into an output file, then the removal of the scratch file: the same bytes moved the
    same way as zumcat, with no parsing;
  - the single copy: `cat` of all input files into one output file, the physical limit of the
    job (every byte read once and written once);
  - zumcat merging the same inputs (run in the set's folder, scratch files in the same $TMPDIR);
and reports the medians, zumcat's time as a ratio to the floor and to the single copy, and its
throughput in MB/s of input. It also reports the most bytes zumcat's files under a TMPDIR of
their own held at once (sampled through /proc while it runs): the texture names alone, when the
inputs are regular files. It also measures zumcat's peak resident memory with /usr/bin/time -f %M on every set, an
instruction count with valgrind --tool=callgrind on the 10 MB set, and checks the merged output
byte for byte: against the SHA-256 sums in bench/reference.txt, recorded with the code as it
was before any optimisation (commit 69f6cdb), and, with --reference-rev REV, against the output
of zumcat built from git revision REV.

The figures are for people, not a test: nothing here fails on a slow machine. The exit status is
1 only when an output differs from its reference (or a tool fails).
"""
import argparse
import hashlib
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCE = os.path.join(REPO, "bench", "reference.txt")
MB = 1024 * 1024

# label: (size in bytes, models, seed). The labels name the reference sums too.
STANDARD_SETS = {
    "1M": (1 * MB, 2, 1),
    "10M": (10 * MB, 4, 2),
    "200M": (200 * MB, 8, 3),
    "1G": (1024 * MB, 16, 4),
}
FULL = ["1M", "10M", "200M", "1G"]
QUICK = ["1M", "10M"]
OUTPUT_EXTS = ["zum", "ply", "mat", "grp"]
# The largest ratio to the single copy wanted for each standard set that has one.
TARGET_RATIOS = {"200M": 1.25, "1G": 1.25}
TARGET_RSS_KB = 1024


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def run(cmd, **kw):
    r = subprocess.run(cmd, **kw)
    if r.returncode != 0:
        raise SystemExit(f"bench: {' '.join(map(str, cmd))} failed with status {r.returncode}")
    return r


def parse_set(text):
    """'1M', or SIZE:MODELS[:SEED] such as 50M:4 for a set of one's own."""
    if text in STANDARD_SETS:
        return text, STANDARD_SETS[text]
    parts = text.split(":")
    size = parts[0]
    mult = {"K": 1024, "M": MB, "G": 1024 * MB}.get(size[-1:].upper(), 1)
    nbytes = int(float(size[:-1] if mult > 1 else size) * mult)
    models = int(parts[1]) if len(parts) > 1 else 4
    seed = int(parts[2]) if len(parts) > 2 else 99
    return text.replace(":", "x"), (nbytes, models, seed)


def build(build_dir):
    """Builds zumcat as README's first command builds it (Release), and the generator zumgen.

    The benchmark tools are asked for explicitly, so the configuration stops, naming the package
    to install, where Google Benchmark is missing (scripts/install-deps bench)."""
    gen = ["-G", "Ninja"] if shutil.which("ninja") else []
    configured = os.path.exists(os.path.join(build_dir, "CMakeCache.txt"))
    run(["cmake", "-S", REPO, "-B", build_dir, *([] if configured else gen),
         "-DCMAKE_BUILD_TYPE=Release", "-DZUMCAT_TESTS=OFF", "-DZUMCAT_BENCH=ON"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build_dir, "-j2", "--target", "zumcat", "zumgen"],
        stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "zumcat"), os.path.join(build_dir, "bench", "zumgen")


def build_revision(rev, where):
    """zumcat as built from git revision `rev`, in `where`: the reference for the output check."""
    src = os.path.join(where, "src")
    os.makedirs(src)
    archive = subprocess.run(["git", "-C", REPO, "archive", rev], stdout=subprocess.PIPE, check=True)
    subprocess.run(["tar", "-x", "-C", src], input=archive.stdout, check=True)
    out = os.path.join(where, "build")
    gen = ["-G", "Ninja"] if shutil.which("ninja") else []
    # Built as the current zumcat is; an old revision's warnings under a newer compiler are no
    # reason to stop.
    run(["cmake", "-S", src, "-B", out, *gen, "--no-warn-unused-cli",
         "-DCMAKE_BUILD_TYPE=Release", "-DZUMCAT_TESTS=OFF", "-DZUMCAT_BENCH=OFF",
         "-DZUMCAT_WERROR=OFF"],
        stdout=subprocess.DEVNULL)
    run(["cmake", "--build", out, "-j2", "--target", "zumcat"], stdout=subprocess.DEVNULL)
    return os.path.join(out, "zumcat")


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(4 * MB):
            h.update(chunk)
    return h.hexdigest()


def inputs_digest(files):
    h = hashlib.sha256()
    for path in files:
        h.update(os.path.basename(path).encode() + b"\0" + sha256(path).encode() + b"\n")
    return h.hexdigest()


def read_reference():
    ref = {}
    if os.path.exists(REFERENCE):
        with open(REFERENCE) as f:
            for line in f:
                words = line.split()
                if len(words) == 2 + len(OUTPUT_EXTS) and not line.startswith("#"):
                    ref[words[0]] = (words[1], words[2:])
    return ref


class ModelSet:
    def __init__(self, label, params, root, zumgen):
        self.label = label
        self.size, self.models, self.seed = params
        self.dir = os.path.join(root, label)
        t0 = time.perf_counter()
        out = run([zumgen, "--seed", str(self.seed), "--models", str(self.models), "--size",
                   str(self.size), self.dir], stdout=subprocess.PIPE, text=True).stdout
        self.gen_seconds = time.perf_counter() - t0
        self.zums = sorted(f for f in os.listdir(self.dir) if f.endswith(".zum"))
        self.inputs = sorted(os.path.join(self.dir, f) for f in os.listdir(self.dir))
        self.input_bytes = sum(os.path.getsize(p) for p in self.inputs)
        log(f"[{label}] generated {self.input_bytes / MB:.1f} MB in {self.models} models "
            f"in {self.gen_seconds:.1f} s: {out.strip().splitlines()[-1]}")

    def outputs(self, base="merged"):
        return [os.path.join(self.dir, f"{base}.{ext}") for ext in OUTPUT_EXTS]

    def zumcat_cmd(self, zumcat, base="merged"):
        return [zumcat, "-o", base, *self.zums]

    def remove_outputs(self):
        for p in self.outputs():
            if os.path.exists(p):
                os.remove(p)


def timed(fn):
    """Wall and CPU (user + system, of the children) seconds of fn()."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    fn()
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime


def floor_once(s, scratch_dir):
    scratch = os.path.join(scratch_dir, "zumbench-floor.tmp")
    out = os.path.join(s.dir, "floor.out")

    def go():
        with open(scratch, "wb") as f:
            run(["cat", *s.inputs], stdout=f)
        with open(out, "wb") as f:
            run(["cat", scratch], stdout=f)
        # zumcat's scratch files go when it ends, and the freeing of their pages is part of its
        # time: so it is of the floor's (about 0.1 s a GB).
        os.remove(scratch)

    result = timed(go)
    os.remove(out)
    return result


def single_copy_once(s):
    """The physical limit of the job: every input byte read once and written once."""
    out = os.path.join(s.dir, "single.out")

    def go():
        with open(out, "wb") as f:
            run(["cat", *s.inputs], stdout=f)

    result = timed(go)
    os.remove(out)
    return result


def tmpdir_peak_bytes(s, zumcat, env, work):
    """The most bytes zumcat's files under a TMPDIR of their own held at once: its scratch files
    are nameless, so they are found through /proc/PID/fd and sized there, every millisecond or
    so while it runs. None where there is no /proc."""
    if not os.path.isdir("/proc/self/fd"):
        return None
    tmp = tempfile.mkdtemp(prefix="tmpdir.", dir=work)
    proc = subprocess.Popen(s.zumcat_cmd(zumcat), cwd=s.dir, env=dict(env, TMPDIR=tmp),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    fd_dir = f"/proc/{proc.pid}/fd"
    peak = 0
    while proc.poll() is None:
        held = 0
        try:
            fds = os.listdir(fd_dir)
        except OSError:
            break
        for fd in fds:
            try:
                if os.readlink(os.path.join(fd_dir, fd)).startswith(tmp + "/"):
                    held += os.stat(os.path.join(fd_dir, fd)).st_size
            except OSError:
                pass
        peak = max(peak, held)
        time.sleep(0.001)
    if proc.wait() != 0:
        raise SystemExit(f"bench: zumcat failed with status {proc.returncode}")
    s.remove_outputs()
    shutil.rmtree(tmp)
    return peak


def zumcat_once(s, zumcat, env):
    def go():
        run(s.zumcat_cmd(zumcat), cwd=s.dir, env=env, stderr=subprocess.DEVNULL)

    return timed(go)


def check_output(s, ref, reference_zumcat, env):
    """Compares the outputs now in s.dir with the references; (all same, note, their sums)."""
    notes = []
    ok = True
    sums = [sha256(p) for p in s.outputs()]
    if s.label in ref:
        ref_inputs, ref_sums = ref[s.label]
        if ref_inputs != inputs_digest(s.inputs):
            notes.append("reference.txt: inputs differ (generator changed; re-record)")
        elif ref_sums != sums:
            bad = [e for e, a, b in zip(OUTPUT_EXTS, sums, ref_sums) if a != b]
            notes.append("DIFFERENT from reference.txt: merged." + ",".join(bad))
            ok = False
        else:
            notes.append("same as reference.txt")
    if reference_zumcat:
        # The same command line, since the merged description names the outputs.
        s.remove_outputs()
        run(s.zumcat_cmd(reference_zumcat), cwd=s.dir, env=env, stderr=subprocess.DEVNULL)
        bad = [e for e, a, p in zip(OUTPUT_EXTS, sums, s.outputs()) if a != sha256(p)]
        if bad:
            notes.append("DIFFERENT from --reference-rev: merged." + ",".join(bad))
            ok = False
        else:
            notes.append("same as --reference-rev")
    if not notes:
        notes.append("no reference")
    return ok, "; ".join(notes), sums


def peak_rss_kb(s, zumcat, env):
    """zumcat's peak resident memory in KB by GNU time, or None without it."""
    if not os.path.exists("/usr/bin/time"):
        return None
    r = run(["/usr/bin/time", "-f", "%M", *s.zumcat_cmd(zumcat)], cwd=s.dir, env=env,
            stderr=subprocess.PIPE, text=True)
    s.remove_outputs()
    return int(r.stderr.strip().splitlines()[-1])


def callgrind_ir(s, zumcat, env, work):
    out = os.path.join(work, "callgrind.out")
    run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *s.zumcat_cmd(zumcat)],
        cwd=s.dir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.remove_outputs()
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                ir = int(line.split()[1])
    os.remove(out)
    return ir


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--quick", action="store_true", help="sets 1M and 10M, three rounds")
    ap.add_argument("--sets", help="comma-separated: 1M, 10M, 200M, 1G or SIZE:MODELS[:SEED]")
    ap.add_argument("--rounds", type=int, help="timed rounds of each (default 7, quick 3)")
    ap.add_argument("--zumcat", help="the zumcat to measure (default: built in --build-dir)")
    ap.add_argument("--zumgen", help="the generator (default: built in --build-dir)")
    ap.add_argument("--build-dir", default=os.path.join(REPO, "build-bench"))
    ap.add_argument("--reference-rev", help="also compare outputs with zumcat built from REV")
    ap.add_argument("--record-reference", action="store_true",
                    help="write bench/reference.txt from this zumcat's outputs")
    ap.add_argument("--no-callgrind", action="store_true")
    ap.add_argument("--json", help="write the figures to this file too")
    ap.add_argument("--keep", action="store_true", help="keep the generated models")
    args = ap.parse_args()

    if not os.path.exists("/usr/bin/time"):
        log("/usr/bin/time is missing (Debian package time): no peak memory figures")
    labels = args.sets.split(",") if args.sets else QUICK if args.quick else FULL
    set_params = [parse_set(x) for x in labels]
    # Seven: on a shared virtual machine a run now and then is disturbed, and the median of
    # seven stands three such runs.
    rounds = args.rounds or (3 if args.quick else 7)

    zumcat, zumgen = args.zumcat, args.zumgen
    if not (zumcat and zumgen):
        built_zumcat, built_zumgen = build(args.build_dir)
        zumcat, zumgen = zumcat or built_zumcat, zumgen or built_zumgen
    zumcat, zumgen = os.path.abspath(zumcat), os.path.abspath(zumgen)

    scratch_dir = os.environ.get("TMPDIR") or "/tmp"
    env = dict(os.environ, TMPDIR=scratch_dir)
    work = tempfile.mkdtemp(prefix="zumbench.", dir=scratch_dir)
    ref = read_reference()
    results, all_ok, recorded = [], True, []
    try:
        reference_zumcat = None
        if args.reference_rev:
            log(f"building zumcat at {args.reference_rev} for the output check")
            reference_zumcat = build_revision(args.reference_rev, os.path.join(work, "ref"))
        for label, params in set_params:
            s = ModelSet(label, params, work, zumgen)
            # The output check, on a first run that also warms the page cache.
            run(s.zumcat_cmd(zumcat), cwd=s.dir, env=env, stderr=subprocess.DEVNULL)
            ok, check, sums = check_output(s, ref, reference_zumcat, env)
            all_ok &= ok
            recorded.append(f"{label} {inputs_digest(s.inputs)} {' '.join(sums)}")
            s.remove_outputs()
            floor_once(s, scratch_dir)  # warm-up
            single_copy_once(s)

            floors, singles, zums = [], [], []
            kinds = ["floor", "single", "zumcat"]
            for r in range(rounds):
                # Each in turn first, so that none always runs after the same other.
                for what in kinds[r % 3:] + kinds[:r % 3]:
                    os.sync()  # no write-back of an earlier run's bytes during this one
                    if what == "floor":
                        floors.append(floor_once(s, scratch_dir))
                    elif what == "single":
                        singles.append(single_copy_once(s))
                    else:
                        zums.append(zumcat_once(s, zumcat, env))
                        s.remove_outputs()
            med = lambda xs, k: statistics.median(x[k] for x in xs)
            row = {
                "set": label, "models": s.models, "input_bytes": s.input_bytes,
                "rounds": rounds,
                "floor_s": med(floors, 0), "single_s": med(singles, 0), "zumcat_s": med(zums, 0),
                "zumcat_user_s": med(zums, 1), "zumcat_sys_s": med(zums, 2),
                "floor_all_s": [round(x[0], 3) for x in floors],
                "single_all_s": [round(x[0], 3) for x in singles],
                "zumcat_all_s": [round(x[0], 3) for x in zums],
                "rss_kb": peak_rss_kb(s, zumcat, env),
                "tmpdir_bytes": tmpdir_peak_bytes(s, zumcat, env, work),
                "check": check,
            }
            row["ratio"] = row["zumcat_s"] / row["floor_s"]
            row["single_ratio"] = row["zumcat_s"] / row["single_s"]
            # On a machine shared with other work, the best runs are the least disturbed.
            row["best_ratio"] = min(row["zumcat_all_s"]) / min(row["floor_all_s"])
            row["mb_per_s"] = s.input_bytes / MB / row["zumcat_s"]
            if label == "10M" and not args.no_callgrind:
                if shutil.which("valgrind"):
                    log(f"[{label}] callgrind ...")
                    row["instructions"] = callgrind_ir(s, zumcat, env, work)
                else:
                    log("valgrind is not installed (Debian package valgrind): "
                        "no instruction count")
            results.append(row)
            log(f"[{label}] floor {row['floor_s']:.3f} s, single copy {row['single_s']:.3f} s, "
                f"zumcat {row['zumcat_s']:.3f} s, ratios {row['ratio']:.2f} / "
                f"{row['single_ratio']:.2f}, {row['rss_kb'] or 'n/a'} KB, "
                f"TMPDIR {row['tmpdir_bytes']} bytes, {check}")
            shutil.rmtree(s.dir)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            log(f"models kept in {work}")

    print(f"zumcat {zumcat}; {rounds} rounds, medians (best: ratio of the fastest runs); "
          f"floor = cat inputs > $TMPDIR scratch; cat scratch > output; rm scratch; "
          f"single = cat inputs > output")
    print(f"{'set':>6} {'models':>6} {'input MB':>9} {'floor s':>8} {'single s':>9} "
          f"{'zumcat s':>9} {'/floor':>6} {'best':>5} {'/single':>7} {'MB/s':>7} {'user s':>7} "
          f"{'sys s':>6} {'peak RSS KB':>11} {'TMPDIR B':>9}  output")
    for r in results:
        print(f"{r['set']:>6} {r['models']:>6} {r['input_bytes'] / MB:>9.1f} {r['floor_s']:>8.3f} "
              f"{r['single_s']:>9.3f} {r['zumcat_s']:>9.3f} {r['ratio']:>6.2f} "
              f"{r['best_ratio']:>5.2f} {r['single_ratio']:>7.2f} {r['mb_per_s']:>7.1f} "
              f"{r['zumcat_user_s']:>7.3f} {r['zumcat_sys_s']:>6.3f} {r['rss_kb'] or 'n/a':>11} "
              f"{r['tmpdir_bytes'] if r['tmpdir_bytes'] is not None else 'n/a':>9}  {r['check']}")
    for r in results:
        if "instructions" in r:
            print(f"callgrind on {r['set']}: {r['instructions']:,} instructions "
                  f"({r['instructions'] / r['input_bytes']:.1f} per input byte)")
    by = {r["set"]: r for r in results}
    print("targets:")
    for label, target in TARGET_RATIOS.items():
        if label in by:
            ratio = by[label]["single_ratio"]
            print(f"  {label}: zumcat / single copy {ratio:.2f} "
                  f"{'<=' if ratio <= target else '>'} {target}")
    for r in results:
        if r["tmpdir_bytes"] is not None:
            print(f"  {r['set']}: bytes under TMPDIR at the most {r['tmpdir_bytes']} "
                  f"(texture names alone)")
    small, large = by.get("1M"), by.get("1G")
    if small and large and small["rss_kb"] and large["rss_kb"]:
        diff = large["rss_kb"] - small["rss_kb"]
        print(f"  peak RSS 1G - 1M: {diff} KB {'<=' if abs(diff) <= TARGET_RSS_KB else '>'} "
              f"{TARGET_RSS_KB} KB")
    print(f"  output: {'identical' if all_ok else 'DIFFERENT'} "
          f"({', '.join(r['set'] + ': ' + r['check'] for r in results)})")

    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    if args.record_reference:
        # Sets not run this time keep their lines.
        lines = {label: f"{label} {inputs} {' '.join(sums)}" for label, (inputs, sums) in ref.items()}
        lines.update((line.split()[0], line) for line in recorded)
        with open(REFERENCE, "w") as f:
            f.write("# set, SHA-256 of its inputs, SHA-256 of merged.zum, .ply, .mat, .grp; "
                    "written by bench/bench.py --record-reference with zumcat at 69f6cdb\n")
            f.write("\n".join(lines[k] for k in sorted(lines)) + "\n")
        log(f"wrote {REFERENCE}")
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
