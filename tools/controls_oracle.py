#!/usr/bin/env python3
"""Seeded random pages of form controls in every kind of container, laid
out by this engine and by headless Chromium, compared box by box.

    tools/controls_oracle.py [--seed S] [--count N] [--keep DIR] [--dump BUILD/tools/layout_dump]
                             [--tolerance PX] [--built-in SHARE]

Each page is drawn from a seed: a few containers, each of a kind drawn
from paragraphs of text, table cells with and without widths, flex rows
and columns (aligned by stretch, centre, start or end), labels laid out as
flex rows, inline blocks, floats, absolute and fixed boxes and fieldsets.
Each holds controls of every kind (text, password, search, number and
date fields, check boxes, radios, drop-downs, list boxes, text areas,
push buttons of input and of button) beside Ahem words. Controls set their
width and height (pixels, or percentages of their container), and their
padding, border, margin and box sizing are set or left to the built-in
sheet, each on its own.

A control left to the built-in look (a share of them, --built-in, 0 by
default) leaves each of its width and height, padding, border and box
sizing unset or not; the two engines' built-in looks differ on purpose (a
text field is 150 px wide here, 20 characters in the browser, and has no
padding or inset border here), so such a page's first difference is
counted apart when it lies on such a control. List boxes' options are
left out of both dumps. Text is Ahem, so both engines measure alike.

A page agrees when every box line matches within --tolerance pixels (2 by
default). Differing pages are written to --keep (default
/tmp/controls-oracle) with both dumps, to be shrunk by hand into a layout
fixture. Run by hand, never in CI: it needs Chromium and a built
tools/layout_dump. tools/layout_dump lays pages out without a host window,
so drop-downs and text areas there have the sizes a document without
native controls gives them; the window tests hold the hosted sizes.
"""

import concurrent.futures
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_layout  # noqa: E402
from idiom_oracle import BOX, differences, oracle_arguments, oracle_browser  # noqa: E402

WORDS = ['Xx', 'xxx', 'Xxxx', 'xx', 'xxxxx', 'X', 'xxxxxxx']
FIELDS = ('text', 'password', 'search', 'number', 'date')
KINDS = FIELDS + ('checkbox', 'radio', 'select', 'listbox', 'textarea', 'input-button', 'button')


