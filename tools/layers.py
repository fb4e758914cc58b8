#!/usr/bin/env python3
"""Layer check: per component, the calls and variable uses that run from a lower module to a
higher one, the includes that do, and the longest functions.

Each component's modules are listed below from the ground up. Symbols come from the object files
of a build (nm), so a call counts only where the linker sees it; the sites are counted in the
source. A variable use counts as a write where the source assigns to it.

Usage: tools/layers.py [BUILD_DIR] [--longest N]   (BUILD_DIR defaults to build/release)
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Ground first; a module may use the ones before it, never the ones after.
LAYERS = {
    "engine": [
        "util", "option", "time_alloc", "board", "attack", "pst", "make_move", "movegen", "fen",
        "see", "material", "pawn", "endgame", "eval", "eval_terms", "eval_weights", "eval_tuned", "order", "tt",
        "book", "history", "search_full", "search_modern", "prepare", "search", "uci", "engine",
    ],
    "adapter": [
        "settings", "key", "board", "notation", "pgn", "game", "book", "book_make",
        "channel", "uci_client", "states", "xboard", "startup",
    ],
    "frontend": [
        "flags", "session", "settings", "players", "eval_graph", "board", "board_view",
        "movegen", "notation", "clock", "epd", "pgn_writer", "pgn_reader", "display", "engine",
        "annotate", "commands_base", "commands_books", "commands_settings", "commands_time",
        "commands_display", "commands_moves", "commands_files", "commands_game",
        "commands_position", "commands", "startup",
    ],
}

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"


def nm(path, *flags):
    out = subprocess.run(["nm", "-C", *flags, path], capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


def base_name(symbol):
    """engine::search_count_node(int) -> search_count_node; keeps operator-free names only."""
    name = symbol.split("(")[0]
    if "<" in name or "operator" in name or "{" in name:
        return None
    name = name.split("::")[-1]
    return name if re.fullmatch(IDENT, name) else None


def object_files(build, component):
    objdir = os.path.join(build, "CMakeFiles", "tarvik_%s.dir" % component, "src", component)
    objs = {}
    if os.path.isdir(objdir):
        for f in os.listdir(objdir):
            if f.endswith(".cpp.o"):
                objs[f[:-len(".cpp.o")]] = os.path.join(objdir, f)
    return objs


def strip_code(text):
    """Source with comments, strings and character literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = ")" + (m.group(1) if m else "") + '"'
            j = text.find(end, i)
            j = n if j < 0 else j + len(end)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sites(code, name):
    """Lines of the uses of `name` in `code`, and how many of them assign to it."""
    lines, writes = [], 0
    for m in re.finditer(r"(?<![A-Za-z0-9_.>])" + name + r"\b", code):
        lines.append(code.count("\n", 0, m.start()) + 1)
        before = code[max(0, m.start() - 2):m.start()]
        if re.match(r"\s*(\[[^\]]*\]\s*)?([-+*/|&^]?=(?!=)|\+\+|--)", code[m.end():m.end() + 40]) \
                or before in ("++", "--"):
            writes += 1
    return lines, writes


def functions(code):
    """(name, first line, line count) of each function body at namespace level."""
    found = []
    depth = 0          # depth of braces that are not namespaces
    transparent = []   # for each open brace: True when it opens a namespace or extern block
    head_start = 0     # offset where the current top-level declaration began
    start = None
    for m in re.finditer(r"[{};]", code):
        ch = m.group()
        if ch == "{":
            head = code[head_start:m.start()]
            if depth == 0 and re.search(r"\b(namespace|extern)\b[^(]*$", head):
                transparent.append(True)
            else:
                if depth == 0:
                    start = (head, head_start)
                transparent.append(False)
                depth += 1
            if depth == 0 or transparent[-1]:
                head_start = m.end()
        elif ch == "}":
            if not transparent:
                continue
            if transparent.pop():
                head_start = m.end()
                continue
            depth -= 1
            if depth == 0 and start:
                head, off = start
                if "(" in head and not re.search(r"\b(struct|class|enum|union)\b|=\s*$|=\s*\{", head.split("(")[0] + " "):
                    name_m = re.search(r"(" + IDENT + r"(?:::" + IDENT + r")*)\s*\($", head.split("(")[0] + "(")
                    if name_m and not head.rstrip().endswith("="):
                        first = off + len(head) - len(head.lstrip())
                        line0 = code.count("\n", 0, first) + 1
                        line1 = code.count("\n", 0, m.start()) + 1
                        found.append((name_m.group(1), line0, line1 - line0 + 1))
                start = None
                head_start = m.end()
        else:
            if depth == 0:
                head_start = m.end()
    return found


