"""Static checks of the C++ sources: clang-tidy with the checked-in .clang-tidy, and cppcheck.

Run through `./dev lint`, which installs both tools when they are missing, with any Python
3.12 that has its headers (no environment or install of the project is needed). Configures a
CMake build folder of its own (build/lint) only to get the compile commands; nothing is
compiled. Exits non-zero when either tool reports anything.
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
    run = subprocess.run(["clang-tidy", "-p", BUILD, "--quiet", path],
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
    for tool in ("clang-tidy", "cppcheck", "cmake"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is not installed (./dev lint installs it)")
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
    sys.exit(1 if tidy_failed or cppcheck_failed else 0)


if __name__ == "__main__":
    main()
