"""Static checks: mypy --strict over the Python of the simulated host and of the engine's
package, clang-tidy with the checked-in .clang-tidy and cppcheck over the C++ sources.

Run through `./dev lint`, which installs the tools when they are missing, with any Python
3.12 that has its headers (no build or install of the project is needed). Configures a
CMake build folder of its own (build/lint) only to get the compile commands; nothing is
compiled. Exits non-zero when any tool reports anything.
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "lint")
SOURCE_FOLDERS = ("frame", "strategy", "installer", "drifting_lanterns_odds", "tests/probe")
# The clang-tidy of the lint extra, installed beside this interpreter: its release decides
# which checks exist, so another one on PATH is not taken.
CLANG_TIDY = os.path.join(os.path.dirname(sys.executable), "clang-tidy")


def mypy():
    """mypy --strict over simhost/ and the engine's package, as installed: the package's
    files (drifting_lanterns_odds/package/) under its own name, the compiled engine through
    its stub beside them, the plug-in's module through its stub package."""
    names = os.path.join(BUILD, "mypy")
    os.makedirs(names, exist_ok=True)
    for name, target in (("drifting_lanterns_odds", os.path.join("drifting_lanterns_odds", "package")),
                         ("Drifting_Lanterns", os.path.join("stubs", "Drifting_Lanterns-stubs"))):
        link = os.path.join(names, name)
        if os.path.islink(link):
            os.remove(link)
        os.symlink(os.path.join(ROOT, target), link)
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-error-summary",
                          "--cache-dir", os.path.join(BUILD, "mypy-cache"), "-p", "simhost",
                          "-p", "drifting_lanterns_odds"],
                         cwd=ROOT, env={**os.environ, "MYPYPATH": names}, capture_output=True, text=True)
    # Findings in the package under the folder it is kept in, not the link's.
    output = (run.stdout + run.stderr).replace(os.path.join("build", "lint", "mypy", "drifting_lanterns_odds", ""),
                                               os.path.join("drifting_lanterns_odds", "package", ""))
    return run.returncode, output


def compile_commands():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                    "-DDL_TEST_PROBES=ON", "-DDL_WARNINGS_AS_ERRORS=ON", "-DCMAKE_BUILD_TYPE=Release",
                    f"-DPython_EXECUTABLE={sys.executable}"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(BUILD, "compile_commands.json")) as f:
        entries = json.load(f)
    # The frame is compiled into every module: check each file once.
    files = sorted({os.path.realpath(e["file"]) for e in entries})
    return [f for f in files
            if os.path.relpath(f, ROOT).replace(os.sep, "/").startswith(SOURCE_FOLDERS)]


def clang_tidy(path):
    run = subprocess.run([CLANG_TIDY, "-p", BUILD, "--quiet", path],
                         capture_output=True, text=True)
    # clang-tidy counts the warnings it suppressed in system headers on stderr; the
    # findings themselves are on stdout.
    return run.returncode, run.stdout


def cppcheck(files):
    cache = os.path.join(BUILD, "cppcheck")
    os.makedirs(cache, exist_ok=True)
    # cppcheck does not parse the interpreter's headers (nor the standard ones); its own
    # description of the C API stands in for them.
    run = subprocess.run(
        ["cppcheck", "--quiet", "--error-exitcode=1", "--std=c++20", "--language=c++",
         "--library=python", "--enable=warning,style,performance,portability", "--inline-suppr",
         f"--cppcheck-build-dir={cache}", f"-j{os.cpu_count() or 1}",
         "--suppress=missingIncludeSystem", "--suppress=unmatchedSuppression",
         f"--suppressions-list={os.path.join(ROOT, 'tools', 'cppcheck.suppressions')}",
         f"-I{ROOT}", "-DPY_SSIZE_T_CLEAN", *files],
        capture_output=True, text=True)
    return run.returncode, run.stdout + run.stderr


def main():
    for tool in (CLANG_TIDY, "cppcheck", "cmake"):
        if shutil.which(tool) is None:
            sys.exit(f"{os.path.basename(tool)} is not installed (./dev lint installs it)")
    code, output = mypy()
    typing_failed = code != 0 or bool(output.strip())
    if typing_failed:
        print(output.rstrip())
    print(f"mypy: {'findings above' if typing_failed else 'clean'}")
    files = compile_commands()
    tidy_failed = False
    seen = set()  # a finding in a header comes once for every file that includes it
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        for path, (code, output) in zip(files, pool.map(clang_tidy, files)):
            if code != 0 or output.strip():
                tidy_failed = True
            for finding in re.split(r"\n(?=\S+:\d+:\d+: )", output.strip()):
                if finding and finding not in seen:
                    seen.add(finding)
                    print(finding)
            if code != 0 and not output.strip():
                print(f"clang-tidy failed on {path}")
    print(f"clang-tidy: {len(files)} files, {'findings above' if tidy_failed else 'clean'}")
    code, output = cppcheck(files)
    cppcheck_failed = code != 0 or bool(output.strip())
    if cppcheck_failed:
        print(output.rstrip())
    print(f"cppcheck: {len(files)} files, {'findings above' if cppcheck_failed else 'clean'}")
    sys.exit(1 if typing_failed or tidy_failed or cppcheck_failed else 0)


if __name__ == "__main__":
    main()
