#!/usr/bin/env python3
"""check_layers: the game's libraries point one way.

Reads the build's description of the libraries under src/ (<build>/layers.json, written by
cmake/layers.cmake) and checks:
  1. ownership: every .cpp and .h under src/ belongs to exactly one library. A source belongs to
     the library that compiles it; a header to the library that lists it, else to the library of
     the .cpp of its name beside it, else to the one library defined for its folder (or the
     nearest folder above it that defines one);
  2. links: the libraries' links form no cycle, and each library links only libraries that come
     before it in LAYERS (the order of README's Layout section; the platform's libraries are one
     group at the bottom);
  3. includes: a file includes only headers of its own library and of the libraries it links,
     directly or through them, that come before it in LAYERS;
  4. symbols: no library's archive uses a symbol that only a library it may not include defines
     (llvm-nm; weak definitions, inline functions and templates, are left to rule 3), and no
     symbol is defined in two libraries;
  5. every declared link carries something: the linking library includes a header of the linked
     one or uses a symbol it defines (checked with rule 4), so the graph shows only real
     dependencies;
  6. test programs: a program under tests/<folder> tests the library of src/<folder> (or of the
     nearest folder above it that has one) and reaches, through its links and those of the test
     helpers it links, only that library and the libraries below it; a program that tests the
     whole game (whole_game) may reach the top. Programs of folders without a library (the
     cloud's, the checks') are not held to it, and those of TESTS_LINKING_UP are held to it only
     once they keep it: the check fails when one of them no longer links above, so that it leaves
     the list.
  7. folders: the tree shows the layers. Every folder under src/ that holds sources is the home
     of a library; no folder holds a library below one that a folder above it holds; and each
     library is named after its folder (its path under src/ in lower case with "_" for "/",
     where a leading folder that holds no library, like services/, may be left out).

  check_layers.py --arrows build/test/layers.json   draws the folders' arrows from the includes
                                                    and counts those running up the tree

  check_layers.py --report build/test/layers.json   prints the graph and the violations (exit 0)
  check_layers.py --check build/test/layers.json    the same, exit 1 on any violation, and when
                                                    rules 4 and 5 cannot be checked

Standard library only; rules 4 and 5 need llvm-nm (or nm) and the built archives: --report leaves
them out without them and says so, --check fails and says why (the test `layers` builds the
archives first).
"""
import argparse
import collections
import fnmatch
import json
import os
import re
import shutil
import subprocess
import sys

# Bottom up. A library links only libraries of earlier lines; the names of one line form a group
# whose members may link each other (the platform's concerns).
LAYERS = [
    "platform_*",
    "base",
    "analytics",
    "remote_config",
    "promo",
    "ads",
    "base_screens",
    "social",
    "progression",
    "progression_worldinfo",
    "gamecore",
    "progression_screens",
    "gamecore_screens",
    "multiplayer",
    "multiplayer_screens",
    "app",
    "commands",
    "vantoro",
]

# Test programs that still reach above the library they test (through the application delegate's
# reset of the game, or the commands' race runner and child processes), each waiting for a stand-in
# of what lies above (as the models' tests have the recording flow) or for its whole-game tests to
# go apart. A program leaves this list when it keeps rule 6; none joins it.
TESTS_LINKING_UP = frozenset({
    "test_bonus_round", "test_game_screen", "test_gamecore", "test_gamecore_draw", "test_level_end",
    "test_multiplayer", "test_multiplayer_cloud", "test_multiplayer_flow", "test_multiplayer_race",
    "test_multiplayer_screens", "test_multiplayer_sync", "test_offers",
    "test_progression", "test_shop_screen", "test_social",
})

Library = collections.namedtuple("Library", "name dir archive links sources")
TestProgram = collections.namedtuple("TestProgram", "name dir links whole_game")


