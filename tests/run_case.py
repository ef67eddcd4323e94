#!/usr/bin/env python3
"""Runs one end-to-end case of zumcat and compares everything it produced.

A case is a folder:
  args             the command-line words after the program name, one per line
  env              optional KEY=VALUE lines added to the environment (TMPDIR relative to the
                   working directory)
  cwd              optional: a folder of in/ to run in, so that names such as ../out stay in the
                   working directory
  in/              the files the run starts with, copied into a fresh working directory
  expected/status  the exit status
  expected/stdout  standard output (absent: empty)
  expected/stderr  standard error after the banner line (absent: empty), the working
                   directory's path written as {work}
  expected/files/  every file the run must leave in the working directory beside the inputs

The working directory must end up holding exactly the inputs, unchanged, and the expected
files, byte for byte; the scratch directory must be empty. With ZUMCAT_UPDATE_CASES=1 the
expected folder is rewritten from what the run produced, for review before committing.
"""
import os
import shutil
import sys
import tempfile

from harness import WINE, plain_env, report, run as run_program, scratch_left


def tree(root):
    """Maps each file below root to its bytes (a symbolic link to its target)."""
    found = {}
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                found[rel] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    found[rel] = ("file", f.read())
            elif os.path.isdir(path):
                found[rel] = ("dir", b"")
    return found


def read(path, default=b""):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def main():
    zumcat, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    update = os.environ.get("ZUMCAT_UPDATE_CASES") == "1"
    args = read(os.path.join(case, "args")).decode().splitlines()
    with tempfile.TemporaryDirectory(prefix="zumcat-case-") as top:
        work = os.path.join(top, "work")
        scratch = os.path.join(top, "scratch")
        os.mkdir(scratch)
        if os.path.isdir(os.path.join(case, "in")):
            shutil.copytree(os.path.join(case, "in"), work, symlinks=True)
        else:
            os.mkdir(work)
        inputs = tree(work)
        env = plain_env(TMPDIR=scratch)
        for line in read(os.path.join(case, "env")).decode().splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                env[key] = os.path.join(work, value) if key == "TMPDIR" else value
        start = os.path.join(work, read(os.path.join(case, "cwd")).decode().strip())
        if WINE and not os.path.isdir(env["TMPDIR"]):
            print(f"skip  case.{os.path.basename(case)}: wine makes its server's folder in "
                  "TMPDIR and does not start where TMPDIR is no directory")
            return 0
        run = run_program([zumcat] + args, cwd=start, env=env, capture_output=True,
                          timeout=120)

        # Messages that name the working directory (TMPDIR below it) name it as {work}.
        lines = run.stderr.replace(os.fsencode(work), b"{work}").split(b"\n", 1)
        failures = []
        if not lines[0]:
            failures.append("the banner line is missing")
        stderr = lines[1] if len(lines) > 1 else b""
        after = tree(work)
        made = {k: v for k, v in after.items() if inputs.get(k) != v}
        for name in inputs:
            if name not in after:
                failures.append(f"input {name} was removed")
        leftovers = scratch_left(scratch)

        expected = os.path.join(case, "expected")
        if update:
            shutil.rmtree(expected, ignore_errors=True)
            os.makedirs(os.path.join(expected, "files"))
            with open(os.path.join(expected, "status"), "w") as f:
                f.write(f"{run.returncode}\n")
            for name, data in (("stdout", run.stdout), ("stderr", stderr)):
                if data:
                    with open(os.path.join(expected, name), "wb") as f:
                        f.write(data)
            for rel, (kind, data) in made.items():
                if kind != "file":
                    failures.append(f"{rel} is a {kind}, which a case can't hold as expected")
                    continue
                path = os.path.join(expected, "files", rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
        else:
            want_status = int(read(os.path.join(expected, "status"), b"0").decode())
            if run.returncode != want_status:
                failures.append(f"exit status {run.returncode}, expected {want_status}")
            for name, got in (("stdout", run.stdout), ("stderr", stderr)):
                want = read(os.path.join(expected, name))
                if got != want:
                    failures.append(f"{name} differs:\n--- expected\n{want.decode(errors='replace')}"
                                    f"--- got\n{got.decode(errors='replace')}")
            want_files = {k: v for k, v in tree(os.path.join(expected, "files")).items()
                          if v[0] == "file"}
            for rel in sorted(set(want_files) | set(made)):
                if rel not in made:
                    failures.append(f"{rel} was not written")
                elif rel not in want_files:
                    failures.append(f"{rel} was written but not expected")
                elif made[rel] != want_files[rel]:
                    failures.append(f"{rel} differs:\n--- expected\n"
                                    f"{want_files[rel][1].decode(errors='replace')}--- got\n"
                                    f"{made[rel][1].decode(errors='replace')}")
        if leftovers:
            failures.append(f"scratch files left behind: {leftovers}")
    return report(f"case {os.path.basename(case)} failed:", failures)


if __name__ == "__main__":
    sys.exit(main())
