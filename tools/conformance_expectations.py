#!/usr/bin/env python3
"""tools/conformance_expectations.py RESULTS.tsv INDEX.tsv [OLD_LIST] > LIST

Writes the list of expected failures of the CSS 2.1 and flexbox corpus from
the per-page verdicts of conformance_check (every shard's lines together):
one line a failing page, "PAGE <tab> reason". A reason already written for a
page in OLD_LIST is kept; a new failing page takes the reason of the first
family its name or its source fits, else "fault not yet mended", and is
marked when the browser's own screenshot shows red (INDEX.tsv, the corpus's
index), as it then fails the page itself. Passing pages are left out, so the list only
shrinks as faults are mended.
"""
import os
import re
import sys

# Families of pages whose failure has one known cause, by name.
FAMILIES = [
    (r"^css21/-unsupported/", "fault not yet mended (a page the corpus files under unsupported)"),
    (r"bidi|direction-unicode|unicode-bidi", "fault not yet mended: bidirectional text"),
    (r"outline", "departure: the outline is stroked inside the border box, not outside it"),
    (r"case-sensitive", "departure: class names are matched without regard to case"),
    (r"border-conflict", "departure: collapsed table borders overlap by halves, each cell painting its own;"
                         " no conflict resolution picks one"),
    (r"armenian|georgian", "not built: the Armenian and Georgian counter styles"),
    (r"first-letter", "not built: ::first-letter"),
    (r"first-line", "not built: ::first-line"),
    (r"character-encoding|charset", "fault not yet mended: the encoding of a page or linked sheet"),
    (r"border-collapse|table-|border-spacing|caption", "fault not yet mended: table layout or painting"),
    (r"^flex/|flexbox", "fault not yet mended: flex layout"),
    (r"margin-collapse", "fault not yet mended: margin collapsing"),
    (r"float", "fault not yet mended: floats"),
    (r"line-height|vertical-align|inline|font|text-|letter-spacing|word-spacing|white-space",
     "fault not yet mended: text and line metrics differ from the browser's"),
    (r"background", "fault not yet mended: background painting"),
    (r"content|quotes|counter|list-style", "fault not yet mended: generated content and lists"),
    (r"abspos|absolute|position|clip|overflow|z-index|visibility",
     "fault not yet mended: positioning, clipping or stacking"),
]


# Families known by what the page's source uses, tried after the
# departures by name and before the faults by name.
CONTENT = [
    (r"display:\s*(inline-)?table", "departure: elements given a table display outside table markup are laid out"
                                    " as blocks, their cells as inline blocks"),
    (r"writing-mode", "not built: vertical writing modes"),
    (r"flex-flow", "not built: the flex-flow shorthand"),
    (r"space-around", "departure: justify-content space-around spaces the items evenly"),
    (r"\bquotes\s*:", "not built: the quotes property (open-quote and close-quote give curly double quotes at every"
                      " depth)"),
    (r"\b(armenian|georgian)\b", "not built: the Armenian and Georgian counter styles"),
    (r"decimal-leading-zero", "not built: the decimal-leading-zero counter style"),
    (r"(?<![-\w])clip\s*:", "not built: the clip property"),
]


def reason_for(page, text):
    for pattern, reason in FAMILIES:
        if reason.startswith("departure") and re.search(pattern, page):
            return reason
    for pattern, reason in CONTENT:
        if re.search(pattern, text):
            return reason
    for pattern, reason in FAMILIES:
        if re.search(pattern, page):
            return reason
    return "fault not yet mended"


def page_text(index, page):
    try:
        with open(os.path.join(os.path.dirname(index), "pages", page), encoding="latin-1") as f:
            return f.read()
    except OSError:
        return ""


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    browser_red = set()
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) > 1 and fields[1] == "red":
                browser_red.add(fields[0])
    old = {}
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            for line in f:
                if line.startswith("#") or "\t" not in line:
                    continue
                page, reason = line.rstrip("\n").split("\t", 1)
                old[page] = reason
    failing = []
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if line.startswith("#") or len(fields) < 2 or fields[1] != "fail":
                continue
            failing.append(fields[0])
    print("# Pages of ../shared/conformance/css21 that do not match the browser's screenshot, with the reason.")
    print("# Written by tools/conformance_expectations.py from a run of conformance_check; the CTest shards")
    print("# conformance.css21.* fail on a page that fails off this list or passes on it.")
    for page in sorted(set(failing)):
        reason = old.get(page)
        if not reason:
            reason = reason_for(page, page_text(sys.argv[2], page))
            if page in browser_red:
                reason = "the browser's screenshot shows red too (it fails the page itself); " + reason
        print(f"{page}\t{reason}")


if __name__ == "__main__":
    main()
