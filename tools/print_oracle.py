#!/usr/bin/env python3
"""Seeded random documents in the idioms of print style sheets, printed by
this engine and by headless Chromium, compared page by page.

    tools/print_oracle.py [--seed S] [--count N] [--jobs J] [--keep DIR]
                          [--print BUILD/tools/print_words] [--no-browser]

Each document is drawn from a seed: a print sheet as sites write them
(`table, pre, figure { page-break-inside: avoid }`, `h2, h3 {
page-break-after: avoid }`, rows kept whole, the header group repeated,
links followed by their address), then headings, paragraphs, tables with a
head of one or two rows and tens to hundreds of body rows (some with row
spans, captions or feet), preformatted blocks, figures, floats of either
side beside text, lists and quotations, and a few forced breaks; the
paper, from A3 down to 10 x 10 mm, comes from the sheet's @page size.
From a generator of their own, so that the rest of a seed's document
stays as it was, come shapes paging once lost words of: table heads and
feet of any height, tables nested up to 14 deep, cells holding a block of
a set height its content overflows, boxes kept whole, footnotes, and
running headers or footers by the hundred (their text, R and digits, is
no word asked for). A third generator adds heads of one to 120 text lines
in one or two rows over rows of a line, a paragraph or a kept block;
tables and lists nested 30 to 150 deep; and wraps a fifth of the documents
whole in the one cell of a table whose head repeats. --min-height keeps
the paper at least that tall. On paper whose page area is narrower than a word or
lower than two lines, a word past the edge or cut by the page counts as
printed.
Text is Ahem at 10 px, so both print the same glyph boxes, and every word
is numbered, so each can be found on the page that prints it (the words
of table heads and feet, which repeat on every page, begin with h).

A document passes when this engine prints every word exactly once on the
paper: none lost, none twice, none past the paper's right edge and none a
clip cuts away (tools/print_words lists what each page draws). Against
the browser's print (tools/browser_print.py), it agrees when

  - the page counts differ by at most max(1, 20 % of the browser's), and
  - no word stands more than max(1, 20 % of the browser's page count)
    pages away from the page the browser prints it on.

The tolerance is there because the two break pages by different rules on
purpose: this engine keeps a table row shorter than a tenth of the page
whole and moves a row that would start in the last sixth of a page, moves
a float crossing the page end to the next page only when it is shorter
than half a page, and keeps a box with page-break-inside: avoid whole only
when it is shorter than the page; the browser keeps rows whole only when
asked, and honours orphans and widows (2 each) that this engine has not.
Each rule moves a page's end by a few lines, and the moves add up over a
long document, one page at the most every five. A fault of paging (a lost
page, content that waits behind blank pages, a box held back for good)
moves words by whole pages and shows past that tolerance.

A few rules of this engine move words by whole pages on small paper,
where the browser does otherwise; a document that differs is printed
again by both with the markup each rule acts on taken away (each alone,
then all the document holds), and is told as explained by the rules
whose removal brings it within the tolerance:

  - head: the header rows repeat at the top of every page the table
    spans while they leave room for the next body row; the browser repeats
    no header taller than a quarter of the page area (two rows on 40 x 25
    mm), so each page there holds more body rows. Taken away: the heads
    taller than that.
  - foot: a tfoot's rows are body rows, where the markup puts them, and
    print once; the browser puts them last and repeats them at the foot
    of every page the table spans. Written before the tbody, a kept
    table's foot also stands first on its page, and the tbody, inheriting
    the table's page-break-inside: avoid, moves on from a page holding only
    the heads and the foot. Taken away: the feet.
  - figure: figure is no block in this engine's default style sheet: its
    content flows as lines of its own paragraph, neither kept whole nor
    set in by its margins; the browser's figure is a block. Taken away:
    figure{display:block} is added to the sheet.
  - inline: a line holding an inline element (b, or any span) of the
    inherited line-height 1 is a pixel taller in this engine (11 px at
    10 px, the browser 10 px; a line-height of 10px or normal gives 10),
    which adds up to pages over paragraphs on small paper. Taken away:
    the b elements (their text stays).

Failing documents are kept in --keep (default /tmp/print-oracle) with both
listings. Run by hand, never in CI: it needs Chromium and a built
tools/print_words. --no-browser checks this engine's pages alone.
"""