def load(path):
    with open(path) as f:
        data = json.load(f)
    libs = {}
    for entry in data["libraries"]:
        libs[entry["name"]] = Library(entry["name"], os.path.normpath(entry["dir"]), entry.get("archive"),
                                      set(entry["links"]), {os.path.normpath(s) for s in entry["sources"]})
    return os.path.normpath(data["src"]), libs


def load_tests(path):
    """(the tests' root folder, {name: TestProgram}) of the build's description."""
    with open(path) as f:
        data = json.load(f)
    tests = {t["name"]: TestProgram(t["name"], os.path.normpath(t["dir"]), set(t["links"]), bool(t["whole_game"]))
             for t in data.get("tests", [])}
    return os.path.normpath(data.get("tests_root", os.path.join(os.path.dirname(data["src"]), "tests"))), tests


def game_files(src):
    """Every .cpp and .h under src/."""
    found = []
    for folder, _, names in os.walk(src):
        found += [os.path.join(folder, n) for n in names if n.endswith((".cpp", ".h"))]
    return sorted(found)


def owners(libs, src, files):
    """The library of each file, and the ownership errors."""
    listed = collections.defaultdict(set)
    for lib in libs.values():
        for source in lib.sources:
            listed[source].add(lib.name)
    by_dir = collections.defaultdict(set)
    for lib in libs.values():
        by_dir[lib.dir].add(lib.name)
    owner, errors = {}, []

    def folder_owner(path):
        folder = os.path.dirname(path)
        while True:
            if by_dir.get(folder):
                return by_dir[folder]
            if folder == src or len(folder) <= len(src):
                return set()
            folder = os.path.dirname(folder)

    for path in files:
        rel = os.path.relpath(path, src)
        names = listed.get(path, set())
        if not names and path.endswith(".h"):
            beside = listed.get(path[:-2] + ".cpp", set())
            names = beside if len(beside) == 1 else folder_owner(path)
            if len(names) > 1:
                errors.append(f"ownership: {rel} has no .cpp of its name and its folder defines "
                              f"{', '.join(sorted(names))}: list it in one add_library")
                continue
        if not names:
            errors.append(f"ownership: {rel} belongs to no library")
        elif len(names) > 1:
            errors.append(f"ownership: {rel} belongs to {', '.join(sorted(names))}")
        else:
            owner[path] = next(iter(names))
    return owner, errors


def closures(libs):
    """Every library each library reaches through its links."""
    result = {}
    for name in libs:
        seen, stack = set(), list(libs[name].links)
        while stack:
            current = stack.pop()
            if current in seen or current not in libs:
                continue
            seen.add(current)
            stack += libs[current].links
        result[name] = seen
    return result


