#!/usr/bin/env python3
"""Says where the sanitizer reports of a test run point.

Usage: summarize-reports.py ROOT BUILD_FOLDER REPORT_FOLDER

Reads the report files the instrumented processes wrote (<prefix>.<program>.<pid>)
and names, for each report, where its first two stacks point (the two sides
of a race, the access and the free of a use-after-free, the allocation of a
leak): the first frame in this repository's own sources (path:line; a
relative path is the compiler's, from the build folder; the build folder's
generated files left out), else the system library it happened in, else the
first source file named; code of a module unloaded since is named by its
caller. Reports that point at the same places are counted
together, with the programs they came from; an indirect leak (memory only a
leaked block held) is counted with none. Exits 1 when there is any report."""

import collections
import os
import re
import sys

# "WARNING: ThreadSanitizer: data race (pid=1)", "==1==ERROR: AddressSanitizer: heap-use-after-free on ..."
HEADER = re.compile(r"^(?:==\d+==)?(?:ERROR|WARNING): (AddressSanitizer|ThreadSanitizer): (.+?)(?: on address .*| \(pid=\d+\).*)?$")
LEAK = re.compile(r"^(Direct|Indirect) leak of \d+ byte\(s\) in \d+ object\(s\) allocated from:")
FRAME = re.compile(r"^\s+#\d+ (.*)$")
MATCHED = re.compile(r"^ThreadSanitizer: Matched \d+ suppressions")
MATCHED_RULE = re.compile(r"^\s*(\d+) (\w+:\S+)\s*$")

# Frames that say nothing about the code: the sanitizers' own and the allocator.
RUNTIME_LIBRARY = re.compile(r"^lib(?:asan|tsan|lsan|ubsan)\b")
RUNTIME_FUNCTION = re.compile(r"^(?:in )?(?:operator new|operator delete|malloc|calloc|realloc|free|__interceptor_|"
                              r"__tsan|__asan|__sanitizer|__lsan)")
LIBRARY = re.compile(r"\(([^()\s]+?)\+0x[0-9a-f]+\)\s*$")
SOURCE = re.compile(r"(?<![\w./])((?:\.\./|/)[^\s:()]+):(\d+)")


def where(frame, root, build):
    """(rank, place) of one frame, lower rank first: 0 our source, 1 a system
    library, 2 another source file, 3 an unloaded module; None for the runtime."""
    body = re.sub(r"^0x[0-9a-f]+ ", "", frame)
    function = body[3:] if body.startswith("in ") else body
    library = LIBRARY.search(body)
    library_name = os.path.basename(library.group(1)) if library else ""
    if RUNTIME_FUNCTION.match(function) or RUNTIME_LIBRARY.match(library_name):
        return None
    if "<unknown module>" in body:
        return 3, "an unloaded module"
    source = SOURCE.search(body)
    if source and not source.group(1).startswith("/"):
        path = os.path.normpath(os.path.join(build, source.group(1)))
        source = re.match(r"(.*):(\d+)$", path + ":" + source.group(2))
    if source and source.group(1).startswith(root + "/") and not source.group(1).startswith(root + "/build"):
        return 0, os.path.relpath(source.group(1), root) + ":" + source.group(2)
    if ".so" in library_name and not source:
        return 1, library_name
    if source:
        return 2, source.group(1) + ":" + source.group(2)
    if library_name:
        return 1, library_name
    return None


def points_at(stack, root, build):
    found = [w for w in (where(frame, root, build) for frame in stack) if w is not None]
    if not found:
        return "?"
    best = min(found, key=lambda w: w[0])[1]
    # Code of a module unloaded since has no name left: say who called it.
    if found[0][0] == 3 and best != found[0][1]:
        return "an unloaded module, called from " + best
    return best


def reports_in(text):
    """Yields (kind, stacks) for each report in one process's file."""
    kind, stacks, in_stack = None, [], False
    for line in text.splitlines():
        header = HEADER.match(line)
        leak = LEAK.match(line)
        if header or leak or line.startswith("SUMMARY:"):
            if kind is not None:
                yield kind, stacks
            kind, stacks, in_stack = None, [], False
            if header and "LeakSanitizer" not in line:
                kind = header.group(2).strip()
            elif leak:
                kind = leak.group(1).lower() + " leak"
            continue
        frame = FRAME.match(line)
        if frame and kind is not None:
            if not in_stack:
                stacks.append([])
            stacks[-1].append(frame.group(1))
        in_stack = bool(frame)
    if kind is not None:
        yield kind, stacks


def suppressions_in(text):
    """Counts of the suppression rules a process matched (print_suppressions=1)."""
    counts, listing = collections.Counter(), False
    for line in text.splitlines():
        rule = MATCHED_RULE.match(line) if listing else None
        if rule:
            counts[rule.group(2)] += int(rule.group(1))
        listing = bool(MATCHED.match(line) or rule)
    return counts


def main():
    root, build, folder = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), sys.argv[3]
    groups = collections.Counter()
    indirect = 0
    programs = collections.defaultdict(set)
    suppressed = collections.Counter()
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        parts = name.split(".")
        program = ".".join(parts[1:-1]) or name
        with open(os.path.join(folder, name), errors="replace") as report:
            text = report.read()
        for kind, stacks in reports_in(text):
            if kind == "indirect leak":
                indirect += 1   # memory only a direct leak held: it goes with that one
                continue
            places = []
            for stack in stacks[:2]:
                place = points_at(stack, root, build)
                if place not in places:
                    places.append(place)
            key = kind + ": " + (" | ".join(places) or "?")
            groups[key] += 1
            programs[key].add(program)
        suppressed += suppressions_in(text)

    print("Sanitizer reports: %d" % sum(groups.values()))
    for key, count in groups.most_common():
        names = sorted(programs[key])
        more = " and %d more" % (len(names) - 3) if len(names) > 3 else ""
        print("  %5d  %s  (%s%s)" % (count, key, ", ".join(names[:3]), more))
    if indirect:
        print("  %5d  indirect leaks (memory that only the leaks above held)" % indirect)
    for rule, count in suppressed.most_common():
        print("  %5d  suppressed by %s" % (count, rule))
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
