#!/usr/bin/env python3
"""Lists the words of each page headless Chromium prints a page on.

    tools/browser_print.py PAGE.html [--paper WxH]

The page is printed to PDF on paper of W x H mm (40x25 by default) with the
page box this engine's GeneratePagesForPrint uses: the paper rounded to
whole CSS pixels at 96 per inch, 15 px margins all round, scale 1, no
headers or footers. An @page rule with that size and those margins is put
after the page's own sheets, so it wins over any @page the page has; the
Ahem test font (../shared/fonts/ahem.ttf beside the checkout, else
tests/data/fonts/ahem.ttf) is loaded under the family name "Ahem".

Chromium lays out again at a larger width and shrinks a page whose content
overflows the page area; paint containment on the root keeps it from doing
so, and clips at that area's right edge, so a word reaching into the right
margin shows cut there and one wholly past it not at all.

Output: the paper in pixels, then per page "page N:" and its words top to
bottom as "word x X0-X1 y Y" in pixels from the paper's corner; a word cut
at the page area's edge is marked "CUT (word)"; last, the words of the
page's markup that no page shows ("absent": past the page area's edge, or
lost). Words are the runs of non-space characters between tags, counted,
so a word the markup holds twice and the pages show once is absent once.

Run by hand when judging a paged layout, never in CI. Chromium is Debian's
package and the PDF is read with pdftotext (poppler-utils); both are
installed when missing.
"""

import argparse
import base64
import collections
import html
import json
import os
import re
import select
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # leave no cache beside the tools
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_layout import ahem_base64, ensure_chromium, ensure_debian_tool  # noqa: E402

MARGIN_PX = 15


def px_of_mm(mm):
    # Whole pixels, halves to even, as the engine rounds its paper.
    return round(mm * 96 / 25.4)


def ensure_pdftotext():
    return ensure_debian_tool('pdftotext', 'poppler-utils')


def with_print_sheet(page, width_px, height_px, font):
    """The page's markup with the sheet that sets the paper and the font."""
    with open(page, encoding='utf-8') as f:
        text = f.read()
    # Paint containment on the root: no shrinking to fit (see above). The
    # one Ahem face serves bold too: bold synthesised from it is drawn with
    # a Type 3 font whose boxes pdftotext reads a font size or more too
    # tall, so a bold word's y was listed higher than it is drawn (an h2
    # 16 px, bold 10 px text 11 px).
    face = '@font-face{font-family:Ahem;font-weight:%s;src:url(data:font/ttf;base64,%s)}'
    sheet = ('<style>%s%s@page{size:%dpx %dpx;margin:%dpx}html{contain:paint}</style>'
             % (face % ('normal', font), face % ('bold', font), width_px, height_px, MARGIN_PX))
    # After the page's own sheets, so that its @page rule wins; a style
    # element after </html> still joins the document's sheets.
    return text + sheet


def page_copy(page, text):
    """A copy of the page beside it (its relative URLs still resolve)."""
    fd, copy = tempfile.mkstemp(suffix='.html', prefix='.browser-', dir=os.path.dirname(os.path.abspath(page)))
    with os.fdopen(fd, 'w', encoding='utf-8') as f:
        f.write(text)
    return copy


def print_pdf(exe, page, width_px, height_px, font, pdf):
    text = with_print_sheet(page, width_px, height_px, font)
    with tempfile.TemporaryDirectory() as tmp:
        copy = page_copy(page, text)
        try:
            result = subprocess.run(
                [exe, '--headless', '--no-sandbox', '--disable-gpu', '--no-pdf-header-footer',
                 '--user-data-dir=' + os.path.join(tmp, 'profile'), '--virtual-time-budget=10000',
                 '--print-to-pdf=' + pdf, 'file://' + copy],
                capture_output=True, text=True, timeout=120)
        finally:
            os.remove(copy)
    if not os.path.isfile(pdf):
        sys.exit('%s: no PDF from chromium\n%s' % (page, result.stderr[-2000:]))


