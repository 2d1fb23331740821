#!/usr/bin/env python3
"""Changes one number at a time in a copy of the tree, rebuilds the test programs that
should notice, runs them and reports which changes no test caught.

  scripts/mutation_run.py [--rev REV] [--list scripts/mutations.tsv] [--work DIR] [--only TEXT]... [--ignore TEST]...

The copy is the working tree's tracked files (or, with --rev, that commit's tree) in
--work (a fresh temporary folder unless given; an existing one is reused, so a second run
rebuilds little). Each change must match its file exactly once; one that does not is
reported as stale instead of being run. A change is caught when a test that passed on the
unchanged copy fails, or the change does not build; --ignore names tests that do not count
(one that fails now and then for reasons outside the tree)."""
import argparse
import re
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS = {  # test program -> its path under the build folder
    "test_match": "tests/match/test_match",
    "test_characters": "tests/characters/test_characters",
    "test_weapons": "tests/weapons/test_weapons",
}
SHARDS = 6  # test_match's cases run in this many processes at once
TEST_TIMEOUT = 600
FAILED_LINE = re.compile(r"^\[  FAILED  \] (\S+\.\S+)")


def read_list(path):
    out = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) != 5:
                sys.exit(f"{path}:{n}: expected 5 tab-separated columns, found {len(cols)}")
            name, file, old, new, progs = cols
            unknown = [p for p in progs.split(",") if p not in PROGRAMS]
            if unknown:
                sys.exit(f"{path}:{n}: unknown test program {unknown}")
            dec = lambda s: s.replace("\\n", "\n").replace("\\t", "\t")
            out.append({"name": name, "file": file, "old": dec(old), "new": dec(new), "progs": progs.split(",")})
    return out


def copy_tree(work, rev):
    src = os.path.join(work, "src-copy")
    os.makedirs(src, exist_ok=True)
    if rev:
        archive = subprocess.run(["git", "-C", ROOT, "archive", rev], check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", src], input=archive, check=True)
    else:
        files = subprocess.run(["git", "-C", ROOT, "ls-files", "-z"], check=True, capture_output=True).stdout
        for rel in filter(None, files.decode().split("\0")):
            a, b = os.path.join(ROOT, rel), os.path.join(src, rel)
            if not os.path.isfile(a):
                continue
            os.makedirs(os.path.dirname(b), exist_ok=True)
            # unchanged files keep their times, so a reused copy rebuilds only what differs
            if not os.path.exists(b) or open(a, "rb").read() != open(b, "rb").read():
                shutil.copy2(a, b)
    return src


def build(src, build_dir, targets):
    if not os.path.exists(os.path.join(build_dir, "build.ninja")):
        subprocess.run(["cmake", "-S", src, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release"],
                       check=True, stdout=subprocess.DEVNULL)
    r = subprocess.run(["ninja", "-C", build_dir, "-j6", *targets], capture_output=True, text=True)
    return r.returncode == 0, r.stdout[-3000:] + r.stderr[-3000:]


def run_program(build_dir, prog):
    """The names of the failing tests of one program (empty: all passed)."""
    exe = os.path.join(build_dir, PROGRAMS[prog])
    shards = SHARDS if prog == "test_match" else 1
    procs = []
    for i in range(shards):
        env = dict(os.environ, GTEST_TOTAL_SHARDS=str(shards), GTEST_SHARD_INDEX=str(i))
        procs.append(subprocess.Popen([exe, "--gtest_brief=1"], cwd=build_dir, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True))
    failed = []
    for p in procs:
        try:
            out, _ = p.communicate(timeout=TEST_TIMEOUT)
        except subprocess.TimeoutExpired:
            p.kill()
            out, _ = p.communicate()
            failed.append(f"{prog}: timed out")
            continue
        failed += [f"{prog}: {m.group(1)}" for m in map(FAILED_LINE.match, out.splitlines()) if m]
        if p.returncode != 0 and not any(f.startswith(prog) for f in failed):
            failed.append(f"{prog}: exit {p.returncode}")
    return sorted(set(failed))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--rev", help="mutate this commit's tree instead of the working tree")
    ap.add_argument("--list", default=os.path.join(ROOT, "scripts", "mutations.tsv"))
    ap.add_argument("--work", help="folder for the copy and its build (reused when it exists)")
    ap.add_argument("--only", action="append", default=[],
                    help="run only the changes whose name contains this text (may be given again)")
    ap.add_argument("--ignore", action="append", default=[],
                    help="a test (Suite.Name) whose failure catches nothing, e.g. one that depends on the machine")
    args = ap.parse_args()
    mutations = read_list(args.list)
    if args.only:
        mutations = [m for m in mutations if any(o in m["name"] for o in args.only)]
    work = args.work or tempfile.mkdtemp(prefix="zv-mutants-")
    src = copy_tree(work, args.rev)
    build_dir = os.path.join(work, "build")
    targets = sorted({p for m in mutations for p in m["progs"]})
    ok, log = build(src, build_dir, targets)
    if not ok:
        sys.exit("the unchanged copy does not build:\n" + log)
    baseline = {p: set(run_program(build_dir, p)) for p in targets}
    for p, f in baseline.items():
        if f:
            print(f"note: {p} already fails on the unchanged copy: {sorted(f)}")
    results = []
    for m in mutations:
        path = os.path.join(src, m["file"])
        text = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        if text.count(m["old"]) != 1:
            results.append((m, "stale", f"matches {text.count(m['old'])} times"))
            print(f"STALE   {m['name']}", flush=True)
            continue
        start = time.time()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(m["old"], m["new"]))
            ok, _ = build(src, build_dir, m["progs"])
            if not ok:
                results.append((m, "caught", "does not build"))
            else:
                ignored = set().union(*baseline.values()) | {f"{p}: {t}" for p in m["progs"] for t in args.ignore}
                new = sorted({t for p in m["progs"] for t in run_program(build_dir, p)} - ignored)
                results.append((m, "caught" if new else "missed", ", ".join(new[:4]) + (" ..." if len(new) > 4 else "")))
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        verdict, why = results[-1][1], results[-1][2]
        print(f"{verdict.upper():7} {m['name']}  ({time.time() - start:.0f} s) {why}", flush=True)
    build(src, build_dir, targets)  # leave the copy built as it is
    caught = [r for r in results if r[1] == "caught"]
    missed = [r for r in results if r[1] == "missed"]
    stale = [r for r in results if r[1] == "stale"]
    print(f"\n{len(caught)} of {len(caught) + len(missed)} changes caught; {len(stale)} stale")
    for m, _, _ in missed:
        print(f"  missed: {m['name']}")
    for m, _, why in stale:
        print(f"  stale: {m['name']} ({why})")
    print(f"work folder: {work}")
    return 1 if missed or stale else 0


if __name__ == "__main__":
    sys.exit(main())
