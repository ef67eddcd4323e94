"""What the test scripts share: how they start zumcat and zumcheck, and how they report."""
import glob
import os
import re
import shlex
import shutil
import subprocess

# A cross build's programs run under its emulator, named here (as ctest sets it); empty: directly.
EMULATOR = shlex.split(os.environ.get("ZUMCAT_EMULATOR", ""))

# A Windows build runs under wine. Debian's wine keeps its server's folder (wine-XXXXXX, named
# once per prefix) in TMPDIR, and cannot start where TMPDIR is missing; a run whose TMPDIR holds
# no such folder starts a server of its own (seconds) and leaves the folder behind.
WINE = bool(EMULATOR) and os.path.basename(EMULATOR[0]).startswith("wine")


def _shared_wine_server():
    """The persistent wine server that the caller's TMPDIR holds, as CI's Windows leg starts it
    (`wineserver -p` with a fixed WINEPREFIX): (its folder, the server-DEV-INODE folder inside),
    or None, and then every run starts its own."""
    root = os.environ.get("TMPDIR")
    if not WINE or not root:
        return None
    sockets = glob.glob(os.path.join(glob.escape(root), "wine-*", "server-*", "socket"))
    if len(sockets) != 1:
        return None
    server = os.path.dirname(sockets[0])
    return os.path.dirname(server), os.path.basename(server)


WINE_SERVER = _shared_wine_server()


def wine_folder(name):
    """Whether a name in a scratch directory is wine's server folder, which is no scratch file."""
    return WINE and re.fullmatch(r"wine-\w+", name) is not None


def scratch_left(directory):
    """The names a run left in its scratch directory, wine's server folder aside."""
    return sorted(name for name in os.listdir(directory) if not wine_folder(name))


def _wine_folders(directory):
    try:
        return {name for name in os.listdir(directory) if wine_folder(name)}
    except OSError:
        return set()


def _share_wine_server(env):
    """Lets a wine run with this environment reach the persistent server: the server's folder is
    made again in the run's TMPDIR (wine refuses a symbolic link there) with hard links to its
    socket and lock; a run without TMPDIR is given the server's."""
    if not WINE or not WINE_SERVER:
        return
    if "TMPDIR" not in env:
        env["TMPDIR"] = os.path.dirname(WINE_SERVER[0])
        return
    tmpdir = env["TMPDIR"]
    if not os.path.isdir(tmpdir) or _wine_folders(tmpdir):
        return
    folder, server = WINE_SERVER
    link = os.path.join(tmpdir, os.path.basename(folder), server)
    try:
        os.makedirs(link, mode=0o700)
        os.chmod(os.path.dirname(link), 0o700)
        for name in ("socket", "lock"):
            os.link(os.path.join(folder, server, name), os.path.join(link, name))
    except OSError:
        # Another file system: the run starts a server of its own.
        shutil.rmtree(os.path.dirname(link), ignore_errors=True)


def _environment(kwargs):
    env = dict(kwargs.get("env") or os.environ)
    kwargs["env"] = env
    return env


def run(args, **kwargs):
    """subprocess.run of a built program (args[0]) under the build's emulator; the run's scratch
    directory ends as the program left it."""
    env = _environment(kwargs)
    tmpdir = env.get("TMPDIR") if WINE else None
    before = _wine_folders(tmpdir) if tmpdir else set()
    _share_wine_server(env)
    try:
        return subprocess.run(EMULATOR + list(args), **kwargs)
    finally:
        # The folder made for the run, or by wine in it.
        for name in (_wine_folders(tmpdir) - before) if tmpdir else ():
            shutil.rmtree(os.path.join(tmpdir, name), ignore_errors=True)


def start(args, **kwargs):
    """subprocess.Popen of a built program under the build's emulator; wine's folder stays in the
    scratch directory (scratch_left passes over it)."""
    _share_wine_server(_environment(kwargs))
    return subprocess.Popen(EMULATOR + list(args), **kwargs)


def plain_env(**extra):
    """An environment that takes nothing from the caller's but PATH, ZUMCAT_KERNEL,
    ZUMCAT_READING and ZUMCAT_WRITING (the kernel, the reading and the writing a run of the suite
    forces) and wine's own settings (WINEPREFIX, WINEDEBUG, for a Windows build run under it), in
    the C locale."""
    keep = {key: value for key, value in os.environ.items()
            if key in ("ZUMCAT_KERNEL", "ZUMCAT_READING", "ZUMCAT_WRITING") or
            key.startswith("WINE")}
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", **keep, **extra}


def report(heading, failures):
    """Prints the failures, if any, under the heading; returns the script's exit status."""
    if not failures:
        return 0
    print(heading)
    for failure in failures:
        print(" -", failure)
    return 1