import argparse
import collections
import concurrent.futures
import math
import os
import random
import re
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_layout  # noqa: E402
import browser_print  # noqa: E402

ROOT = browser_layout.ROOT
PAPERS = [(210, 297), (148, 210), (105, 148), (100, 60), (60, 40), (40, 25)]
# Paper down to a 10 mm square, up to A3, and a strip of 13.2 mm.
MORE_PAPERS = [(10, 10), (20, 15), (52.4, 13.2), (105, 20), (297, 420)]
WORD = re.compile(r'[a-z]\d+')
ENGINE_WORD = re.compile(r'^  (\S+) x ([-\d.]+)-([-\d.]+) y ([-\d.]+)(.*)$')


class Document:
    """One seed's document: its markup, paper and the words it prints."""

    def __init__(self, seed, min_height=0):
        self.r = random.Random(seed)
        self.seed = seed
        self.words = []
        self.paper = self.r.choice(PAPERS)
        # The shapes below come from a generator of their own, so that the
        # rest of each seed's document stays as it was.
        self.x = random.Random('shapes-%d' % seed)
        if self.x.random() < 0.3:
            self.paper = self.x.choice([p for p in MORE_PAPERS if p[1] >= min_height] or PAPERS)
        # Heads of text lines, deep nesting and documents wrapped in a table
        # come from a third generator, for the same reason.
        self.y = random.Random('wrapped-%d' % seed)
        # The page area's width in pixels, for content that must fit it.
        self.width = browser_print.px_of_mm(self.paper[0]) - 2 * browser_print.MARGIN_PX
        self.links = self.r.random() < 0.5

    def word(self, prefix='w'):
        w = '%s%d' % (prefix, len(self.words))
        self.words.append(w)
        return w

    def text(self, lo, hi):
        return ' '.join(self.word() for _ in range(self.r.randint(lo, hi)))

    def short(self):
        return self.word('c')

    def inline(self, lo, hi):
        parts = []
        for _ in range(self.r.randint(lo, hi)):
            k = self.r.random()
            if k < 0.1:
                text = self.text(1, 2)
                # The address is printed after the text, when a rule asks.
                href = self.word('u') if self.links else '#'
                parts.append('<a href="%s">%s</a>' % (href, text))
            elif k < 0.2:
                parts.append('<b>%s</b>' % self.text(1, 3))
            else:
                parts.append(self.text(1, 6))
        return ' '.join(parts)

    def paragraph(self):
        return '<p>%s</p>' % self.inline(1, 8)

    def heading(self):
        tag = self.r.choice(['h2', 'h2', 'h3'])
        return '<%s>%s</%s>%s' % (tag, self.text(1, 3), tag, self.paragraph())

    def columns(self):
        # Columns of cells of a word (up to five glyphs, 50 px) with 1 px
        # padding and 2 px spacing: as many as the page's width holds, so
        # that no word stands past the paper's edge by right.
        return self.r.randint(1, max(1, min(5, (self.width - 2) // 54)))

    def row(self, cols, cell='td', spans=None, head=False):
        cells = []
        for c in range(cols):
            if spans is not None and spans[c] > 0:
                spans[c] -= 1
                continue
            attr = ''
            if spans is not None and self.r.random() < 0.08:
                n = self.r.randint(2, 4)
                attr = ' rowspan=%d' % n
                spans[c] = n - 1
            cells.append('<%s%s>%s</%s>' % (cell, attr, self.word('h') if head else self.short(), cell))
        return '<tr>%s</tr>' % ''.join(cells)

    def table(self):
        cols = self.columns()
        rows = self.r.choice([self.r.randint(3, 20), self.r.randint(20, 120), self.r.randint(100, 300)])
        spans = [0] * cols if self.r.random() < 0.3 else None
        out = ['<table>']
        if self.r.random() < 0.3:
            out.append('<caption>%s</caption>' % self.text(1, 2))
        # Header and footer rows repeat on every page the table spans.
        out.append('<thead>%s</thead>' % ''.join(self.row(cols, 'th', head=True)
                                                  for _ in range(self.r.randint(1, 2))))
        body = ''.join(self.row(cols, 'td', spans) for _ in range(rows))
        if self.r.random() < 0.2:
            out.append('<tfoot>%s</tfoot>' % self.row(cols, 'td', head=True))
        out.append('<tbody>%s</tbody></table>' % body)
        return ''.join(out)

    def pre(self):
        # Lines short enough for the page: pre does not wrap.
        per_line = max(1, self.width // 50)
        lines = [' '.join(self.word() for _ in range(self.r.randint(1, per_line)))
                 for _ in range(self.r.randint(2, 40))]
        return '<pre>%s</pre>' % '\n'.join(lines)

    def figure(self):
        return '<figure><div>%s</div><figcaption>%s</figcaption></figure>' % (self.text(2, 30), self.text(1, 4))

    def float_box(self):
        side = self.r.choice(['left', 'right'])
        width = self.r.choice([30, 40, 50])
        box = '<div style="float:%s;width:%d%%">%s</div>' % (side, width, self.text(1, 20))
        return box + self.paragraph() + (self.paragraph() if self.r.random() < 0.5 else '')

    def list_block(self):
        tag = self.r.choice(['ul', 'ol'])
        items = ''.join('<li>%s</li>' % self.inline(1, 3) for _ in range(self.r.randint(2, 30)))
        return '<%s>%s</%s>' % (tag, items, tag)

    def quote(self):
        return '<blockquote>%s</blockquote>' % self.paragraph()

    def forced(self):
        return '<p style="page-break-before:always">%s</p>' % self.text(1, 6)

    # Shapes that paging once lost words of: table heads and feet of any
    # height, nested tables, cells holding a block of a set height that its
    # content overflows, boxes kept whole, footnotes and running headers and
    # footers by the hundred (their text, R and digits, is no word asked
    # for: one of them shows on each page, the others on none).
    def area(self):
        return max(10, browser_print.px_of_mm(self.paper[1]) - 2 * browser_print.MARGIN_PX)

    def tall_table(self):
        cols = self.columns()
        part = self.x.choice(['thead', 'thead', 'tfoot'])
        height = int(self.area() * self.x.choice([0.2, 0.5, 0.9, 1.0, 1.3, 2.5]))
        cells = ''.join('<td style="height:%dpx">%s</td>' % (height, self.word('h')) for _ in range(cols))
        rows = ''.join(self.row(cols) for _ in range(self.x.randint(1, 30)))
        return '<table><%s><tr>%s</tr></%s><tbody>%s</tbody></table>%s' % (part, cells, part, rows, self.paragraph())

    def nested_tables(self):
        depth = self.x.randint(2, 14)
        height = self.x.choice([0, 20, 90, 200])
        style = ' style="height:%dpx"' % height if height else ''
        out = ''.join('<table><tr><td%s>%s' % (style, self.word()) for _ in range(depth))
        return out + self.paragraph() + '</td></tr></table>' * depth + self.paragraph()

    def overflowing_cell(self):
        inner = '<div style="height:%dpx"><div style="height:%dpx">%s</div></div>' % (
            self.x.choice([0, 20, 40]), self.x.choice([100, 400, 2000]), self.text(1, 3))
        cells = ['<td>%s%s</td>' % (inner, self.paragraph())]
        if self.x.random() < 0.5:
            cells.append('<td>%s</td>' % self.short())
        return '<table><tr>%s</tr></table>%s' % (''.join(cells), self.paragraph())

    def kept_box(self):
        return '<div style="page-break-inside:avoid">%s</div>' % ''.join(
            self.paragraph() for _ in range(self.x.randint(1, 6)))

    def footnotes(self):
        return '<p>%s<span style="float:footnote">%s</span> %s</p>' % (
            self.text(1, 6), self.text(1, self.x.choice([3, 30])), self.text(0, 6))

    def running(self):
        n = self.x.choice([1, 100, 300])
        name = self.x.choice(['heading', 'footer'])
        out = []
        for i in range(n):
            out.append('<div style="position:running(%s)">R%d</div>' % (name, i))
            if self.x.random() < 0.3:
                out.append('<p>%s</p>' % self.text(1, 3))
        return ''.join(out)

    def text_head_table(self):
        # A head of text lines, one to taller than the page, in one or two
        # rows: a head that leaves no room for a row, or is cut itself.
        lines = self.y.choice([1, 2, 3, 5, 10, 30, 60, 120])
        head = ''.join('<tr><th>%s</th></tr>' % '<br>'.join(self.word('h') for _ in range(lines))
                       for _ in range(self.y.choice([1, 1, 2])))
        kind = self.y.choice(['line', 'line', 'paragraph', 'kept'])
        height = self.y.choice([50, 400])

        def cell():
            if kind == 'paragraph':
                return '<br>' + self.paragraph()
            if kind == 'kept':
                return '<div style="page-break-inside:avoid;height:%dpx">k</div>' % height
            return ''
        rows = ''.join('<tr><td>%s%s</td></tr>' % (self.short(), cell()) for _ in range(self.y.randint(1, 20)))
        return '<table><thead>%s</thead><tbody>%s</tbody></table>%s' % (head, rows, self.paragraph())

    def deep_nesting(self):
        depth = self.y.choice([30, 50, 100, 150])
        tag = self.y.choice(['table', 'ul'])
        if tag == 'table':
            out = ''.join('<table><tr><td>%s' % self.word() for _ in range(depth))
            return out + self.paragraph() + '</td></tr></table>' * depth + self.paragraph()
        out = ''.join('<ul><li>%s' % self.word() for _ in range(depth))
        return out + self.paragraph() + '</li></ul>' * depth + self.paragraph()

    def shapes(self, body):
        makers = [self.tall_table, self.nested_tables, self.overflowing_cell, self.kept_box, self.footnotes,
                  self.running]
        for _ in range(self.x.choice([0, 0, 1, 2, 3])):
            body.insert(self.x.randint(0, len(body)), self.x.choice(makers)())
        for _ in range(self.y.choice([0, 0, 0, 1, 2])):
            body.insert(self.y.randint(0, len(body)), self.y.choice([self.text_head_table] * 3 +
                                                                    [self.deep_nesting])())

    def wrapped(self, body):
        # The layout of many reports and mails: the whole document in the
        # one cell of a table whose head repeats.
        head = '<br>'.join(self.word('h') for _ in range(self.y.choice([1, 1, 2, 4])))
        return ['<table><thead><tr><th>%s</th></tr></thead><tbody><tr><td>%s</td></tr></tbody></table>' % (
            head, '\n'.join(body))]

    def sheet(self):
        w, h = self.paper
        css = ['@page{size:%gmm %gmm}' % (w, h),
               'body{margin:0;font:10px/1 Ahem}',
               'th,td{padding:1px}',
               'figure{margin:10px 20px}']
        if self.r.random() < 0.8:
            css.append(self.r.choice(['table, pre, figure { page-break-inside: avoid }',
                                      'table, pre, figure, blockquote { page-break-inside: avoid }',
                                      'pre, figure { page-break-inside: avoid }']))
        if self.r.random() < 0.7:
            css.append('h2, h3 { page-break-after: avoid }')
        if self.r.random() < 0.5:
            css.append('tr { page-break-inside: avoid }')
        if self.r.random() < 0.5:
            css.append('thead { display: table-header-group }')
        if self.links:
            css.append('a[href]:after { content: " " attr(href) }')
        if self.r.random() < 0.3:
            css.append('p { margin: %dpx 0 }' % self.r.choice([0, 5, 10, 20]))
        return '<style>%s</style>' % '\n'.join(css)

    def html(self):
        makers = [self.paragraph] * 4 + [self.heading] * 2 + [self.table] * 2 + [
            self.pre, self.figure, self.float_box, self.float_box, self.list_block, self.quote]
        body = []
        for _ in range(self.r.randint(3, 12)):
            body.append(self.r.choice(makers)())
            if self.r.random() < 0.05:
                body.append(self.forced())
        self.shapes(body)
        if self.y.random() < 0.2:
            body = self.wrapped(body)
        return '<!DOCTYPE html><html><head>%s</head><body>%s</body></html>' % (self.sheet(), '\n'.join(body))


def engine_pages(exe, path):
    """Per page, this engine's words as (word, past the edge, clipped)."""
    # The paper from the document's own @page rule.
    out = subprocess.run([exe, path, '--paper', '0x0', '--max-pages', '2000'], capture_output=True, text=True,
                         timeout=600)
    if out.returncode != 0:
        raise RuntimeError('print_words failed (%d): %s' % (out.returncode, out.stderr[-2000:]))
    pages = []
    for line in out.stdout.split('\n'):
        if line.startswith('page '):
            pages.append([])
        elif line.startswith('stopped'):
            raise RuntimeError('paging did not end within 2000 pages')
        else:
            m = ENGINE_WORD.match(line)
            if m and pages is not None and pages:
                for w in WORD.findall(m.group(1)):
                    pages[-1].append((w, 'PAST' in m.group(5), 'CLIPPED' in m.group(5)))
    return pages


def browser_pages(printer, pdftotext, font, path, paper):
    w, h = browser_print.px_of_mm(paper[0]), browser_print.px_of_mm(paper[1])
    with tempfile.TemporaryDirectory() as tmp:
        pdf = os.path.join(tmp, 'page.pdf')
        printer.print_pdf(path, w, h, font, pdf)
        return [[x for _, _, _, t in words for x in WORD.findall(t)]
                for _, words in browser_print.pdf_pages(pdftotext, pdf)]


def engine_faults(doc, pages):
    """What this engine prints otherwise than once each, on the paper."""
    count = collections.Counter()
    faults = []
    # Paper whose page area is narrower than a word of five glyphs and a
    # cell's edges, or lower than two lines, shows words past its right edge
    # or cut by the page wherever they stand: there, such a word counts as
    # printed.
    small = doc.width < 60 or doc.area() < 20
    for n, page in enumerate(pages, 1):
        for w, past, clipped in page:
            if past and not small:
                faults.append('%s past the right edge on page %d' % (w, n))
            elif clipped and not small:
                faults.append('%s clipped on page %d' % (w, n))
            else:
                count[w] += 1
    expected = collections.Counter(doc.words)
    for w in expected:
        if count[w] == 0 and not any(w in f.split()[0] for f in faults):
            faults.append('%s lost' % w)
        elif count[w] > expected[w] and not w.startswith('h'):
            faults.append('%s printed %d times' % (w, count[w]))
    for w in count:
        if w not in expected:
            faults.append('%s printed but not in the document' % w)
    return faults


def browser_differences(doc, ours, theirs):
    """How this engine's pages differ from the browser's past the tolerance."""
    slack = max(1, math.floor(0.2 * len(theirs)))
    diffs = []
    if abs(len(ours) - len(theirs)) > slack:
        diffs.append('%d pages, the browser %d' % (len(ours), len(theirs)))
    where_ours = {}
    for n, page in enumerate(ours):
        for w, past, clipped in page:
            where_ours.setdefault(w, n)
    where_theirs = {}
    for n, page in enumerate(theirs):
        for w in page:
            where_theirs.setdefault(w, n)
    worst = None
    for w in doc.words:
        if w in where_ours and w in where_theirs:
            d = where_ours[w] - where_theirs[w]
            if abs(d) > slack and (worst is None or abs(d) > abs(worst[1])):
                worst = (w, d)
    if worst:
        w, d = worst
        diffs.append('%s on page %d, the browser\'s page %d' % (w, where_ours[w] + 1, where_theirs[w] + 1))
    lost = [w for w in doc.words if w not in where_theirs]
    if lost:
        # The browser's own losses (content past its page area) are told,
        # not counted against this engine.
        diffs.append('(the browser prints no %s)' % ' '.join(lost[:5]))
    return diffs


ROW_PX = 14  # a row of one line of cells: 10 px, 1 px padding each side, 2 px spacing


def without_tall_heads(doc, html):
    area = browser_print.px_of_mm(doc.paper[1]) - 2 * browser_print.MARGIN_PX

    def head(m):
        return '' if m.group(0).count('<tr>') * ROW_PX > area / 4 else m.group(0)
    return re.sub(r'<thead>.*?</thead>', head, html)


def without_feet(doc, html):
    return re.sub(r'<tfoot>.*?</tfoot>', '', html)


def with_block_figures(doc, html):
    return html.replace('</style>', 'figure{display:block}</style>', 1) if '<figure>' in html else html


def without_bold(doc, html):
    return html.replace('<b>', '').replace('</b>', '')


EXPLANATIONS = [('head', without_tall_heads), ('foot', without_feet), ('figure', with_block_figures),
                ('inline', without_bold)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--count', type=int, default=20)
    ap.add_argument('--jobs', type=int, default=2)
    ap.add_argument('--keep', default='/tmp/print-oracle')
    ap.add_argument('--print', dest='exe', default=os.path.join(ROOT, 'build', 'test', 'tools', 'print_words'))
    ap.add_argument('--no-browser', action='store_true')
    ap.add_argument('--min-height', type=float, default=0,
                    help='draw no paper lower than this many millimetres')
    args = ap.parse_args()
    if not os.access(args.exe, os.X_OK):
        sys.exit('no print_words at %s (build the tools, or give --print)' % args.exe)
    os.makedirs(args.keep, exist_ok=True)
    if not args.no_browser:
        chromium, pdftotext = browser_layout.ensure_chromium(), browser_print.ensure_pdftotext()
        font = browser_layout.ahem_base64()
    # A browser kept running for each worker thread.
    local, printers = threading.local(), []

    def printer():
        if not hasattr(local, 'printer'):
            local.printer = browser_print.Printer(chromium)
            printers.append(local.printer)
        return local.printer

    def one(seed):
        doc = Document(seed, args.min_height)
        path = os.path.join(args.keep, 'page-%d.html' % seed)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(doc.html())
        try:
            ours = engine_pages(args.exe, path)
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            return seed, doc, ['engine: %s' % e], [], 0, 0
        faults = engine_faults(doc, ours)
        diffs, theirs = [], []
        if not args.no_browser:
            theirs = browser_pages(printer(), pdftotext, font, path, doc.paper)
            diffs = browser_differences(doc, ours, theirs)
        counted = [d for d in diffs if not d.startswith('(')]
        if not faults and counted:
            diffs.append(explain(doc, path))
        if not faults and not counted:
            os.remove(path)
        return seed, doc, faults, diffs, len(ours), len(theirs)

    def explain(doc, path):
        """Which causes of EXPLANATIONS, each taken away alone, then all
        those the document holds, bring this engine's pages within the
        tolerance."""
        with open(path, encoding='utf-8') as f:
            html = f.read()
        held = [e for e in EXPLANATIONS if e[1](doc, html) != html]
        for rules in [[e] for e in held] + ([held] if len(held) > 1 else []):
            changed = html
            for _, take_away in rules:
                changed = take_away(doc, changed)
            other = path[:-5] + '-' + '-'.join(name for name, _ in rules) + '.html'
            with open(other, 'w', encoding='utf-8') as f:
                f.write(changed)
            try:
                ours = engine_pages(args.exe, other)
                theirs = browser_pages(printer(), pdftotext, font, other, doc.paper)
            finally:
                os.remove(other)
            if not [d for d in browser_differences(doc, ours, theirs) if not d.startswith('(')]:
                return 'explained by: ' + ' and '.join(name for name, _ in rules)
        return 'explained by: none'

    seeds = range(args.seed, args.seed + args.count)
    faulty = differing = 0
    causes = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, doc, faults, diffs, n_ours, n_theirs in pool.map(one, seeds):
            counted = [d for d in diffs if not d.startswith('(') and not d.startswith('explained')]
            faulty += bool(faults)
            differing += bool(counted)
            for d in diffs:
                if d.startswith('explained'):
                    causes[d.split(': ')[1]] += 1
            state = 'fault' if faults else 'differs' if counted else 'agrees'
            print('seed %d (%gx%g mm): %s, %d pages, the browser %d' % (
                seed, doc.paper[0], doc.paper[1], state, n_ours, n_theirs), flush=True)
            for f in faults[:5]:
                print('    ' + f)
            for d in diffs[:4]:
                print('    ' + d)
    for p in printers:
        p.close()
    print('%d documents: %d with engine faults, %d differing from the browser past the tolerance (explained by: %s); '
          'kept in %s' % (len(seeds), faulty, differing,
                          ', '.join('%s %d' % c for c in sorted(causes.items())) or '-', args.keep))
    sys.exit(1 if faulty or differing else 0)


if __name__ == '__main__':
    main()
