#!/usr/bin/env python3
"""The manual pages list what the tools say: every option of each tool's help, and the fixed
words of every message the code writes.

    manual_test.py SOURCE_DIR ZUMCAT ZUMCHECK

Options come from running each tool with -h; messages from the code: the string literals of every
report({...}) of zumcat's and of every problems.add(...) of zumcheck's, the fixed words between
the names and numbers a message is made with. Each page is rendered to plain text without
hyphenation or line breaks, where they must stand.
"""
import glob
import os
import re
import subprocess
import sys

from harness import report, run as run_program


def rendered(page):
    text = subprocess.run(["groff", "-man", "-Tascii", "-rLL=5000n", "-rHY=0", "-P-c", "-P-b",
                           "-P-u", page], capture_output=True, check=True).stdout.decode()
    return re.sub(r"\s+", " ", text)


def help_options(tool, stream):
    run = run_program([tool, "-h"], capture_output=True, timeout=60)
    lines = (run.stdout if stream == "stdout" else run.stderr).decode().splitlines()
    usage = next(line for line in lines if line.startswith("usage: "))
    words = {m.group(1) for m in re.finditer(r"\[(-[-\w]+)", usage)}
    listed = {line.split(":", 1)[0].split()[0] for line in lines if line.startswith("-")}
    return words, listed


def literals(sources, call):
    """The string literals of more than one word in each call of `call` in the files (up to the
    end of its statement): the fixed words of the messages they make."""
    found = set()
    for path in sources:
        with open(path, encoding="utf-8") as f:
            code = f.read()
        for m in re.finditer(r"\b" + re.escape(call) + r"\s*\(", code):
            statement = code[m.end():code.find(";", m.end())]
            for literal in re.finditer(r'"((?:[^"\\]|\\.)*)"', statement):
                text = literal.group(1).encode().decode("unicode_escape").strip(" :',(")
                if len(re.findall(r"[A-Za-z]{2,}", text)) >= 2:  # words, not a joiner (": ")
                    found.add(text)
    return found


def main():
    source, zumcat, zumcheck = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(
        sys.argv[3])
    failures = []
    pages = {"zumcat": rendered(os.path.join(source, "doc", "zumcat.1")),
             "zumcheck": rendered(os.path.join(source, "doc", "zumcheck.1"))}
    for name, tool, stream in [("zumcat", zumcat, "stderr"), ("zumcheck", zumcheck, "stdout")]:
        words, listed = help_options(tool, stream)
        if words != listed:
            failures.append(f"{name}: the usage line names {sorted(words)}, the help {sorted(listed)}")
        synopsis = pages[name].split(" DESCRIPTION ")[0]
        for option in sorted(words | listed):
            if f"[{option}" not in synopsis:
                failures.append(f"{name}(1): the synopsis does not name {option}")
            if not re.search(r" OPTIONS (?:.*? )?" + re.escape(option) + r"\b", pages[name]):
                failures.append(f"{name}(1): OPTIONS does not describe {option}")
    messages = {
        "zumcat": literals(glob.glob(os.path.join(source, "merge", "*.cpp")) +
                           [os.path.join(source, "common", "report.cpp")], "report"),
        "zumcheck": literals(glob.glob(os.path.join(source, "check", "*.cpp")), "problems.add"),
    }
    for name, texts in messages.items():
        if not texts:
            failures.append(f"{name}: no message found in the code (the pattern is out of date)")
        for text in sorted(texts):
            if text not in pages[name]:
                failures.append(f"{name}(1) does not list the message {text!r}")
    return report("manual pages out of step with the tools:", failures)


if __name__ == "__main__":
    sys.exit(main())
