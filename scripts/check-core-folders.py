#!/usr/bin/env python3
"""Checks the include graph between the folders of src/core.

Fails when a domain folder includes the command layer (workspace/) or when the folders
include each other in a loop. Usage: check-core-folders.py [CORE_DIR]
"""
import pathlib
import re
import sys

COMMAND_LAYER = "workspace"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_graph(core):
    graph = {}
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent == core:
            continue
        folder = path.relative_to(core).parts[0]
        edges = graph.setdefault(folder, {})
        for target in INCLUDE.findall(path.read_text(encoding="utf-8")):
            parts = target.split("/")
            if len(parts) > 1 and parts[0] != folder and (core / parts[0]).is_dir():
                edges.setdefault(parts[0], []).append(str(path.relative_to(core)))
    return graph


def find_loop(graph):
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in sorted(graph.get(node, {})):
            if state.get(nxt) == "open":
                return trail + [node, nxt]
            if nxt not in state:
                loop = visit(nxt, trail + [node])
                if loop:
                    return loop
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            loop = visit(node, [])
            if loop:
                return loop[loop.index(loop[-1]):]
    return None


def main():
    core = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src/core")
    graph = folder_graph(core)
    problems = []
    for folder, edges in sorted(graph.items()):
        if folder != COMMAND_LAYER and COMMAND_LAYER in edges:
            problems.append(f"{folder}/ includes the command layer {COMMAND_LAYER}/: "
                            + ", ".join(sorted(set(edges[COMMAND_LAYER]))))
    loop = find_loop(graph)
    if loop:
        problems.append("include loop between core folders: " + " -> ".join(loop))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
