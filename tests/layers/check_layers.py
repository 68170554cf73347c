#!/usr/bin/env python3
"""Folders depend only downward: every #include of our own headers and every
folder library a folder links must come from a folder below it."""
import pathlib
import re
import sys

# Bottom to top; folders on one rank do not use each other.
RANKS = {"platform": 0, "ui": 1, "device": 1, "profile": 2, "macro": 3,
         "skin": 4, "pages": 5, "app": 6}
TARGETS = {f"vela_{name}": name for name in RANKS}

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
problems = []
include = re.compile(r'#\s*include\s+"([a-z_]+)/')
for folder, rank in RANKS.items():
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c"):
            continue
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = include.search(line)
            if not m or m.group(1) == folder or m.group(1) not in RANKS:
                continue
            if RANKS[m.group(1)] >= rank:
                problems.append(f"{path.relative_to(root)}:{n}: {folder}/ includes {m.group(1)}/")
    cmake = root / folder / "CMakeLists.txt"
    if cmake.exists():
        for target in re.findall(r"\bvela_[a-z]+\b", cmake.read_text()):
            used = TARGETS.get(target)
            if used and used != folder and RANKS[used] >= rank:
                problems.append(f"{cmake.relative_to(root)}: {folder}/ links {target}")

for p in problems:
    print(p)
print(f"{len(problems)} upward dependencies" if problems else "every folder depends only downward")
sys.exit(1 if problems else 0)
