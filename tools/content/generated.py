"""Writing the generators' JSON outputs, or checking them (--check).

Every generator of designer data writes its documents as JSON indented by one
space, UTF-8 as is, with a final newline; with --check it writes nothing and
lists the files whose text on disk differs.
"""
import json
import sys


def write_or_check(files, tool):
    """Writes each (path, document) of `files`, or checks them with --check.

    Returns 0, or 1 after naming the out-of-date files and the tool to run
    (its file name in tools/content)."""
    check = "--check" in sys.argv
    bad = []
    for path, doc in files:
        text = json.dumps(doc, indent=1, ensure_ascii=False) + "\n"
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                bad.append(str(path))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
    if bad:
        print(f"out of date (run tools/content/{tool}):", *bad, sep="\n  ")
        return 1
    return 0