def main():
    args = sys.argv[1:]
    longest = 5
    if "--longest" in args:
        k = args.index("--longest")
        longest = int(args[k + 1])
        del args[k:k + 2]
    build = args[0] if args else os.path.join(ROOT, "build", "release")
    total_up = 0
    for component, order in LAYERS.items():
        rank = {m: k for k, m in enumerate(order)}
        objs = object_files(build, component)
        if not objs:
            sys.exit("no object files for %s under %s (build first)" % (component, build))
        src = os.path.join(ROOT, "src", component)
        modules = sorted(objs)
        unknown = [m for m in modules if m not in rank]
        if unknown:
            print("%s: modules without a layer: %s" % (component, " ".join(unknown)))
        defined = {}   # base name -> (module, kind)
        for mod in modules:
            for line in nm(objs[mod], "--defined-only"):
                parts = line.split(None, 2)
                if len(parts) < 3 or parts[1] not in "TDBRV":
                    continue
                name = base_name(parts[2])
                if name:
                    defined[name] = (mod, "call" if parts[1] == "T" else "var")
        codes = {}
        for mod in modules:
            with open(os.path.join(src, mod + ".cpp"), encoding="utf-8") as f:
                codes[mod] = strip_code(f.read())
        print("== %s (%s)" % (component, " < ".join(m for m in order if m in objs)))
        up = []
        for mod in modules:
            used = set()
            for line in nm(objs[mod], "-u"):
                name = base_name(line.split(None, 1)[-1].strip())
                if name and name in defined:
                    used.add(name)
            for name in sorted(used):
                owner, kind = defined[name]
                if owner == mod or rank.get(owner, -1) <= rank.get(mod, -1):
                    continue
                lines, writes = sites(codes[mod], name)
                what = kind if kind == "call" else ("write" if writes else "read")
                up.append((mod, owner, name, what, len(lines)))
        inc_up = []
        for mod in modules:
            with open(os.path.join(src, mod + ".cpp"), encoding="utf-8") as f:
                for inc in re.findall(r'#include "%s/(\w+)\.h"' % component, f.read()):
                    if inc != mod and inc in rank and rank[inc] > rank.get(mod, -1):
                        inc_up.append((mod, inc))
        edges = {}
        for mod, owner, name, what, n in up:
            edges.setdefault((mod, owner), []).append("%s %s x%d" % (what, name, n))
        sites_up = sum(n for *_, n in up)
        print("upward uses: %d symbols, %d sites; upward includes: %d" % (len(up), sites_up, len(inc_up)))
        for (mod, owner), items in sorted(edges.items()):
            print("  %s -> %s: %s" % (mod, owner, ", ".join(items)))
        if inc_up:
            print("  includes: " + ", ".join("%s -> %s" % e for e in inc_up))
        funcs = []
        for mod in modules:
            for name, line, count in functions(codes[mod]):
                funcs.append((count, "%s.cpp:%d %s" % (mod, line, name)))
        funcs.sort(reverse=True)
        print("longest functions: " + ", ".join("%s %d" % (w, c) for c, w in funcs[:longest]))
        total_up += len(up)
    print("total upward symbols: %d" % total_up)


if __name__ == "__main__":
    main()
