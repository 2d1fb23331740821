#!/usr/bin/env python3
"""Fails on an #include under src/ that crosses the layers of src/layers.txt the wrong way.

A file of a layer may include its own layer and every layer below it (the closure of
"may include"). The engine layer includes no game header; game layers include no
third-party header, only the C++ standard library (<vector>, <cstdint>, ...) and other
layers. src/app may include anything. Every folder directly under src/ is a layer or app.

usage: check_layers.py [source root]     (default: the folder above this script)
"""
import re
import sys
from pathlib import Path

ENGINE = "platform"
FREE_FOLDERS = {"app"}  # the programs: window, audio device and all layers meet there
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STANDARD_HEADER = re.compile(r"^[a-z_0-9]+$")  # <vector>, <cstdint>; no <x.h>, no <lib/x>


def read_table(path):
    layers = {}  # name -> (folder, [direct deps])
    for number, line in enumerate(path.read_text().splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        cols = line.split()
        if len(cols) < 3:
            raise SystemExit(f"{path}:{number}: want 'layer folder deps...'")
        name, folder, deps = cols[0], cols[1], [d for d in cols[2:] if d != "-"]
        layers[name] = (folder, deps)
    for name, (_, deps) in layers.items():
        for d in deps:
            if d not in layers:
                raise SystemExit(f"{path}: {name} may include unknown layer {d}")
    return layers


def closure(layers):
    """Every layer each layer may reach; refuses a cycle, which would make layers meaningless."""
    below = {}

    def reach(name, path):
        if name in path:
            raise SystemExit("layer cycle: " + " -> ".join(path + [name]))
        if name not in below:
            out = set()
            for d in layers[name][1]:
                out |= {d} | reach(d, path + [name])
            below[name] = out
        return below[name]

    for name in layers:
        reach(name, [])
    return below


def owner(path_in_src, folders):
    """The layer whose folder is the longest prefix of a path under src/, or None."""
    best = None
    for name, folder in folders.items():
        if path_in_src == folder or path_in_src.startswith(folder + "/"):
            if best is None or len(folder) > len(folders[best]):
                best = name
    return best


def check(root):
    src = root / "src"
    layers = read_table(src / "layers.txt")
    below = closure(layers)
    folders = {name: folder for name, (folder, _) in layers.items()}
    tops = {f.split("/")[0] for f in folders.values()}
    faults = []
    for d in sorted(p for p in src.iterdir() if p.is_dir()):
        if d.name not in tops and d.name not in FREE_FOLDERS:
            faults.append(f"src/{d.name}/: a folder that is in no layer of src/layers.txt")
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp", ".hpp", ".cc") or not f.is_file():
            continue
        rel = f.relative_to(src).as_posix()
        layer = owner(rel, folders)
        if layer is None:
            continue  # app and the like
        allowed = {layer} | below[layer]
        for number, line in enumerate(f.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, target = m.groups()
            where = f"src/{rel}:{number}: {line.strip()}"
            if kind == "<":
                if layer != ENGINE and not STANDARD_HEADER.match(target):
                    faults.append(f"{where}: layer {layer} includes a third-party header; only {ENGINE}/ may")
                continue
            if ".." in target.split("/"):
                faults.append(f"{where}: reach other folders from src/, not through ..")
                continue
            to = owner(target, folders)
            if to is None:
                if not (f.parent / target).exists():
                    faults.append(f"{where}: includes {target}, which is in no layer")
                continue
            if to not in allowed:
                faults.append(f"{where}: layer {layer} may not include layer {to}")
    return faults


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers of src/layers.txt")
        return 1
    print("includes follow the layers of src/layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
