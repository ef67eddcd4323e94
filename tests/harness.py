"""What the test scripts share: how they start zumcat and zumcheck, and how they report."""
import os
import shlex

# A cross build's programs run under its emulator, named here (as ctest sets it); empty: directly.
EMULATOR = shlex.split(os.environ.get("ZUMCAT_EMULATOR", ""))


def plain_env(**extra):
    """An environment that takes nothing from the caller's but PATH, ZUMCAT_KERNEL and
    ZUMCAT_READING (the kernel and the reading a run of the suite forces) and wine's own settings (WINEPREFIX, WINEDEBUG, for a Windows build
    run under it), in the C locale."""
    keep = {key: value for key, value in os.environ.items()
            if key in ("ZUMCAT_KERNEL", "ZUMCAT_READING") or key.startswith("WINE")}
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", **keep, **extra}


def report(heading, failures):
    """Prints the failures, if any, under the heading; returns the script's exit status."""
    if not failures:
        return 0
    print(heading)
    for failure in failures:
        print(" -", failure)
    return 1