class Printer:
    """One headless Chromium kept running to print page after page, as
    print_pdf prints one: started for each page, the browser took most of
    the time of a seeded sweep (3 to 10 s a page on a loaded machine,
    against under a second to print). It is driven through the DevTools
    protocol on a pipe (file descriptors 3 and 4, messages ending in NUL).
    One printer serves one thread at a time."""

    def __init__(self, exe):
        self.profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        to_browser, self.out = os.pipe()
        self.inp, from_browser = os.pipe()

        def descriptors():
            # Duplicated first: a pipe end already numbered 3 or 4 would
            # keep its close-on-exec flag through dup2 to itself.
            a, b = os.dup(to_browser), os.dup(from_browser)
            os.dup2(a, 3)
            os.dup2(b, 4)
        self.proc = subprocess.Popen(
            [exe, '--headless', '--no-sandbox', '--disable-gpu', '--remote-debugging-pipe',
             '--user-data-dir=' + os.path.join(self.profile.name, 'profile'), 'about:blank'],
            preexec_fn=descriptors, close_fds=False, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self.next_id = 0
        self.pending = b''
        target = self.call('Target.createTarget', {'url': 'about:blank'})['targetId']
        self.session = self.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']

    def call(self, method, params, session=None, timeout=120):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self.out, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        while True:
            while b'\0' not in self.pending:
                if not select.select([self.inp], [], [], max(0, deadline - time.monotonic()))[0]:
                    raise RuntimeError('chromium did not answer %s within %d s' % (method, timeout))
                chunk = os.read(self.inp, 1 << 20)
                if not chunk:
                    raise RuntimeError('chromium ended')
                self.pending += chunk
            raw, self.pending = self.pending.split(b'\0', 1)
            answer = json.loads(raw)
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise RuntimeError('%s: %s' % (method, answer['error']))
                return answer['result']

    def print_pdf(self, page, width_px, height_px, font, pdf):
        copy = page_copy(page, with_print_sheet(page, width_px, height_px, font))
        try:
            self.call('Page.navigate', {'url': 'file://' + copy}, self.session)
            # Printed once loaded, with its fonts.
            self.call('Runtime.evaluate', {'awaitPromise': True, 'expression': (
                'new Promise(done => { const go = () => document.fonts.ready.then(() => done(1));'
                ' if (document.readyState == "complete") go(); else addEventListener("load", go); })')},
                self.session)
            data = self.call('Page.printToPDF', {'preferCSSPageSize': True, 'displayHeaderFooter': False},
                             self.session)['data']
        finally:
            os.remove(copy)
        with open(pdf, 'wb') as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call('Browser.close', {}, timeout=10)
        except (RuntimeError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.out)
        os.close(self.inp)
        self.profile.cleanup()


def pdf_pages(pdftotext, pdf):
    """Per page: its width in points and its words as (yMin, xMin, xMax, text),
    top to bottom and left to right."""
    out = subprocess.run([pdftotext, '-bbox-layout', pdf, '-'], capture_output=True, text=True, check=True).stdout
    pages = []
    for m in re.finditer(r'<page width="([\d.]+)" height="[\d.]+">(.*?)</page>', out, re.S):
        words = sorted((float(w.group(2)), float(w.group(1)), float(w.group(3)), html.unescape(w.group(4)))
                       for w in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" '
                                            r'yMax="[-\d.]+">(.*?)</word>', m.group(2)))
        pages.append((float(m.group(1)), words))
    return pages


def markup_words(page):
    with open(page, encoding='utf-8') as f:
        text = f.read()
    text = re.sub(r'<(style|script)\b.*?</\1\s*>', ' ', text, flags=re.S | re.I)
    text = re.sub(r'<!--.*?-->', ' ', text, flags=re.S)
    text = html.unescape(re.sub(r'<[^>]*>', ' ', text))
    return text.split()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('page')
    ap.add_argument('--paper', default='40x25', help='W x H in mm')
    args = ap.parse_args()
    m = re.fullmatch(r'([\d.]+)x([\d.]+)', args.paper)
    if not m:
        sys.exit('--paper wants WxH in mm, e.g. 40x25')
    width_px, height_px = px_of_mm(float(m.group(1))), px_of_mm(float(m.group(2)))
    exe, pdftotext = ensure_chromium(), ensure_pdftotext()
    with tempfile.TemporaryDirectory() as tmp:
        pdf = os.path.join(tmp, 'page.pdf')
        print_pdf(exe, args.page, width_px, height_px, ahem_base64(), pdf)
        pages = pdf_pages(pdftotext, pdf)
    print('paper %dx%d px, margins %d px' % (width_px, height_px, MARGIN_PX))
    held = collections.Counter(markup_words(args.page))
    shown, listed = collections.Counter(), []
    for n, (width_pt, words) in enumerate(pages, 1):
        to_px = width_px / width_pt  # the PDF page is the paper
        for y, x0, x1, text in words:
            listed.append((n, text, x0 * to_px, x1 * to_px, y * to_px))
            if held[text]:
                shown[text] += 1
    absent = held - shown
    page = 0
    for n, text, x0, x1, y in listed:
        if n != page:
            page = n
            print('page %d:' % n)
        mark = ''
        if not held[text]:
            # Cut at the page area's right edge: the first absent word it
            # begins counts as shown here.
            whole = next((w for w in sorted(absent) if w.startswith(text) and absent[w] > 0), None)
            if whole:
                absent[whole] -= 1
                mark = '  CUT (%s) past x %d' % (whole, width_px - MARGIN_PX)
        print('  %s x %g-%g y %g%s' % (text, round(x0, 1), round(x1, 1), round(y, 1), mark))
    print('absent: ' + (' '.join(sorted(absent.elements())) or '(none)'))

if __name__ == '__main__':
    main()