class Page:
    def __init__(self, seed, built_in):
        self.r = random.Random(seed)
        self.built_in = built_in
        self.next_id = 0
        self.free = set()  # ids of controls sized by their built-in look

    def pick(self, *options):
        return self.r.choice(options)

    def text(self, lo, hi):
        return ' '.join(self.r.choice(WORDS) for _ in range(self.r.randint(lo, hi)))

    def ident(self):
        self.next_id += 1
        return 'c%d' % self.next_id

    def style(self, kind, i, percent_ok):
        r = self.r
        tick = kind in ('checkbox', 'radio')
        out = []
        if tick:
            size = r.choice((13, 16, 20))
            if r.random() < self.built_in:
                self.free.add(i)
            else:
                out += ['width:%dpx' % size, 'height:%dpx' % size]
            out.append('margin:0 %dpx' % r.choice((0, 4)))
            return ';'.join(out)
        # A control left to its built-in look leaves each of its width and
        # height, padding, border and box sizing unset or not, at random;
        # any other sets them all.
        free = r.random() < self.built_in
        if free:
            self.free.add(i)
        keep = (lambda: r.random() < 0.5) if free else (lambda: True)
        if keep():
            width = self.pick('%dpx' % r.choice((40, 60, 90, 120, 160)), *(('100%', '50%') if percent_ok else ()))
            tall = kind in ('listbox', 'textarea')
            out += ['width:%s' % width, 'height:%dpx' % (r.choice((40, 56)) if tall else r.choice((20, 24, 30, 38)))]
        if keep():
            out.append('padding:%s' % self.pick('0', '2px', '0 8px', '4px 6px'))
        if keep():
            out.append('border:%dpx solid' % r.choice((0, 1, 2)))
        if keep():
            out.append('box-sizing:%s' % self.pick('border-box', 'content-box'))
        out.append('margin:%dpx' % r.choice((0, 0, 2)))
        out.append('font:10px/1 Ahem')
        if r.random() < 0.3:
            out.append('vertical-align:%s' % self.pick('middle', 'top', 'bottom'))
        return ';'.join(out)

    def control(self, percent_ok, kind=None):
        kind = kind or self.r.choice(KINDS)
        i = self.ident()
        st = self.style(kind, i, percent_ok)
        word = self.text(1, 1)
        if kind in FIELDS:
            value = '2021-03-05' if kind == 'date' else '7' if kind == 'number' else word
            return '<input id="%s" type="%s" style="%s" value="%s">' % (i, kind, st, value)
        if kind in ('checkbox', 'radio'):
            return '<input id="%s" type="%s" style="%s">' % (i, kind, st)
        if kind == 'select':
            return '<select id="%s" style="%s"><option>%s</option><option>%s</option></select>' % (
                i, st, word, self.text(1, 1))
        if kind == 'listbox':
            return '<select id="%s" size="3" style="%s"><option>%s</option><option>%s</option></select>' % (
                i, st, word, self.text(1, 1))
        if kind == 'textarea':
            return '<textarea id="%s" style="%s">%s</textarea>' % (i, st, word)
        if kind == 'input-button':
            return '<input id="%s" type="button" style="%s;text-align:left" value="%s">' % (i, st, word)
        return '<button id="%s" style="%s;text-align:left">%s</button>' % (i, st, self.text(1, 2))

    def bits(self, percent_ok):
        parts = []
        for _ in range(self.r.randint(1, 3)):
            if self.r.random() < 0.5:
                parts.append(self.text(1, 3))
            parts.append(self.control(percent_ok))
        return ' '.join(parts)

    def container(self, top):
        r = self.r
        kind = r.choice(('p', 'cell', 'wide-cell', 'row', 'column', 'label', 'inline-block', 'float',
                         'absolute', 'fixed', 'fieldset'))
        if kind == 'p':
            return '<p style="width:%dpx">%s</p>' % (r.choice((200, 300, 500)), self.bits(False))
        if kind in ('cell', 'wide-cell'):
            cells = ''.join('<td%s>%s</td>' % (' style="width:%dpx"' % r.choice((80, 150)) if kind == 'wide-cell' else '',
                                               self.bits(True) if c == 0 or r.random() < 0.5 else self.text(1, 2))
                            for c in range(r.randint(1, 3)))
            return '<table class="grid" style="width:%s"><tr>%s</tr></table>' % (self.pick('400px', 'auto'), cells)
        if kind in ('row', 'column'):
            return ('<div class="flex" style="width:%dpx;flex-direction:%s;align-items:%s;gap:%dpx">'
                    '<div>%s</div><div class="item">%s</div>%s</div>' % (
                        r.choice((240, 300, 420)), kind, self.pick('flex-start', 'center', 'stretch', 'flex-end'),
                        r.choice((0, 8, 16)), self.text(1, 1), self.bits(True),
                        self.control(False) if r.random() < 0.5 else ''))
        if kind == 'label':
            tick = self.control(False, self.pick('checkbox', 'radio'))
            return '<label style="display:flex;gap:8px;width:%dpx">%s %s</label>' % (
                r.choice((120, 260)), tick, self.text(2, 12))
        if kind == 'inline-block':
            return '<div>%s <span style="display:inline-block">%s</span></div>' % (self.text(1, 2), self.bits(False))
        if kind == 'float':
            return '<div style="overflow:hidden"><div style="float:%s">%s</div>%s</div>' % (
                self.pick('left', 'right'), self.bits(False), self.text(1, 4))
        if kind in ('absolute', 'fixed'):
            inset = self.pick('left:%dpx' % r.choice((300, 420)), 'left:%dpx;right:%dpx' % (r.choice((300, 420)), r.choice((0, 40))))
            return '<div style="position:%s;top:%dpx;%s">%s</div>' % (kind, top, inset, self.bits(False))
        return '<fieldset style="width:%dpx"><legend>%s</legend>%s</fieldset>' % (
            r.choice((200, 300)), self.text(1, 1), self.bits(True))

    def page(self):
        r = self.r
        lh = self.pick('1', '1.5', '20px')
        style = '\n'.join([
            'html, body { margin: 0 }',
            'body { font: 10px/%s Ahem }' % lh,
            'p, div, table, label, fieldset { margin: 0 0 8px }',
            '.flex { display: flex }',
            '.item { flex: 1 1 auto; min-width: 0 }',
            '.grid { border-collapse: separate; border-spacing: 2px }',
            '.grid td { padding: 2px; border: 1px solid; vertical-align: %s }' % self.pick('top', 'middle', 'baseline'),
            'fieldset { padding: 4px; border: 1px solid }',
            'legend { padding: 0 }',
        ])
        body = '\n'.join(self.container(360 + 60 * k) for k in range(r.randint(2, 4)))
        return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><style>\n%s\n</style></head>\n'
                '<body>\n%s\n</body></html>\n' % (style, body))


def without_options(lines):
    return [s for s in lines if not re.match(r'^\s*(option|optgroup)\b', s)]


def first_id(line):
    m = BOX.match(line or '')
    return re.split(r'[.]', m.group(2).split('#', 1)[1])[0] if m and '#' in m.group(2) else None


def main():
    ap = oracle_arguments(__doc__.split('\n')[0], '/tmp/controls-oracle')
    ap.add_argument('--built-in', type=float, default=0.0, dest='built_in')
    ap.set_defaults(tolerance=2.0)
    args = ap.parse_args()
    exe, font, window = oracle_browser(args)

    def one(seed):
        page = Page(seed, args.built_in)
        text = page.page()
        path = os.path.join(args.keep, 'page-%d.html' % seed)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        ours = without_options(browser_layout.box_lines(subprocess.run(
            [args.dump, path], capture_output=True, text=True, check=True).stdout.split('\n')))
        # A list box's options are boxes to the browser; here the list is
        # one native control.
        theirs = without_options(browser_layout.browser_dump(exe, path, 800, font, window))
        diff = differences(ours, theirs, args.tolerance)
        if diff:
            for name, lines in (('ours', ours), ('browser', theirs)):
                with open(path[:-5] + '.%s.txt' % name, 'w', encoding='utf-8') as f:
                    f.write('\n'.join(lines) + '\n')
        else:
            os.remove(path)
        return seed, len(ours), diff, bool(diff) and first_id(diff[0][0]) in page.free

    seeds = range(args.seed, args.seed + args.count)
    failed = built_in = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, boxes, diff, free in pool.map(one, seeds):
            if not diff:
                print('seed %d: agrees (%d boxes)' % (seed, boxes))
                continue
            failed += 1
            built_in += free
            print('seed %d: %d of %d boxes differ%s' % (seed, len(diff), boxes, ' (built-in size)' if free else ''))
            for a, b in diff[:4]:
                print('    ours:    %s\n    browser: %s' % (a.strip(), b.strip()))
    print('%d of %d pages differ (%d first on a control of built-in size); kept in %s' % (
        failed, len(seeds), built_in, args.keep))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
