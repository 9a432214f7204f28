#!/usr/bin/env python3
"""Fails when docs/*.md or README.md names, in backticks, a file, class or function that the tree
does not have, so that the pages cannot drift from the code unnoticed.

Usage: scripts/check-docs.py [source root]

What a backticked name is taken for:
  - a path or file name (has a "/" or ends in a source or doc ending): a file or folder with that
    path, or ending in it, must exist ("platform/box.h" finds src/platform/box.h);
  - a name such as `PagedListEngine<Record>`, `LibraryRecords::repairAtStartup`,
    `Router.back()` or `loadFirst(mode)`: each of its parts must occur as a word in the code
    (sources, QML, CMake files, scripts).
Anything else (commands, JSON, texts with spaces, options, patterns, paths outside the tree such
as a user's folders or MIME types) is prose and not checked; so are names in capitals
(environment variables, reserved file names), the toolkit's and the standard library's own names
(Q..., Qt..., std::...) and fenced code blocks.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
CODE_ENDINGS = (".h", ".cpp", ".qml", ".js", ".cmake", ".sh", ".py", ".lua", ".txt", ".desktop", ".ts")
FILE_ENDINGS = CODE_ENDINGS + (".md", ".json", ".qrc", ".conf", ".svg", ".png")
SKIPPED_FOLDERS = {".git", "node_modules", "fixtures", "corpus"}

NAME = r"[A-Za-z_][A-Za-z0-9_]*"
IDENTIFIER = re.compile(rf"^~?{NAME}(?:<[^<>]*>)?(?:(?:::|\.)~?{NAME}(?:<[^<>]*>)?)*(?:\([^()]*\))?$")
FOREIGN = re.compile(r"^(Q[A-Z]|Qt|std::|q[A-Z]|qml|QML_)")


def tree_files():
    paths = []
    for folder, subfolders, files in os.walk(ROOT):
        subfolders[:] = [d for d in subfolders
                         if d not in SKIPPED_FOLDERS and not (folder == ROOT and d.startswith("build"))]
        rel = os.path.relpath(folder, ROOT)
        for name in files:
            paths.append(os.path.normpath(os.path.join(rel, name)))
    return paths


def code_words(paths):
    words = set()
    for path in paths:
        if not (path.endswith(CODE_ENDINGS) or os.path.basename(path) == "CMakeLists.txt"):
            continue
        if path.startswith("translations" + os.sep):
            continue
        try:
            with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                words.update(re.findall(NAME, f.read()))
        except OSError:
            pass
    return words


def backticked(text):
    """The backticked spans of a Markdown page, outside fenced blocks, with their line numbers."""
    in_fence = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            in_fence = not in_fence
            continue
        if in_fence:
            continue
        for span in re.findall(r"`([^`]+)`", line):
            yield number, span.strip()


def is_tree_path(span, top_level):
    """A path into the tree: one that starts at a top-level folder of the tree, or a file name with
    a source ending. Other paths (a user's folders, MIME types, topics, build outputs) are prose."""
    if re.fullmatch(r"[A-Za-z0-9_./+-]+", span) is None:
        return False
    if "/" in span:
        return span.split("/")[0] in top_level or span.endswith(FILE_ENDINGS)
    return span.endswith(CODE_ENDINGS) or span.endswith(".md")


def path_exists(span, paths, folders):
    """A file or folder at that path, ending in it, or the sources of that stem (`src/push/pushlistener`)."""
    wanted = os.path.normpath(span.rstrip("/"))
    if os.path.exists(os.path.join(ROOT, wanted)):
        return True
    suffix = os.sep + wanted
    for p in paths:
        if p.endswith(suffix) or p == wanted:
            return True
        stem = os.path.splitext(p)[0]
        if stem == wanted or stem.endswith(suffix):
            return True
    return any(f.endswith(suffix) for f in folders)


def missing_parts(span, words):
    bare = re.sub(r"\([^()]*\)$", "", span)
    bare = re.sub(r"<[^<>]*>", "", bare)
    return [part for part in re.split(r"::|\.", bare.lstrip("~")) if part and part.lstrip("~") not in words]


def main():
    paths = tree_files()
    top_level = {p.split(os.sep)[0] for p in paths if os.sep in p}
    folders = {os.path.dirname(p) for p in paths}
    words = code_words(paths)
    pages = sorted(os.path.join("docs", p) for p in os.listdir(os.path.join(ROOT, "docs")) if p.endswith(".md"))
    pages.append("README.md")
    faults = []
    for page in pages:
        with open(os.path.join(ROOT, page), encoding="utf-8") as f:
            text = f.read()
        for number, span in backticked(text):
            if span.startswith(("/", "~", "-", "$")) or "://" in span:
                continue
            if is_tree_path(span, top_level):
                if not path_exists(span, paths, folders):
                    faults.append(f"{page}:{number}: no file or folder `{span}`")
            elif IDENTIFIER.match(span) and not FOREIGN.match(span) and not span.isupper():
                missing = missing_parts(span, words)
                if missing:
                    faults.append(f"{page}:{number}: `{span}` names {', '.join(missing)}, which the code does not have")
    if faults:
        print(f"The docs name {len(faults)} things the tree does not have:")
        print("\n".join(faults))
        return 1
    print(f"every backticked file and name in {len(pages)} pages exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