def cycles(libs):
    """The link graph's strongly connected components of more than one library (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(libs[v].links):
            if w not in libs:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1 or v in libs[v].links:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(libs):
        if v not in index:
            visit(v)
    return found


def rank(name, layers):
    for i, pattern in enumerate(layers):
        if fnmatch.fnmatchcase(name, pattern):
            return i
    return None


def order_errors(libs, layers):
    """Links to libraries that do not come before the linking one in `layers`."""
    errors = []
    for lib in sorted(libs.values()):
        mine = rank(lib.name, layers)
        if mine is None:
            errors.append(f"links: {lib.name} has no place in LAYERS")
            continue
        for other in sorted(lib.links):
            theirs = rank(other, layers)
            if theirs is None:
                continue
            upward = theirs > mine or (theirs == mine and "*" not in layers[mine])
            if upward:
                errors.append(f"links: {lib.name} links {other}, which is not below it")
    return errors


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def resolve(include, path, src):
    for candidate in (os.path.join(os.path.dirname(path), include), os.path.join(src, include)):
        if os.path.exists(candidate):
            return os.path.normpath(candidate)
    return None


def allowed(lib, other, reach, layers):
    """Whether `lib` may use `other`: its own library, or one it links (directly or through
    others) that is not above it in `layers` (so a link cycle allows nothing upward)."""
    if other == lib:
        return True
    if other not in reach.get(lib, set()):
        return False
    mine, theirs = rank(lib, layers), rank(other, layers)
    if mine is None or theirs is None:
        return True
    return theirs < mine or (theirs == mine and "*" in layers[mine])


def read_text(path):
    with open(path, errors="replace") as f:
        return f.read()


def includes(owner, src, read=None):
    """(file, its library, the include as written, the included header's library) of every
    include of a header that belongs to a library."""
    read = read or read_text
    found = []
    for path, lib in sorted(owner.items()):
        for include in INCLUDE.findall(read(path)):
            target = resolve(include, path, src)
            if target is not None and target in owner:
                found.append((path, lib, include, owner[target]))
    return found


def include_errors(included, reach, src, layers):
    """Includes of headers of libraries the including file's library may not use."""
    return [f"include: {os.path.relpath(path, src)} ({lib}) includes {include} ({other})"
            for path, lib, include, other in included if not allowed(lib, other, reach, layers)]


def idle_link_errors(libs, included, symbols):
    """Declared links that carry no include and no symbol: the linking library includes no header
    of the linked one and, where its archive was read, uses nothing the linked one defines."""
    used = collections.defaultdict(set)
    for _, lib, _, other in included:
        used[lib].add(other)
    definers = collections.defaultdict(set)
    for lib, (defined, _) in symbols.items():
        for name in defined:
            definers[name].add(lib)
    for lib, (_, undefined) in symbols.items():
        for name in undefined:
            used[lib] |= definers.get(name, set())
    return [f"links: {lib.name} links {other}, but includes none of its headers and uses none of its symbols"
            for lib in sorted(libs.values()) for other in sorted(lib.links)
            if other in libs and other != lib.name and other not in used[lib.name]]


STRONG = set("TDBRGS")
NM_LINE = re.compile(r"^(?P<archive>[^:]+):(?P<object>[^:]+): +(?:[0-9a-fA-F]+ )?(?P<type>\S) (?P<name>\S+)$")


def read_symbols(archive, nm):
    """(defined strongly: {symbol: object}, undefined: {symbol: object}) of one archive."""
    return parse_nm(subprocess.run([nm, "-A", "-g", archive], check=True, capture_output=True, text=True).stdout)


def parse_nm(out):
    """The same from `nm -A -g` output."""
    defined, undefined = {}, {}
    for line in out.splitlines():
        m = NM_LINE.match(line)
        if not m:
            continue
        kind, name, obj = m.group("type"), m.group("name"), m.group("object")
        if kind in STRONG:
            defined.setdefault(name, obj)
        elif kind == "U":
            undefined.setdefault(name, obj)
    return defined, undefined


def symbol_errors(symbols, reach, layers, demangle=lambda names: names):
    """`symbols`: library -> (defined, undefined). Uses of symbols that only libraries the user
    may not use define, and symbols defined in two libraries."""
    where = collections.defaultdict(list)
    for lib, (defined, _) in sorted(symbols.items()):
        for name in defined:
            where[name].append(lib)
    found = []
    for name, places in sorted(where.items()):
        if len(places) > 1:
            found.append((name, f"symbol: {{}} is defined in {', '.join(places)}"))
    for lib, (defined, undefined) in sorted(symbols.items()):
        for name, obj in sorted(undefined.items()):
            places = where.get(name)
            if not places or name in defined:
                continue
            if not any(allowed(lib, p, reach, layers) for p in places):
                found.append((name, f"symbol: {lib} ({obj}) uses {{}} of {', '.join(places)}"))
    readable = demangle([name for name, _ in found])
    return [text.format(nice) for (_, text), nice in zip(found, readable)]


def demangler():
    tool = shutil.which("llvm-cxxfilt") or shutil.which("c++filt")
    if not tool:
        return lambda names: names

    def run(names):
        if not names:
            return []
        out = subprocess.run([tool], input="\n".join(names) + "\n", check=True, capture_output=True,
                             text=True).stdout
        return out.splitlines()
    return run


def bottom_up(libs, layers):
    """The libraries in an order where each comes after what it links (cycles kept together)."""
    placed, order = set(), []
    key = lambda n: (rank(n, layers) if rank(n, layers) is not None else len(layers), n)
    remaining = set(libs)
    while remaining:
        ready = [n for n in remaining if all(l in placed or l not in libs for l in libs[n].links)]
        if not ready:
            # A cycle: its lowest member goes first so the listing goes on.
            ready = [min(remaining, key=key)]
        for n in sorted(ready, key=key):
            placed.add(n)
            order.append(n)
            remaining.discard(n)
    return order


def graph_lines(libs, layers):
    lines = []
    platform = sorted(n for n in libs if rank(n, layers) == 0)
    for name in bottom_up(libs, layers):
        if name in platform:
            continue
        links = sorted(libs[name].links, key=lambda n: (rank(n, layers) or 0, n))
        shown, platform_links = [], False
        for l in links:
            if l in platform:
                platform_links = True
            else:
                shown.append(l)
        if platform_links:
            shown.insert(0, "platform")
        lines.append(f"  {name} -> {', '.join(shown) if shown else '(nothing)'}")
    return [f"  platform ({len(platform)} libraries)"] + lines


def under_src(lib, src):
    """Whether `lib` lives in a folder under src/ (the program, built from src/main.cpp, is the
    tree's root and lives in none)."""
    return lib.dir.startswith(src + os.sep)


def folders_of(libs, src):
    """The libraries each folder under src/ holds."""
    held = collections.defaultdict(set)
    for lib in libs.values():
        if under_src(lib, src):
            held[lib.dir].add(lib.name)
    return held


def ancestors(folder, src):
    """The folders above `folder`, up to (not including) src/, nearest first."""
    found = []
    folder = os.path.dirname(folder)
    while len(folder) > len(src):
        found.append(folder)
        folder = os.path.dirname(folder)
    return found


def folder_names(folder, src, held):
    """The names a library at `folder` may have: the path's parts joined with "_", in lower case,
    from the first part or from any later one whose leading folders hold no library."""
    parts = os.path.relpath(folder, src).split(os.sep)
    names = []
    for start in range(len(parts)):
        names.append("_".join(parts[start:]).lower())
        if held.get(os.path.join(src, *parts[:start + 1])):
            break
    return names


def folder_errors(src, libs, layers, files):
    """Rule 7: folders that hold sources and no library, libraries below one held by a folder
    above theirs, libraries not named after their folder."""
    held = folders_of(libs, src)
    errors = []
    for folder in sorted({os.path.dirname(f) for f in files} - {src}):
        if not held.get(folder):
            errors.append(f"folders: {os.path.relpath(folder, src)} holds sources but no library: "
                          "give it one or fold it into the folder above")
    for lib in sorted(libs.values()):
        if not under_src(lib, src):
            continue
        mine = rank(lib.name, layers)
        for above in ancestors(lib.dir, src):
            for other in sorted(held.get(above, ())):
                theirs = rank(other, layers)
                if mine is not None and theirs is not None and mine < theirs:
                    errors.append(f"folders: {lib.name} ({os.path.relpath(lib.dir, src)}) lies under "
                                  f"{other} ({os.path.relpath(above, src)}), a library above it")
        names = folder_names(lib.dir, src, held)
        if lib.name not in names:
            errors.append(f"names: {lib.name} lives in {os.path.relpath(lib.dir, src)}: "
                          f"name it {' or '.join(names)}, or move it")
    return errors


def arrows(src, libs, layers, owner, included):
    """The tree's arrows drawn from the includes: {(from folder, to folder): (includes, the folder
    of a library above the including one that the arrow climbs into, or None)}. An arrow from F to
    G runs up the tree when a folder on the way down from their common folder to G holds a library
    above F's: the header is low enough, but the tree files it under something higher."""
    held = folders_of(libs, src)
    found = {}
    for path, lib, include, other in included:
        target = resolve(include, path, src)
        f, g = os.path.dirname(path), os.path.dirname(target)
        if f == g:
            continue
        common = os.path.commonpath([f, g])
        way, folder = [], g
        while len(folder) > len(common):
            way.append(folder)
            folder = os.path.dirname(folder)
        mine = rank(lib, layers)
        climbs = None
        for folder in reversed(way):
            higher = [n for n in held.get(folder, ()) if mine is not None and (rank(n, layers) or 0) > mine]
            if higher:
                climbs = folder
                break
        key = (os.path.relpath(f, src), os.path.relpath(g, src))
        count, _ = found.get(key, (0, None))
        found[key] = (count + 1, None if climbs is None else os.path.relpath(climbs, src))
    return found


def arrow_lines(found):
    up = {k: v for k, v in found.items() if v[1] is not None}
    lines = [f"{len(found)} arrow(s) between folders, {len(up)} running up the tree:"]
    for (f, g), (count, climbs) in sorted(up.items()):
        lines.append(f"  {f} -> {g} ({count} include(s), into {climbs})")
    tops = sorted({(f.split(os.sep)[0], c.split(os.sep)[0]) for (f, _), (_, c) in up.items()})
    lines.append(f"{len(tops)} running up between top folders: "
                 + (", ".join(f"{a} -> {b}" for a, b in tops) or "none"))
    return lines


def tested_library(test, libs, src, tests_root, layers):
    """The library a test program tests: that of the folder under src/ matching its folder under
    tests/, or of the nearest folder above it that has one (the highest, where a folder has
    several); None for a folder without one."""
    by_dir = collections.defaultdict(set)
    for lib in libs.values():
        by_dir[lib.dir].add(lib.name)
    rel = os.path.relpath(test.dir, tests_root)
    if rel.startswith(".."):
        return None
    folder = os.path.normpath(os.path.join(src, rel))
    while len(folder) > len(src):
        if by_dir.get(folder):
            key = lambda n: (rank(n, layers) if rank(n, layers) is not None else -1, n)
            return max(by_dir[folder], key=key)
        folder = os.path.dirname(folder)
    return None


def test_link_errors(tests, libs, src, tests_root, layers, linking_up=frozenset()):
    """Test programs that reach a library above the one they test (those of `linking_up` only when
    they no longer do: then they must leave it)."""
    errors = []
    for test in sorted(tests.values()):
        if test.whole_game:
            continue
        mine = tested_library(test, libs, src, tests_root, layers)
        if mine is None:
            continue
        folder = os.path.relpath(test.dir, os.path.dirname(tests_root))
        upward = [other for other in sorted(test.links) if other != mine and not allowed_below(mine, other, layers)]
        if test.name in linking_up:
            if not upward:
                errors.append(f"test: {test.name} ({folder}) links nothing above {mine} now: "
                              f"take it off TESTS_LINKING_UP")
            continue
        errors += [f"test: {test.name} ({folder}) tests {mine} and links {other}, which is not below it"
                   for other in upward]
    return errors


def tests_linking_up(tests, libs, src, tests_root, layers):
    """The test programs that reach a library above the one they test, whole-game ones aside."""
    found = set()
    for test in tests.values():
        mine = None if test.whole_game else tested_library(test, libs, src, tests_root, layers)
        if mine is not None and any(o != mine and not allowed_below(mine, o, layers) for o in test.links):
            found.add(test.name)
    return found


def allowed_below(lib, other, layers):
    """Whether `other` comes before `lib` in `layers` (or in its group)."""
    mine, theirs = rank(lib, layers), rank(other, layers)
    if mine is None or theirs is None:
        return True
    return theirs < mine or (theirs == mine and "*" in layers[mine])


def violations(src, libs, layers, files, read=None, symbols=None, demangle=lambda names: names, tests=None,
               tests_root=None, linking_up=frozenset()):
    """Every rule over one tree: `files` are its .cpp and .h, `symbols` each library's
    (defined, undefined) symbols or None to leave rule 4 out, `tests` the test programs
    ({name: TestProgram}, their folders under `tests_root`) or None to leave rule 6 out."""
    owner, errors = owners(libs, src, files)
    reach = closures(libs)
    errors += [f"links: cycle among {', '.join(c)}" for c in cycles(libs)]
    errors += order_errors(libs, layers)
    included = includes(owner, src, read)
    errors += include_errors(included, reach, src, layers)
    if symbols is not None:
        errors += symbol_errors(symbols, reach, layers, demangle)
        errors += idle_link_errors(libs, included, symbols)
    if tests:
        errors += test_link_errors(tests, libs, src, tests_root, layers, linking_up)
    return errors


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--report", action="store_true", help="print the graph and the violations, exit 0")
    mode.add_argument("--check", action="store_true", help="the same, exit 1 on any violation")
    mode.add_argument("--arrows", action="store_true",
                      help="the folders' arrows drawn from the includes, those running up the tree listed")
    parser.add_argument("layers_json")
    args = parser.parse_args(argv)

    src, libs = load(args.layers_json)
    tests_root, tests = load_tests(args.layers_json)
    if args.arrows:
        owner, _ = owners(libs, src, game_files(src))
        print("\n".join(arrow_lines(arrows(src, libs, LAYERS, owner, includes(owner, src)))))
        return 0
    nm = shutil.which("llvm-nm") or shutil.which("nm")
    archives = {n: l.archive for n, l in libs.items() if l.archive}
    missing = [a for a in archives.values() if not os.path.exists(a)]
    symbols, unread = None, None
    if not nm:
        unread = "neither llvm-nm nor nm is on PATH"
    elif missing:
        unread = f"{len(missing)} archive(s) are not built, e.g. {missing[0]} (build the target `layers` first)"
    else:
        symbols = {n: read_symbols(a, nm) for n, a in archives.items()}
    symbols_note = "symbols checked" if unread is None else "symbols not checked: " + unread
    errors = violations(src, libs, LAYERS, game_files(src), symbols=symbols, demangle=demangler(), tests=tests,
                        tests_root=tests_root, linking_up=TESTS_LINKING_UP)
    errors += folder_errors(src, libs, LAYERS, game_files(src))
    found_cycles = [e for e in errors if e.startswith("links: cycle among")]

    print("Libraries, bottom up:")
    print("\n".join(graph_lines(libs, LAYERS)))
    print("no cycle" if not found_cycles else f"{len(found_cycles)} cycle(s)")
    upward = tests_linking_up(tests, libs, src, tests_root, LAYERS)
    whole = sum(1 for t in tests.values() if t.whole_game)
    print(f"{len(tests)} test program(s), {whole} of the whole game; {len(upward)} link above the library they test "
          f"({len(upward & TESTS_LINKING_UP)} of them listed in TESTS_LINKING_UP)")
    for name in sorted(upward & TESTS_LINKING_UP):
        test = tests[name]
        mine = tested_library(test, libs, src, tests_root, LAYERS)
        above = sorted(o for o in test.links if o != mine and not allowed_below(mine, o, LAYERS))
        print(f"  still linking up: {name} tests {mine}, reaches {', '.join(above)}")
    print(f"{len(errors)} violation(s) ({symbols_note})")
    for e in errors:
        print("  " + e)
    if args.check and unread is not None:
        print(f"check_layers: cannot check the symbols and the links' use: {unread}", file=sys.stderr)
        return 1
    return 1 if args.check and errors else 0


if __name__ == "__main__":
    sys.exit(main())
