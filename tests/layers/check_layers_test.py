#!/usr/bin/env python3
"""The layering check's rules on small made-up trees: each case is a few files and libraries
and the violations the check must find in them (none where the tree keeps the rules)."""
import contextlib
import io
import json
import os
import sys
import tempfile
import unittest
from unittest import mock

ROOT = os.environ.get("VANTORO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_layers  # noqa: E402

LAYERS = ["platform_*", "util", "models", "screens", "app_base", "app"]

# Libraries of a case: name -> (folder, links, sources); sources and folders relative to src/.
BASE_LIBS = {
    "platform_core": ("platform/core", [], ["platform/core/clock.cpp"]),
    "platform_ui": ("platform/ui", ["platform_core"], ["platform/ui/view.cpp"]),
    "util": ("util", ["platform_ui"], ["util/saver.cpp"]),
    "models": ("models", ["util"], ["models/record.cpp"]),
    "screens": ("screens", ["models"], ["screens/menu.cpp"]),
    "app": ("app", ["screens"], ["app/delegate.cpp"]),
}
BASE_FILES = {
    "platform/core/clock.cpp": "", "platform/core/clock.h": "",
    "platform/ui/view.cpp": '#include "platform/core/clock.h"\n', "platform/ui/view.h": "",
    "util/saver.cpp": '#include "util/saver.h"\n', "util/saver.h": '#include "platform/ui/view.h"\n',
    "models/record.cpp": '#include "models/record.h"\n', "models/record.h": '#include "util/saver.h"\n',
    "screens/menu.cpp": '#include "screens/menu.h"\n', "screens/menu.h": '#include "models/record.h"\n',
    "app/delegate.cpp": '#include "screens/menu.h"\n', "app/delegate.h": "",
}


def nm_lines(lib, *symbols):
    """`nm -A -g` output of one object of `lib`: (type, name) pairs."""
    return "".join(f"lib{lib}.a:unity_0_cxx.cxx.o: {'' if t == 'U' else '0000000000000000 '}{t} {n}\n"
                   for t, n in symbols)


CASES = [
    # (name, changed files, changed libraries, nm output per library, expected violations)
    ("a tree that keeps the rules (platform_ui links platform_core of its group)", {}, {}, {}, []),
    ("a model including a screen's header", {"models/record.cpp": '#include "screens/menu.h"\n'}, {}, {},
     ["include: models/record.cpp (models) includes screens/menu.h (screens)"]),
    ("an include of a lower library that is not linked", {},
     {"util": ("util", ["platform_core"], ["util/saver.cpp"])}, {},
     ["include: util/saver.h (util) includes platform/ui/view.h (platform_ui)"]),
    ("an include two links down, beside the file and from src/",
     {"screens/menu.cpp": '#include "util/saver.h"\n#include "menu.h"\n'}, {}, {}, []),
    ("a platform file including game code", {"platform/ui/view.cpp": '#include "util/saver.h"\n'}, {}, {},
     ["include: platform/ui/view.cpp (platform_ui) includes util/saver.h (util)"]),
    ("a header in a folder of no library", {"loose/thing.h": ""}, {}, {},
     ["ownership: loose/thing.h belongs to no library"]),
    ("a source compiled by two libraries", {},
     {"app": ("app", ["screens"], ["app/delegate.cpp", "screens/menu.cpp"])}, {},
     ["ownership: screens/menu.cpp belongs to app, screens"]),
    ("a header of its own in a folder of two libraries", {"app/hooks.h": "", "app/base.cpp": ""},
     {"app_base": ("app", ["screens"], ["app/base.cpp"])}, {},
     ["ownership: app/hooks.h has no .cpp of its name and its folder defines app, app_base: list it in one add_library"]),
    ("the same header listed in one of them", {"app/hooks.h": "", "app/base.cpp": ""},
     {"app_base": ("app", ["screens"], ["app/base.cpp"]),
      "app": ("app", ["app_base"], ["app/delegate.cpp", "app/hooks.h"])}, {}, []),
    ("a library missing from the order", {}, {"extra": ("util", ["platform_ui"], [])}, {},
     ["links: extra has no place in LAYERS"]),
    ("a header in a sub-folder of its library's folder", {"models/sub/part.h": "", "screens/menu.cpp": '#include "models/sub/part.h"\n'},
     {}, {}, []),
    ("a cycle of links", {}, {"models": ("models", ["util", "screens"], ["models/record.cpp"])}, {},
     ["links: cycle among models, screens", "links: models links screens, which is not below it"]),
    ("a model including a screen's header through a cycle of links", {"models/record.cpp": '#include "screens/menu.h"\n'},
     {"models": ("models", ["util", "screens"], ["models/record.cpp"])}, {},
     ["links: cycle among models, screens", "links: models links screens, which is not below it",
      "include: models/record.cpp (models) includes screens/menu.h (screens)"]),
    ("a model calling a screen's function through a cycle of links", {},
     {"models": ("models", ["util", "screens"], ["models/record.cpp"])},
     {"models": nm_lines("models", ("U", "_Z4menuv")), "screens": nm_lines("screens", ("T", "_Z4menuv"))},
     ["links: cycle among models, screens", "links: models links screens, which is not below it",
      "symbol: models (unity_0_cxx.cxx.o) uses menu() of screens"]),
    ("a link against the order", {"models/record.h": ""},
     {"util": ("util", ["platform_ui", "models"], ["util/saver.cpp"]), "models": ("models", ["platform_ui"], ["models/record.cpp"])}, {},
     ["links: util links models, which is not below it"]),
    ("a platform library linking the game", {"models/record.h": ""},
     {"platform_ui": ("platform/ui", ["platform_core", "models"], ["platform/ui/view.cpp"]),
      "models": ("models", ["platform_core"], ["models/record.cpp"])}, {},
     ["links: platform_ui links models, which is not below it"]),
    ("a model calling a function of the screens", {}, {},
     {"models": nm_lines("models", ("T", "_Z6recordv"), ("U", "_Z4menuv")), "screens": nm_lines("screens", ("T", "_Z4menuv"))},
     ["symbol: models (unity_0_cxx.cxx.o) uses menu() of screens"]),
    ("a screen calling a model's function", {}, {},
     {"models": nm_lines("models", ("T", "_Z6recordv")), "screens": nm_lines("screens", ("U", "_Z6recordv"))}, []),
    ("an inline function of a screen's header used by a model", {}, {},
     {"models": nm_lines("models", ("W", "_Z4menuv")), "screens": nm_lines("screens", ("W", "_Z4menuv"), ("V", "_ZN4Menu5hooksE"))},
     []),
    ("a link that carries nothing, with the archives read", {"screens/menu.h": ""}, {},
     {"models": nm_lines("models", ("T", "_Z6recordv"))},
     ["links: screens links models, but includes none of its headers and uses none of its symbols"]),
    ("a link that carries only a symbol", {"screens/menu.h": ""}, {},
     {"models": nm_lines("models", ("T", "_Z6recordv")), "screens": nm_lines("screens", ("U", "_Z6recordv"))}, []),
    ("a link that carries nothing, without the archives (not judged)", {"screens/menu.h": ""}, {}, {}, []),
    ("a platform library's link to another that carries nothing", {"platform/ui/view.cpp": ""}, {},
     {"platform_ui": nm_lines("platform_ui", ("T", "_Z4viewv"))},
     ["links: platform_ui links platform_core, but includes none of its headers and uses none of its symbols"]),
    ("a function defined in two libraries", {}, {},
     {"models": nm_lines("models", ("T", "_Z5twicev")), "screens": nm_lines("screens", ("T", "_Z5twicev"))},
     ["symbol: twice() is defined in models, screens"]),
]


# The game's own order (check_layers.LAYERS): multiplayer's models in Multiplayer/, its flow and
# screens in the sub-folder Multiplayer/screens/, a library above them.
GAME_LIBS = {
    "platform_core": ("platform/core", [], ["platform/core/clock.cpp"]),
    "multiplayer": ("Multiplayer", ["platform_core"], ["Multiplayer/GameLevelManager.cpp"]),
    "multiplayer_screens": ("Multiplayer/screens", ["multiplayer"], ["Multiplayer/screens/MultiplayerFlowManager.cpp"]),
    "app": ("app", ["multiplayer_screens"], ["app/AppDelegate.cpp"]),
}
GAME_FILES = {
    "platform/core/clock.cpp": "", "platform/core/clock.h": "",
    "Multiplayer/GameLevelManager.cpp": '#include "Multiplayer/GameLevelManager.h"\n',
    "Multiplayer/GameLevelManager.h": '#include "platform/core/clock.h"\n',
    "Multiplayer/MultiplayerFlowHook.h": "",
    "Multiplayer/screens/MultiplayerFlowManager.cpp": '#include "Multiplayer/screens/MultiplayerFlowManager.h"\n',
    "Multiplayer/screens/MultiplayerFlowManager.h": '#include "Multiplayer/GameLevelManager.h"\n',
    "app/AppDelegate.cpp": '#include "Multiplayer/screens/MultiplayerFlowManager.h"\n#include "Multiplayer/MultiplayerFlowHook.h"\n',
}
GAME_CASES = [
    ("multiplayer's screens over its models, the flow reached through the models' hook", {}, {}, {}, []),
    ("a multiplayer model including the flow of its screens' sub-folder",
     {"Multiplayer/GameLevelManager.cpp": '#include "Multiplayer/GameLevelManager.h"\n'
                                          '#include "Multiplayer/screens/MultiplayerFlowManager.h"\n'}, {}, {},
     ["include: Multiplayer/GameLevelManager.cpp (multiplayer) includes "
      "Multiplayer/screens/MultiplayerFlowManager.h (multiplayer_screens)"]),
    ("a multiplayer model calling the flow",
     {}, {}, {"multiplayer": nm_lines("multiplayer", ("U", "_Z4flowv")),
              "multiplayer_screens": nm_lines("multiplayer_screens", ("T", "_Z4flowv"))},
     ["symbol: multiplayer (unity_0_cxx.cxx.o) uses flow() of multiplayer_screens"]),
    ("the models linking their screens", {},
     {"multiplayer": ("Multiplayer", ["platform_core", "multiplayer_screens"], ["Multiplayer/GameLevelManager.cpp"])}, {},
     ["links: cycle among multiplayer, multiplayer_screens",
      "links: multiplayer links multiplayer_screens, which is not below it"]),
]


# Test programs of a case over BASE_LIBS: name -> (folder under tests/, game libraries reached,
# whether it tests the whole game).
TEST_CASES = [
    # (name, programs, expected violations)
    ("each program links the library of its folder and what is below it",
     {"test_models": ("models", ["models", "util", "platform_core"], False),
      "test_menu": ("screens", ["screens", "models"], False),
      "test_ui": ("platform/ui", ["platform_ui", "platform_core"], False)}, []),
    ("a model test linking the screens (through a test helper, as reached)",
     {"test_models": ("models", ["models", "screens"], False)},
     ["test: test_models (tests/models) tests models and links screens, which is not below it"]),
    ("a test of a sub-folder without a library of its own linking the top",
     {"test_parts": ("models/parts", ["models", "app"], False)},
     ["test: test_parts (tests/models/parts) tests models and links app, which is not below it"]),
    ("a platform test linking the game",
     {"test_ui": ("platform/ui", ["platform_ui", "util"], False)},
     ["test: test_ui (tests/platform/ui) tests platform_ui and links util, which is not below it"]),
    ("a test of the whole game linking the top", {"test_game": ("models", ["app", "models"], True)}, []),
    ("a test of a folder of no library (the cloud's) linking the top",
     {"test_cloud": ("cloud", ["app"], False)}, []),
    ("a program still listed as linking above it, which does",
     {"test_waiting": ("models", ["models", "app"], False)}, []),
    ("a program still listed as linking above it, which no longer does",
     {"test_waiting": ("models", ["models", "util"], False)},
     ["test: test_waiting (tests/models) links nothing above models now: take it off TESTS_LINKING_UP"]),
]


# The tree's own rules (check_layers.folder_errors) and its arrows, over the same small tree with a
# few more places in the order: a library low enough for the app's folder, a sub-folder's screens
# above their models, and the libraries of a folder that only groups them.
FOLDER_LAYERS = ["platform_*", "util", "app_util", "app_a_b", "services_promo", "ads", "models", "screens", "models_screens",
                 "app_base", "app"]
FOLDER_CASES = [
    # (name, changed files (None: removed), changed libraries (None: removed), expected violations)
    ("a tree that keeps the rules", {}, {}, []),
    ("a low library planted under a high folder", {"app/util/hook.cpp": "", "app/util/hook.h": ""},
     {"app_util": ("app/util", ["platform_ui"], ["app/util/hook.cpp"])},
     ["folders: app_util (app/util) lies under app (app), a library above it"]),
    ("a library three folders under one above it",
     {"app/a/b/hook.cpp": "", "app/a/b/hook.h": "", "app/a/b/more/note.h": ""},
     {"app_a_b": ("app/a/b", ["platform_ui"], ["app/a/b/hook.cpp"])},
     ["folders: app_a_b (app/a/b) lies under app (app), a library above it",
      "folders: app/a/b/more holds sources but no library: give it one or fold it into the folder above"]),
    ("a sub-folder's library above its folder's", {"models/screens/list.cpp": '#include "models/record.h"\n'},
     {"models_screens": ("models/screens", ["models"], ["models/screens/list.cpp"])}, []),
    ("a folder of sources that is no library's", {"models/part/extra.cpp": "", "models/part/extra.h": ""},
     {"models": ("models", ["util"], ["models/record.cpp", "models/part/extra.cpp"])},
     ["folders: models/part holds sources but no library: give it one or fold it into the folder above"]),
    ("a sub-folder's library named without its folder's",
     {"screens/menu.cpp": None, "screens/menu.h": None, "models/screens/menu.cpp": "", "models/screens/menu.h": ""},
     {"screens": ("models/screens", ["models"], ["models/screens/menu.cpp"])},
     ["names: screens lives in models/screens: name it models_screens, or move it"]),
    ("a library named after no folder", {}, {"models": None, "records": ("models", ["util"], ["models/record.cpp"])},
     ["names: records lives in models: name it models, or move it", "links: records has no place in LAYERS"]),
    ("a grouping folder left out of a name or kept",
     {"services/ads/banner.cpp": "", "services/promo/prompt.cpp": ""},
     {"ads": ("services/ads", ["util"], ["services/ads/banner.cpp"]),
      "services_promo": ("services/promo", ["util"], ["services/promo/prompt.cpp"])}, []),
]


def plant(root, base, files):
    src = os.path.join(root, "src")
    for rel, text in dict(base, **files).items():
        if text is None:
            continue
        path = os.path.join(src, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    return src


class CheckLayersTest(unittest.TestCase):
    def verdict(self, files, libs, nm, base_files=BASE_FILES, base_libs=BASE_LIBS, layers=LAYERS):
        with tempfile.TemporaryDirectory() as root:
            src = plant(root, base_files, files)
            described = {}
            for name, (folder, links, sources) in dict(base_libs, **libs).items():
                described[name] = check_layers.Library(name, os.path.join(src, folder), None, set(links),
                                                       {os.path.join(src, s) for s in sources})
            symbols = None
            if nm:
                symbols = {name: check_layers.parse_nm(nm.get(name, "")) for name in described}
            return check_layers.violations(src, described, layers, check_layers.game_files(src), symbols=symbols,
                                           demangle=check_layers.demangler())

    def described_programs(self, programs, root):
        tests_root = os.path.join(root, "tests")
        return tests_root, {name: check_layers.TestProgram(name, os.path.join(tests_root, folder), set(links), whole)
                            for name, (folder, links, whole) in programs.items()}

    def test_each_test_program_links_only_what_lies_below_its_library(self):
        for name, programs, expected in TEST_CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                src = plant(root, BASE_FILES, {})
                libs = {n: check_layers.Library(n, os.path.join(src, folder), None, set(links),
                                                {os.path.join(src, s) for s in sources})
                        for n, (folder, links, sources) in BASE_LIBS.items()}
                tests_root, tests = self.described_programs(programs, root)
                self.assertEqual(sorted(check_layers.violations(src, libs, LAYERS, check_layers.game_files(src),
                                                                tests=tests, tests_root=tests_root,
                                                                linking_up={"test_waiting"})),
                                 sorted(expected))

    def test_each_rule_finds_what_it_must_and_nothing_else(self):
        for name, files, libs, nm, expected in CASES:
            with self.subTest(name):
                self.assertEqual(sorted(self.verdict(files, libs, nm)), sorted(expected))

    def test_the_games_order_keeps_multiplayers_models_below_its_screens(self):
        for name, files, libs, nm, expected in GAME_CASES:
            with self.subTest(name):
                self.assertEqual(sorted(self.verdict(files, libs, nm, GAME_FILES, GAME_LIBS, check_layers.LAYERS)),
                                 sorted(expected))

    def tree(self, root, files, libs):
        """A made-up tree with the folder cases' changes: (src, its libraries)."""
        src = plant(root, BASE_FILES, files)
        described = {}
        for name, entry in dict(BASE_LIBS, **libs).items():
            if entry is None:
                continue
            folder, links, sources = entry
            described[name] = check_layers.Library(name, os.path.join(src, folder), None, set(links),
                                                   {os.path.join(src, s) for s in sources})
        return src, described

    def test_the_tree_shows_the_layers(self):
        for name, files, libs, expected in FOLDER_CASES:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as root:
                    src, described = self.tree(root, files, libs)
                    found = check_layers.folder_errors(src, described, FOLDER_LAYERS, check_layers.game_files(src))
                    found += [e for e in check_layers.order_errors(described, FOLDER_LAYERS) if "no place" in e]
                self.assertEqual(sorted(found), sorted(expected))

    def test_the_arrows_running_up_the_tree(self):
        # (name, changed files, changed libraries, the arrows running up: (from, to, into))
        cases = [
            ("a tree that keeps the rules", {}, {}, []),
            ("a model including a low header filed under the app",
             {"app/util/hook.cpp": "", "app/util/hook.h": "",
              "models/record.cpp": '#include "models/record.h"\n#include "app/util/hook.h"\n'},
             {"app_util": ("app/util", ["platform_ui"], ["app/util/hook.cpp"]),
              "models": ("models", ["util", "app_util"], ["models/record.cpp"])},
             [("models", "app/util", "app")]),
            ("a sub-folder's screens including their models", {"models/screens/list.cpp": '#include "models/record.h"\n'},
             {"models_screens": ("models/screens", ["models"], ["models/screens/list.cpp"])}, []),
        ]
        for name, files, libs, expected in cases:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as root:
                    src, described = self.tree(root, files, libs)
                    owner, _ = check_layers.owners(described, src, check_layers.game_files(src))
                    drawn = check_layers.arrows(src, described, FOLDER_LAYERS, owner, check_layers.includes(owner, src))
                self.assertEqual(sorted((f, g, c) for (f, g), (_, c) in drawn.items() if c is not None), expected)
                self.assertTrue(drawn, "every case draws arrows")

    def run_check(self, mode, archives_built, which=None, tests=()):
        """check_layers.py's own run over GAME_LIBS and the test programs `tests` (name, folder under
        tests/, game libraries reached): (exit status, what it printed, its errors)."""
        with tempfile.TemporaryDirectory() as root:
            src = plant(root, GAME_FILES, {})
            entries = []
            for name, (folder, links, sources) in GAME_LIBS.items():
                archive = os.path.join(root, f"lib{name}.a")
                if archives_built:
                    with open(archive, "w"):
                        pass
                entries.append({"name": name, "dir": os.path.join(src, folder), "archive": archive, "links": links,
                                "sources": [os.path.join(src, s) for s in sources]})
            described = os.path.join(root, "layers.json")
            programs = [{"name": name, "dir": os.path.join(root, "tests", folder), "links": links, "whole_game": False}
                        for name, folder, links in tests]
            with open(described, "w") as f:
                json.dump({"src": src, "tests_root": os.path.join(root, "tests"), "libraries": entries,
                           "tests": programs}, f)
            out, err = io.StringIO(), io.StringIO()
            patches = [mock.patch.object(check_layers, "read_symbols", lambda archive, nm: ({}, {})),
                       mock.patch.object(check_layers, "TESTS_LINKING_UP", frozenset())]
            if which is not None:
                patches.append(mock.patch.object(check_layers.shutil, "which", which))
            with contextlib.ExitStack() as stack:
                for p in patches:
                    stack.enter_context(p)
                stack.enter_context(contextlib.redirect_stdout(out))
                stack.enter_context(contextlib.redirect_stderr(err))
                status = check_layers.main([mode, described])
            return status, out.getvalue(), err.getvalue()

    def test_a_check_that_cannot_read_the_archives_fails_and_says_why(self):
        status, out, err = self.run_check("--check", archives_built=False)
        self.assertEqual(status, 1)
        self.assertIn("4 archive(s) are not built", err)
        self.assertIn("build the target `layers` first", err)
        status, out, err = self.run_check("--check", archives_built=True, which=lambda name: None)
        self.assertEqual(status, 1)
        self.assertIn("neither llvm-nm nor nm is on PATH", err)
        # A report still prints the graph and says what it left out.
        status, out, err = self.run_check("--report", archives_built=False)
        self.assertEqual(status, 0)
        self.assertIn("symbols not checked: 4 archive(s) are not built", out)

    def test_a_check_that_reads_the_archives_passes_a_tree_that_keeps_the_rules(self):
        status, out, err = self.run_check("--check", archives_built=True,
                                          which=lambda name: "/usr/bin/nm" if name in ("llvm-nm", "nm") else None)
        # The made-up archives define nothing, so every link carries only its includes.
        self.assertEqual((status, err), (0, ""), out)
        self.assertIn("0 violation(s) (symbols checked)", out)


    def test_a_check_fails_on_a_model_test_that_links_the_flow(self):
        nm = lambda name: "/usr/bin/nm" if name in ("llvm-nm", "nm") else None
        model_test = ("test_multiplayer", "Multiplayer", ["multiplayer", "platform_core"])
        status, out, err = self.run_check("--check", archives_built=True, which=nm, tests=[model_test])
        self.assertEqual(status, 0, out)
        self.assertIn("1 test program(s), 0 of the whole game; 0 link above the library they test", out)
        planted = ("test_multiplayer", "Multiplayer", ["multiplayer", "multiplayer_screens", "app"])
        status, out, err = self.run_check("--check", archives_built=True, which=nm, tests=[planted])
        self.assertEqual(status, 1)
        self.assertIn("test: test_multiplayer (tests/Multiplayer) tests multiplayer and links app, which is not below it",
                      out)
        self.assertIn("1 link above the library they test", out)


if __name__ == "__main__":
    unittest.main()
