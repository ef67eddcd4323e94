#!/usr/bin/env python3
"""The bash completion of zumcat and zumcheck, as installed, typed into an interactive bash.

The build is installed into a fresh prefix with `cmake --install`; an interactive bash, on a
terminal of its own, is then given partial command lines and a completion key (Tab, or one
bound to insert every completion), and a key bound to print the line as it then stands. Where
bash-completion is installed, it finds the installed completion by itself, the way a user's
shell does; where it is not, that part is skipped with a line saying so, and the installed
files are sourced by hand instead.

Usage: completion_test.py CMAKE BUILD_DIR
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

from harness import WINE, report

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
TAB = "\t"
ALL = "\x18i"  # C-x i: insert-completions, every completion on the line
SHOW = "\x18p"  # C-x p: print the line between markers, then empty it

# The working directory's files: models, argument files, other parts of a model, a directory.
FILES = ["cube.zum", "cube.ply", "cube.mat", "pyramid.zum", "parts.arg", "LIST.ARG", "notes.txt",
         "two words.zum", "models/a.zum", "models/a.ply"]

# (typed, key, the line after the key): options only while the command takes them, models and
# argument files for a name, any file for -o's value.
ROWS = [
    ("zumcat --v", TAB, "zumcat --version "),
    ("zumcat -", ALL, "zumcat --version -h -o -v "),
    ("zumcat cu", TAB, "zumcat cube.zum "),
    ("zumcat ", ALL, "zumcat LIST.ARG cube.zum models parts.arg pyramid.zum two\\ words.zum "),
    ("zumcat two", TAB, "zumcat two\\ words.zum "),
    ("zumcat mod", TAB, "zumcat models/"),
    ("zumcat models/", TAB, "zumcat models/a.zum "),
    # -o names the outputs: any name. The options go on after its value and after an argument
    # file, which may hold options itself; they end at the first model.
    ("zumcat -o cube", ALL, "zumcat -o cube.mat cube.ply cube.zum "),
    ("zumcat -o out -", ALL, "zumcat -o out --version -h -o -v "),
    ("zumcat parts.arg -", ALL, "zumcat parts.arg --version -h -o -v "),
    ("zumcat cube.zum -", ALL, "zumcat cube.zum -"),
    ("zumcheck -", ALL, "zumcheck --version -h -q -v "),
    ("zumcheck -q p", ALL, "zumcheck -q parts.arg pyramid.zum "),
    ("zumcheck -o c", ALL, "zumcheck -o cube.zum "),
]


class Shell:
    """An interactive bash on a terminal of its own."""

    def __init__(self, cwd, env):
        self.master, slave = pty.openpty()
        self.proc = subprocess.Popen(["bash", "--norc", "--noprofile", "-i"], cwd=cwd, env=env,
                                     stdin=slave, stdout=slave, stderr=slave,
                                     start_new_session=True)
        os.close(slave)
        self.seen = ""

    def send(self, text):
        os.write(self.master, text.encode())

    def expect(self, pattern, timeout=20):
        """Reads until `pattern` matches what came since the last match; returns the match."""
        deadline = time.monotonic() + timeout
        while True:
            found = re.search(pattern, self.seen)
            if found:
                self.seen = self.seen[found.end():]
                return found
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise TimeoutError(f"no {pattern!r} in {self.seen[-500:]!r}")
            try:
                data = os.read(self.master, 4096)
            except OSError:  # the shell is gone
                data = b""
            if not data:
                raise TimeoutError(f"the shell ended before {pattern!r}: {self.seen[-500:]!r}")
            self.seen += data.decode(errors="replace")

    def run(self, command):
        """Runs a command line and waits for it to finish."""
        # The marker is echoed as typed, with its quotes, and printed without them.
        self.send(command + "; echo '<DO''NE>'\r")
        self.expect("<DONE>")

    def line_after(self, typed, key):
        self.send(typed + key + SHOW)
        return self.expect(r"<LINE\[(.*?)\]>").group(1)

    def close(self):
        self.send("exit\r")
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)


def main():
    cmake, build = sys.argv[1], os.path.abspath(sys.argv[2])
    if WINE:
        print("skip  completion: a Windows build installs no bash completion")
        return 0
    failures = []
    with tempfile.TemporaryDirectory(prefix="zumcat-completion-") as top:
        prefix = os.path.join(top, "prefix")
        done = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                              capture_output=True, text=True)
        if done.returncode != 0:
            print(f"cmake --install failed:\n{done.stdout}{done.stderr}")
            return 1
        completions = os.path.join(prefix, "share", "bash-completion", "completions")
        for command in ["zumcat", "zumcheck"]:
            if not os.path.isfile(os.path.join(completions, command)):
                failures.append(f"cmake --install put no completion for {command} in {completions}")
        if failures:
            return report("bash completion:", failures)

        work = os.path.join(top, "work")
        for name in FILES:
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "w").close()
        home = os.path.join(top, "home")
        os.mkdir(home)
        env = {"PATH": os.path.join(prefix, "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": home, "LC_ALL": "C", "TERM": "dumb", "INPUTRC": "/dev/null", "PS1": "$ ",
               # Where bash-completion looks for the completion of a command it meets first.
               "XDG_DATA_DIRS": os.path.join(prefix, "share") + ":/usr/share"}

        loaders = []
        if os.path.isfile(BASH_COMPLETION) and shutil.which("bash"):
            loaders.append(("found by bash-completion", f". {BASH_COMPLETION}"))
        else:
            print(f"skip  completion.bash_completion: bash-completion is not installed "
                  f"({BASH_COMPLETION}); the installed files are sourced by hand")
        loaders.append(("sourced", "; ".join(
            f". '{os.path.join(completions, c)}'" for c in ["zumcat", "zumcheck"])))

        # A fresh shell for each command, so that bash-completion loads each one's own file.
        for (how, setup), command in [(l, c) for l in loaders for c in ["zumcat", "zumcheck"]]:
            shell = Shell(work, env)
            try:
                shell.run("bind 'set bell-style none'; bind 'set horizontal-scroll-mode off'; "
                          "bind '\"\\C-xi\": insert-completions'; "
                          "show() { printf '<LINE[%s]>\\n' \"$READLINE_LINE\"; "
                          "READLINE_LINE=; READLINE_POINT=0; }; bind -x '\"\\C-xp\": show'; "
                          + setup)
                for typed, key, want in (r for r in ROWS if r[0].split()[0] == command):
                    got = shell.line_after(typed, key)
                    if got != want:
                        key_name = "Tab" if key == TAB else "insert-completions"
                        failures.append(f"{how}: {typed!r} then {key_name}: "
                                        f"got {got!r}, expected {want!r}")
            except TimeoutError as e:
                failures.append(f"{how}: {e}")
            finally:
                shell.close()
    return report("bash completion:", failures)


if __name__ == "__main__":
    sys.exit(main())
