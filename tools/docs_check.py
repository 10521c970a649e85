#!/usr/bin/env python3
"""Checks that README.md, CONTRIBUTING.md and docs/*.md name what the tree holds.

  python3 tools/docs_check.py [--build build/ci] [--require-build]

- every `--gtest_filter` given to a program of the build lists at least one test (a program not
  built yet: one test written in tests/ matches; with --require-build, as in CTest, it must be built), every
  `ctest -R` pattern at least one CTest test and every `--benchmark_filter` one benchmark;
- the repository paths and relative links the pages give exist;
- the test programs, benchmarks, presets, TOVIX_* variables, .env keys, script options, demo
  server options and routes they name exist, and so do the test suites and tests they name;
- the Russian texts they quote are texts of the program (a text with a placeholder, such as
  "Показать по {limit}", read with any figure in its place);
- the user guide's pictures are the ones tools/docs_screenshots.sh takes, each once, from a
  walkthrough test and step that exist.
Prints each false claim with its page and line; exits 1 when there is one.
"""
import argparse
import fnmatch
import glob
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO_DIRS = ("src", "tests", "tools", "docs", "bench", "assets", "packages", "lumora_plugin", "cmake")
SOURCE_DIRS = ("src", "tests", "tools", "bench", "packages", "lumora_plugin", "cmake")


def pages():
    found = [os.path.join(ROOT, p) for p in ("README.md", "CONTRIBUTING.md") if os.path.exists(os.path.join(ROOT, p))]
    return found + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def source_files(dirs=SOURCE_DIRS, exts=(".cpp", ".h", ".sh", ".py", ".cmake", ".txt", ".json")):
    for d in dirs:
        for base, _, files in os.walk(os.path.join(ROOT, d)):
            for name in files:
                if name.endswith(exts) or name == ".env":
                    yield os.path.join(base, name)


