#!/usr/bin/env python3
"""Feeds the TOML 1.0.0 compliance cases to the running plugin as its settings file.

Writes two scenarios into an output folder (never into the repository: the cases stay in
shared/toml-test) and, with --run, runs them in the simulator:

- toml-test-invalid: every invalid case, one pause-menu reload each. Each must be refused with the
  parser's exception line, and no setting may change.
- toml-test-valid: every valid case, one reload each. Each must load (no exception line) without
  harm: the plugin goes on, and no setting changes (none of them uses the plugin's tables).

A baseline settings file at the start sets TimePerFrame 37, a shader ID and a sound; after each
reload the next sleep must still be 37, the debug lines must still be written (LogLevel 0), and an
activation at the end must send the baseline shader ID and sound.

A scenario file is TOML and must be valid UTF-8, so a case whose bytes are not UTF-8 cannot be
carried; those are listed and skipped.
"""

import argparse
import os
import subprocess
import sys

BASELINE = '[GeneralMajor]\nEffectShaderFormIDForSpeedUp = "0000beef"\n' \
           '[GeneralMinor]\nTimePerFrame = "37"\nFxWwiseEffectID = "Baseline_Sound"\n'
PATH_LINE = "Zephyrun: path=Data/SFSE/Plugins/Zephyrun.ini"


def toml_string(text):
    """A TOML basic string holding exactly `text`."""
    out = ['"']
    for ch in text:
        code = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif code < 0x20 or code == 0x7F:
            out.append("\\u%04X" % code)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def read_cases(root, kind):
    names = []
    with open(os.path.join(root, "files-toml-1.0.0"), encoding="utf-8") as listing:
        for line in listing:
            name = line.strip()
            if name.startswith(kind + "/") and name.endswith(".toml"):
                names.append(name)
    cases, skipped = [], []
    for name in names:
        with open(os.path.join(root, name), "rb") as case:
            data = case.read()
        try:
            cases.append((name, data.decode("utf-8")))
        except UnicodeDecodeError:
            skipped.append(name)
    return cases, skipped


def scenario(kind, cases):
    first = 2
    last = first + len(cases) - 1
    start = last + 1  # activation, then its stop six passes later
    frames = [
        f'name = "toml-test-{kind}"',
        f'description = "The {kind} TOML 1.0.0 compliance cases as the settings file, one reload each."',
        f"frames = {start + 6}",
        "timeout = 30",
        f"ini = {toml_string(BASELINE)}",
        "",
        "[[frame]]",
        "at = 1",
        'log = ["InitOnce done."]',
    ]
    for index, (name, text) in enumerate(cases):
        frame = first + index
        frames += [
            "",
            "[[frame]]",
            f"at = {frame}",
            f"note = {toml_string(name)}",
            f"ini = {toml_string(text)}",
            'close = ["PauseMenu"]',
            'open = ["PauseMenu"]',
            f"sleep = 37",
            f"log = [{toml_string(PATH_LINE)}]",
        ]
        if kind == "invalid":
            frames.append('log_contains = ["Zephyrun: Exception: "]')
        else:
            frames.append('no_log = ["Exception"]')
    frames += [
        "",
        "[[frame]]",
        f"at = {start}",
        "sleep = 37",
        'close = ["PauseMenu"]',
        'hold = ["T"]',
        'console = [\'cgf "zzZephyrun.StartManager"\', "0x14.pms 0000beef 1000",',
        '           \'cgf "WwiseEvent.PlayMenuSound" "Baseline_Sound"\']',
        "",
        "[[frame]]",
        f"at = {start + 1}",
        "hold = []",
        "",
        "[[frame]]",
        f"at = {start + 6}",
        "sleep = 37",
        'hold = ["T"]',
        'console = [\'cgf "zzZephyrun.StopManager"\', "0x14.sms 0000beef"]',
        "",
        "[expect]",
        "load = true",
        "",
    ]
    return "\n".join(frames)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    top = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--toml-test", default=os.path.join(top, "..", "shared", "toml-test"))
    parser.add_argument("--out", default=os.path.join(top, "build", "toml-test"))
    parser.add_argument("--run", action="store_true", help="run the scenarios after writing them")
    parser.add_argument("--sim", default=os.path.join(top, "build", "native", "Simulator", "zephyrun-sim"),
                        help="simulator command (for wine: a wrapper script)")
    args = parser.parse_args()

    if not os.path.isfile(os.path.join(args.toml_test, "files-toml-1.0.0")):
        print(f"no toml-test cases at {args.toml_test}: nothing to do")
        return 0
    os.makedirs(args.out, exist_ok=True)
    paths = []
    for kind in ("invalid", "valid"):
        cases, skipped = read_cases(args.toml_test, kind)
        path = os.path.join(args.out, f"toml-test-{kind}.toml")
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(scenario(kind, cases))
        print(f"{path}: {len(cases)} {kind} cases")
        for name in skipped:
            print(f"  skipped (not UTF-8, cannot be carried in a scenario): {name}")
        paths.append(path)
    if not args.run:
        return 0
    failed = 0
    for path in paths:
        result = subprocess.run(args.sim.split() + ["run", path, "--quiet"])
        failed += result.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
