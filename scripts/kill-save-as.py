#!/usr/bin/env python3
"""Kills `solvane run --save-as` with SIGKILL at random moments of its save and checks what each kill left.

A project with an embedded library of a few hundred files (its two luminaire parts sorting last) is saved under a new
name again and again; each run is killed at a random moment between the first file its save writes beside the target
and the end the first, whole run measured. After each kill the target folder must hold either no project file or one
that is whole (it reads as JSON) beside a library that is the source's, file for file and byte for byte. The visible
target is removed before the next run (as a user would), what the kill left hidden is not: a last, whole run must
remove it, leaving the project file and its library alone.

With --earlier the target is an earlier project with a library of its own before each run, and each kill is judged
after the next open of the target (`solvane view`, which sets right what a kill left): it must succeed and find either
the earlier project beside its own library or the new one beside the source's, byte for byte.

Usage: scripts/kill-save-as.py [--kills 36] [--files 300] [--build build/test] [--seed N] [--earlier]
Exit status 0 when every kill left a sound target, 1 otherwise.
"""

import argparse
import filecmp
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "samples", "projeto-luminotecnico.json")
SAMPLE_LIBRARY = os.path.join(ROOT, "samples", "projeto-luminotecnico - Biblioteca Inserida")
EARLIER_MARK = "Escritório do projeto anterior"


def library_of(project):
    folder, name = os.path.split(project)
    return os.path.join(folder, os.path.splitext(name)[0] + " - Biblioteca Inserida")


def same_tree(a, b):
    """Whether two folders hold the same names, and their files the same bytes, all the way down."""
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files or cmp.common_funny:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def judge(target, source_library):
    """'none' (no project file), 'whole', or what is wrong."""
    if not os.path.exists(target):
        return "none"
    try:
        with open(target, encoding="utf-8") as f:
            json.load(f)
    except (OSError, ValueError) as e:
        return "project file broken: %s" % e
    library = library_of(target)
    if not os.path.isdir(library):
        return "project file without its library"
    if not same_tree(source_library, library):
        return "project file beside a library that is not whole"
    return "whole"


def judge_pair(target, source_library, earlier_library):
    """'earlier' or 'new' when the target is a whole pair, else what is wrong."""
    try:
        with open(target, encoding="utf-8") as f:
            text = f.read()
        json.loads(text)
    except (OSError, ValueError) as e:
        return "project file missing or broken: %s" % e
    library = library_of(target)
    if not os.path.isdir(library):
        return "project file without its library"
    if EARLIER_MARK in text:
        return "earlier" if same_tree(earlier_library, library) else "earlier project beside another library"
    return "new" if same_tree(source_library, library) else "new project beside another library"


def save_started(folder, before):
    """Whether the save wrote its first entry beside the target (a temporary, the library or the project file)."""
    for name in os.listdir(folder):
        if name in before or "solvane-trava" in name:
            continue
        if ".solvane-" in name or name.startswith("T"):
            return True
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kills", type=int, default=36)
    parser.add_argument("--files", type=int, default=300)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--earlier", action="store_true", help="save over an earlier project with its own library")
    args = parser.parse_args()
    program = os.path.join(os.path.abspath(args.build), "solvane")
    if not os.access(program, os.X_OK):
        sys.exit("no solvane in %s: build it first" % args.build)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)

    work = tempfile.mkdtemp(prefix="kill-save-as-")
    try:
        source = os.path.join(work, "a", "A.json")
        os.makedirs(os.path.dirname(source))
        shutil.copy(SAMPLE, source)
        shutil.copytree(SAMPLE_LIBRARY, library_of(source))
        for i in range(args.files - 2):  # the parts' own names sort after these
            with open(os.path.join(library_of(source), "0-textura-%03d.png" % i), "wb") as f:
                f.write(rng.randbytes(4096 + i))
        target_folder = os.path.join(work, "b")
        os.makedirs(target_folder)
        target = os.path.join(target_folder, "T.json")
        # The earlier pair: the sample with its office renamed, a file of its own in its library.
        earlier = os.path.join(work, "anterior", "T.json")
        os.makedirs(os.path.dirname(earlier))
        with open(SAMPLE, encoding="utf-8") as f:
            text = f.read()
        with open(earlier, "w", encoding="utf-8") as f:
            f.write(text.replace('"name": "Escritório"', '"name": "%s"' % EARLIER_MARK, 1))
        shutil.copytree(SAMPLE_LIBRARY, library_of(earlier))
        with open(os.path.join(library_of(earlier), "so-no-anterior.txt"), "w") as f:
            f.write("anterior")
        env = dict(os.environ, TMPDIR=work, XDG_RUNTIME_DIR="", SOLVANE_CONFIG_DIR=os.path.join(work, "config"),
                   SOLVANE_DATA_DIR=os.path.join(work, "data"))
        command = [program, "run", source, "--command", "32512", "--save-as", target]

        def start():
            return subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def remove_visible():
            if os.path.exists(target):
                os.remove(target)
            if os.path.exists(library_of(target)):
                shutil.rmtree(library_of(target))
            if args.earlier:
                shutil.copy(earlier, target)
                shutil.copytree(library_of(earlier), library_of(target))

        def wait_for_save(process, before):
            while process.poll() is None and not save_started(target_folder, before):
                time.sleep(0.0005)

        # One whole run: how long the save takes from its first entry to the program's end.
        remove_visible()
        before = set(os.listdir(target_folder))
        process = start()
        wait_for_save(process, before)
        began = time.monotonic()
        _, err = process.communicate()
        window = time.monotonic() - began
        if process.returncode != 0 or judge(target, library_of(source)) != "whole":
            sys.exit("the whole run failed (status %d): %s" % (process.returncode, err.decode(errors="replace")))
        print("seed %d, %d files, the save takes %.0f ms" % (seed, args.files, window * 1000))

        outcomes = {}
        faults = []
        for i in range(args.kills):
            remove_visible()
            before = set(os.listdir(target_folder))
            process = start()
            wait_for_save(process, before)
            time.sleep(rng.uniform(0, window * 1.1))
            process.send_signal(signal.SIGKILL)
            process.wait()
            status = "killed" if process.returncode == -signal.SIGKILL else "ended %d" % process.returncode
            if args.earlier:
                view = subprocess.run([program, "view", target, "--out", os.path.join(work, "vista.png")], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                verdict = judge_pair(target, library_of(source), library_of(earlier))
                if view.returncode != 0:
                    verdict = "the next open failed (status %d): %s" % (view.returncode,
                                                                        view.stderr.decode(errors="replace").strip())
            else:
                verdict = judge(target, library_of(source))
            outcomes[(status, verdict)] = outcomes.get((status, verdict), 0) + 1
            if verdict not in ("none", "whole", "earlier", "new"):
                faults.append("kill %d (%s): %s" % (i + 1, status, verdict))

        remove_visible()
        process = start()
        _, err = process.communicate()
        left = sorted(os.listdir(target_folder))
        if process.returncode != 0 or judge(target, library_of(source)) != "whole":
            faults.append("the run after the kills failed (status %d): %s" %
                          (process.returncode, err.decode(errors="replace")))
        if left != ["T - Biblioteca Inserida", "T.json"]:
            faults.append("the run after the kills left beside the target: %s" % left)

        for (status, verdict), count in sorted(outcomes.items()):
            print("%3d x %s: %s" % (count, status, verdict))
        for fault in faults:
            print("FAULT " + fault)
        print("%d kills, %d faults" % (args.kills, len(faults)))
        return 1 if faults else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