class Checker:
    def __init__(self, build, require_build):
        self.build = build
        self.require_build = require_build
        self.bin = os.path.join(build, "bin")
        self.failures = []
        self._sources = None
        self._tests = None
        self._listed = {}
        self._bench_built = None
        self._filled = None

    def fail(self, page, line, text):
        self.failures.append(f"{os.path.relpath(page, ROOT)}:{line}: {text}")

    def sources(self):
        if self._sources is None:
            self._sources = "\n".join(read(p) for p in source_files() if "/translations/" not in p)
            self._sources += read(os.path.join(ROOT, "CMakeLists.txt")) + read(os.path.join(ROOT, "CMakePresets.json"))
        return self._sources

    def test_names(self):
        """(suite, name) of every test written in tests/, and the fixture classes."""
        if self._tests is None:
            tests, classes = set(), set()
            for p in source_files(("tests",), (".cpp", ".h")):
                text = read(p)
                tests.update(re.findall(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)", text))
                classes.update(re.findall(r"\b(?:class|struct)\s+(\w+)", text))
            # Tests CMake adds by name.
            for p in source_files(("tests",), (".txt",)):
                tests.update(tuple(t.split(".", 1)) for t in re.findall(r"add_test\(NAME (\w+\.\w+)", read(p)))
            self._tests = (tests, classes)
        return self._tests

    def run(self, args, env_extra=None, timeout=120):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.update(env_extra or {})
        try:
            done = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env, cwd=ROOT)
        except (OSError, subprocess.TimeoutExpired) as e:
            return None, str(e)
        return done.returncode, done.stdout

    def declared(self, name):
        """Whether CMake declares a program of that name (a test program, a benchmark, a tool)."""
        return re.search(r"\b(?:tovix_add_test|tovix_add_bench|add_executable)\(" + re.escape(name) + r"\b", self.sources()) is not None

    def built_here(self, name):
        """Whether this build is to hold the program: the benchmarks only where it builds them
        (tools/test.sh leaves them out below 8 cores); those are then checked against the sources."""
        if self._bench_built is None:
            cache = read(os.path.join(self.build, "CMakeCache.txt")) if os.path.exists(os.path.join(self.build, "CMakeCache.txt")) else ""
            self._bench_built = re.search(r"^TOVIX_BUILD_BENCH:BOOL=(?:ON|1|TRUE|YES)$", cache, re.M | re.I) is not None
        in_bench = re.search(r"\b(?:tovix_add_bench|add_executable)\(" + re.escape(name) + r"\b",
                             read(os.path.join(ROOT, "bench", "CMakeLists.txt"))) is not None
        return self.require_build and (self._bench_built or not in_bench)

    def program(self, page, line, name):
        """The program's path when built; None when it is not (then the sources are read), or
        when CMake declares no such program or the build is required and lacks it (a failure)."""
        path = os.path.join(self.bin, name)
        if os.path.exists(path):
            return path
        if self.built_here(name) or not self.declared(name):
            self.fail(page, line, f"no program {name} in {os.path.relpath(self.bin, ROOT)}")
        return None

    def source_tests_match(self, pattern):
        tests, _ = self.test_names()
        positive = pattern.split("-", 1)[0] or "*"
        return any(fnmatch.fnmatchcase(f"{s}.{n}", p) for p in positive.split(":") for s, n in tests)

    def gtest_filter(self, page, line, prog, pattern):
        path = self.program(page, line, prog)
        if not path:
            if self.declared(prog) and not self.built_here(prog) and not self.source_tests_match(pattern):
                self.fail(page, line, f"--gtest_filter='{pattern}' matches no test written in tests/")
            return
        code, out = self.run([path, "--gtest_list_tests", "--gtest_filter=" + pattern])
        listed = [l for l in (out or "").splitlines() if l.startswith("  ")]
        if code != 0 or not listed:
            self.fail(page, line, f"{prog} --gtest_filter='{pattern}' matches no test")

    def benchmark_filter(self, page, line, prog, pattern):
        path = self.program(page, line, prog)
        if not path:
            src = os.path.join(ROOT, "bench", prog + ".cpp")
            names = re.findall(r"BENCHMARK\((\w+)\)", read(src)) if os.path.exists(src) else []
            if self.declared(prog) and not self.built_here(prog) and not any(re.search(pattern, n) for n in names):
                self.fail(page, line, f"--benchmark_filter={pattern} matches no benchmark of bench/{prog}.cpp")
            return
        code, out = self.run([path, "--benchmark_list_tests", "--benchmark_filter=" + pattern], timeout=300)
        if code != 0 or not (out or "").strip():
            self.fail(page, line, f"{prog} --benchmark_filter={pattern} matches no benchmark")

    def ctest_regex(self, page, line, pattern):
        # CTest's names are the tests' own ("Suite.Name"), the walkthrough's also under its X
        # server prefixes, and the ones CMake adds by name.
        tests, _ = self.test_names()
        names = [f"{s}.{n}" for s, n in tests]
        names += [f"xvfb_{size}.{name}" for size in ("1440x900", "1366x768") for name in names]
        if not any(re.search(pattern, name) for name in names):
            self.fail(page, line, f"ctest -R '{pattern}' matches no test")

    def path(self, page, line, token):
        token = token.rstrip(".,:;)")
        pattern = re.sub(r"<[^>]+>", "*", token)
        if not glob.glob(os.path.join(ROOT, pattern.rstrip("/"))):
            self.fail(page, line, f"no path {token}")

    def test_name(self, page, line, token):
        tests, classes = self.test_names()
        suite, _, name = token.partition(".")
        prefixes = ("xvfb_1440x900.", "xvfb_1366x768.")
        for p in prefixes:
            if token.startswith(p):
                return self.test_name(page, line, token[len(p):]) if token != p else None
        if name:
            if not any(fnmatch.fnmatchcase(s, suite) and fnmatch.fnmatchcase(n, name) for s, n in tests):
                self.fail(page, line, f"no test {token}")
        elif not any(fnmatch.fnmatchcase(s, suite) for s, _ in tests) and suite not in classes:
            self.fail(page, line, f"no test suite {token}")

    def check_page(self, page):
        text = read(page)
        env_keys = set(re.findall(r"^([A-Z0-9_]+)=", read(os.path.join(ROOT, "assets", "env", ".env")), re.M))
        presets = {p["name"] for p in json.loads(read(os.path.join(ROOT, "CMakePresets.json")))["configurePresets"]}
        programs = set(os.listdir(self.bin)) if os.path.isdir(self.bin) else set()
        # The plug-in's test host sits beside its fake printer library, in a folder of its own.
        lumora = os.path.join(self.bin, "lumora")
        if os.path.isdir(lumora):
            programs |= set(os.listdir(lumora))
        demo_main = read(os.path.join(ROOT, "tools", "demo_server", "main.cpp"))
        demo_routes = "\n".join(read(p) for p in source_files(("tools/demo_server",), (".cpp", ".h")))
        ru = read(os.path.join(ROOT, "assets", "translations", "ru.json"))
        for n, line in enumerate(text.splitlines(), 1):
            for prog, pat in re.findall(r"build/ci/bin/(\w+)[^|]*?--gtest_filter='?([^'\s]+)'?", line):
                self.gtest_filter(page, n, prog, pat)
            for prog, pat in re.findall(r"build/ci/bin/(\w+)[^|]*?--benchmark_filter='?([^'\s]+)'?", line):
                self.benchmark_filter(page, n, prog, pat)
            for pat in re.findall(r"ctest --preset \w+ -R '([^']+)'", line):
                self.ctest_regex(page, n, pat)
            for preset in re.findall(r"--preset[ =](\w+)", line):
                if preset not in presets:
                    self.fail(page, n, f"no preset {preset}")
            for script, opts in re.findall(r"bash (tools/\w+\.sh)((?: --?[\w-]+)+)", line):
                body = read(os.path.join(ROOT, script)) if os.path.exists(os.path.join(ROOT, script)) else ""
                for opt in opts.split():
                    if opt not in body:
                        self.fail(page, n, f"{script} takes no {opt}")
            for var in set(re.findall(r"\bTOVIX_[A-Z0-9_]+", line)):
                if not re.search(r"\b" + var + r"\b", self.sources()):
                    self.fail(page, n, f"no variable {var} in the sources")
            for key in set(re.findall(r"`([A-Z][A-Z0-9_]*_(?:URL|TOKEN|PASSWORD))`", line)):
                if key not in env_keys:
                    self.fail(page, n, f"no key {key} in assets/env/.env")
            for opt in re.findall(r"^\| `(--[a-z0-9-]+)", line) if page.endswith("demo-server.md") else []:
                if f'QStringLiteral("{opt[2:]}")' not in demo_main:
                    self.fail(page, n, f"the demo server takes no {opt}")
            for route in re.findall(r"`(?:GET|POST) (/[^`\s?]+)", line) + re.findall(r"127\.0\.0\.1:8080(/demo/[\w/-]+)", line):
                # The REST routes are registered under the "/api" prefix.
                literal = re.sub(r"<[^>]+>", "{", route).split("{")[0].removeprefix("/api")
                if literal not in demo_routes:
                    self.fail(page, n, f"the demo server has no route {route}")
            for token in re.findall(r"`([^`\s]+)`", line):
                first = token.split("/")[0]
                if first in REPO_DIRS and "/" in token and not token.startswith("/"):
                    self.path(page, n, token)
                elif (re.fullmatch(r"\w+_(?:tests|bench)", token) and not token.startswith(("gtest_", "tovix_add_"))) or token in ("bare_window", "e2e_sale_driver", "legacy_migration_driver"):
                    if token not in programs and (self.built_here(token) or not self.declared(token)):
                        self.fail(page, n, f"no program {token}")
                elif re.fullmatch(r"(?:xvfb_\d+x\d+\.)?[A-Z]\w*(?:Test|Walkthrough|KillLoop)\w*(?:\.[\w*]+)?\*?|[A-Z]\w*\.[A-Z][\w*]*", token):
                    self.test_name(page, n, token)
            for target in re.findall(r"\]\(([^)#\s]+)(?:#[^)]*)?\)", line):
                if "://" not in target and not os.path.exists(os.path.join(os.path.dirname(page), target)):
                    self.fail(page, n, f"no file {target} for its link")
            for quoted in re.findall(r"\"([^\"]*[А-Яа-яЁё][^\"]*)\"", line):
                if json.dumps(quoted, ensure_ascii=False)[1:-1] not in ru and quoted not in self.sources() and not self.filled_text(quoted):
                    self.fail(page, n, f"the program has no text \"{quoted}\"")

    def filled_text(self, quoted):
        """Whether the quoted text is one of the program's texts with a figure in a placeholder's place."""
        if self._filled is None:
            texts = json.loads(read(os.path.join(ROOT, "assets", "translations", "ru.json"))).values()
            self._filled = [re.compile("".join(r"-?[\d  ,.]+" if part.startswith("{") else re.escape(part) for part in re.split(r"(\{\w+\})", t)))
                            for t in texts if isinstance(t, str) and re.search(r"\{\w+\}", t)]
        return any(r.fullmatch(quoted) for r in self._filled)

    def check_pictures(self):
        """The guide's pictures against the list of tools/docs_screenshots.sh: each made once, by a
        walkthrough test that exists and a step that test (or the fixture it calls) names."""
        script = os.path.join(ROOT, "tools", "docs_screenshots.sh")
        guide = os.path.join(ROOT, "docs", "user-guide.md")
        listed = [(n, *m.groups()) for n, l in enumerate(read(script).splitlines(), 1) if (m := re.fullmatch(r"\s+(\w+)\.(\w+):(\w+):([\w-]+)", l))]
        tests, _ = self.test_names()
        fixture = read(os.path.join(ROOT, "tests", "walkthrough", "walkthrough_fixture.h"))
        made = {}
        for n, suite, name, step, picture in listed:
            where = f"the picture {picture}"
            if picture in made:
                self.fail(script, n, f"{where} is made twice")
            made[picture] = step
            if (suite, name) not in tests:
                self.fail(script, n, f"{where}: no test {suite}.{name}")
                continue
            body = next((read(p) for p in source_files(("tests",), (".cpp",)) if re.search(rf"\bTEST_F\(\s*{suite}\s*,\s*{name}\b", read(p))), "")
            parts = step.split("_")
            named = f'"{step}"' in body or any(f'"{"_".join(parts[:i])}"' in body and f'"_{"_".join(parts[i:])}"' in body + fixture
                                               for i in range(1, len(parts)))
            if not named:
                self.fail(script, n, f"{where}: the walkthrough of {suite}.{name} names no step {step}")
            if not os.path.exists(os.path.join(ROOT, "docs", "images", picture + ".jpg")):
                self.fail(script, n, f"{where}: no docs/images/{picture}.jpg")
        shown = {}
        for n, line in enumerate(read(guide).splitlines(), 1):
            for picture in re.findall(r"\]\(images/([\w-]+)\.jpg\)", line):
                if picture in shown:
                    self.fail(guide, n, f"images/{picture}.jpg shows a second time")
                shown.setdefault(picture, n)
                if picture not in made:
                    self.fail(guide, n, f"images/{picture}.jpg is not one tools/docs_screenshots.sh takes")
        for n, _, _, _, picture in listed:
            if picture not in shown:
                self.fail(script, n, f"the picture {picture} is not shown in docs/user-guide.md")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "ci"))
    ap.add_argument("--require-build", action="store_true", help="every program named must be built (CTest)")
    a = ap.parse_args()
    checker = Checker(os.path.abspath(a.build), a.require_build)
    for page in pages():
        checker.check_page(page)
    checker.check_pictures()
    for f in checker.failures:
        print(f)
    print(f"{len(pages())} pages checked, {len(checker.failures)} false claims")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
