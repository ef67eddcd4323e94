#!/usr/bin/env python3
"""Checks the merge that README.md shows under "What zumcat does", byte for byte.

In that section every file is a fenced block right after a line "`NAME`:". The blocks before the
```sh block that holds the zumcat command line are the inputs, written into a fresh directory;
the blocks after it are the outputs that the command must write there, exactly and alone.
"""
import os
import re
import shlex
import sys
import tempfile

from harness import plain_env, report, run as run_program


def main():
    zumcat, readme = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    start = text.index("\n## What zumcat does\n")
    end = text.find("\n## ", start + 1)
    section = text[start:end if end >= 0 else len(text)]

    command = re.search(r"^```sh\n(zumcat [^\n]*)\n```$", section, re.M)
    if command is None:
        print("README.md: no zumcat command in its example")
        return 1
    inputs, outputs = {}, {}
    for block in re.finditer(r"^`([^`/]+)`:\n```[^\n]*\n(.*?)^```$", section, re.M | re.S):
        side = inputs if block.start() < command.start() else outputs
        side[block.group(1)] = block.group(2).encode()
    if not inputs or not outputs:
        print("README.md: its example shows no input or no output file")
        return 1

    failures = []
    with tempfile.TemporaryDirectory(prefix="zumcat-readme-") as top:
        work, scratch = os.path.join(top, "work"), os.path.join(top, "scratch")
        os.mkdir(work)
        os.mkdir(scratch)
        for name, data in inputs.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        args = shlex.split(command.group(1))[1:]
        env = plain_env(TMPDIR=scratch)
        run = run_program([zumcat] + args, cwd=work, env=env, capture_output=True,
                          timeout=60)
        if run.returncode != 0:
            failures.append(f"exit status {run.returncode}")
        messages = run.stderr.decode(errors="replace").splitlines()[1:]
        if messages or run.stdout:
            failures.append("messages: " + "\n".join(messages) + run.stdout.decode(errors="replace"))
        written = sorted(set(os.listdir(work)) - set(inputs))
        if written != sorted(outputs):
            failures.append(f"wrote {written}, README.md shows {sorted(outputs)}")
        for name, want in outputs.items():
            path = os.path.join(work, name)
            got = open(path, "rb").read() if os.path.exists(path) else b""
            if got != want:
                failures.append(f"{name} differs from README.md:\n--- README.md\n"
                                f"{want.decode()}--- written\n{got.decode(errors='replace')}")
    return report("README.md's example is not what zumcat does:", failures)


if __name__ == "__main__":
    sys.exit(main())
