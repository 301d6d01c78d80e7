#!/usr/bin/env python3
"""Lists the functions in src/ longer than 80 lines and the source files longer than 700.

A function's length runs from the line its signature starts on to its closing brace, as a
reader scrolls it. The scan is a brace count over the source with comments, strings and
character literals blanked out; a brace opens a function when the text before it ends in a
parameter list (with qualifiers, a trailing return type or a constructor's initialisers) and
is not a control statement, a lambda or a class. Nested lambdas and local classes count
towards the function around them.

  tools/long_functions.py [--max-lines N] [--max-file-lines N] [paths...]

Prints one line per finding ("src/x.cpp:12: Class::name 93 lines") and exits 1 when there is
any, so CI can run it as it stands.
"""
import argparse
import os
import re
import sys

CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof",
           "static_assert", "requires", "noexcept", "defined"}
SOURCE_EXT = (".cpp", ".h", ".hpp", ".cc")


def blank_literals(text):
    """Comments, strings and character literals become spaces; newlines stay put."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not text[i - 1].isalnum()):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(" ")  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_balanced_tail(head):
    """Drops a trailing constructor initialiser list ': a_(x), b_{y}' down to the ')' before it."""
    m = re.search(r"\)\s*(?:const|noexcept|override|final|mutable|\s)*:\s*[^:]", head)
    if m:
        return head[: m.start() + 1]
    return head


def function_name(head):
    """The name of the function whose signature ends `head`, or None when it is not one."""
    head = head.strip()
    if not head or head.endswith("="):
        return None
    if re.search(r"\b(class|struct|union|enum|namespace)\b[^()]*$", head):
        return None
    head = strip_balanced_tail(head)
    head = re.sub(r"->[^()]*$", "", head).rstrip()  # trailing return type
    head = re.sub(r"(\b(const|noexcept|override|final|mutable|volatile)\b|&&?|\s)*$", "", head)
    head = re.sub(r"noexcept\s*\([^()]*\)\s*$", "", head).rstrip()
    if not head.endswith(")"):
        return None
    depth, i = 0, len(head) - 1
    while i >= 0:
        if head[i] == ")":
            depth += 1
        elif head[i] == "(":
            depth -= 1
            if depth == 0:
                break
        i -= 1
    if i <= 0:
        return None
    before = head[:i].rstrip()
    if before.endswith("]") or before.endswith(")"):
        return None  # a lambda, or a call's result called
    m = re.search(r"((?:[A-Za-z_]\w*(?:<[^<>;{}]*>)?::)*~?[A-Za-z_]\w*|operator\s*\S+)$",
                  before)
    if not m:
        return None
    name = m.group(1)
    last = name.split("::")[-1]
    if last in CONTROL:
        return None
    prefix = before[: m.start()].rstrip()
    if prefix.endswith(".") or prefix.endswith("->"):
        return None
    return name


def functions(text):
    """(name, first line, last line) of every function body at its outermost level."""
    clean = blank_literals(text)
    found = []
    stack = []  # per open brace: the function's (name, start line) or None
    seg_start = 0  # where the text since the last ; { } begins
    line_of = [0] * (len(clean) + 1)
    line = 1
    for k, ch in enumerate(clean):
        line_of[k] = line
        if ch == "\n":
            line += 1
    inside = 0  # open braces that belong to a function
    for k, ch in enumerate(clean):
        if ch == "{":
            entry = None
            if inside == 0:
                head = clean[seg_start:k]
                # a preprocessor line ends the previous statement
                head = "\n".join(l for l in head.split("\n") if not l.lstrip().startswith("#"))
                name = function_name(head)
                if name:
                    first = seg_start + len(clean[seg_start:k]) - len(clean[seg_start:k].lstrip())
                    entry = (name, line_of[first])
            stack.append(entry)
            if entry or inside:
                inside += 1
            seg_start = k + 1
        elif ch == "}":
            entry = stack.pop() if stack else None
            if inside:
                inside -= 1
            if entry:
                found.append((entry[0], entry[1], line_of[k]))
            seg_start = k + 1
        elif ch == ";" and inside == 0:
            seg_start = k + 1
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--max-lines", type=int, default=80)
    ap.add_argument("--max-file-lines", type=int, default=700)
    ap.add_argument("paths", nargs="*", default=["src"])
    args = ap.parse_args()
    files = []
    for p in args.paths:
        if os.path.isfile(p):
            files.append(p)
        for root, _, names in os.walk(p):
            files += [os.path.join(root, f) for f in names if f.endswith(SOURCE_EXT)]
    findings = 0
    for path in sorted(files):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        lines = text.count("\n") + (0 if text.endswith("\n") else 1)
        if lines > args.max_file_lines:
            print(f"{path}: file {lines} lines")
            findings += 1
        for name, first, last in functions(text):
            length = last - first + 1
            if length > args.max_lines:
                print(f"{path}:{first}: {name} {length} lines")
                findings += 1
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
