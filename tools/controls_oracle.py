#!/usr/bin/env python3
"""Seeded random pages of form controls in lines, flex items and table
cells, laid out by this engine and by headless Chromium, compared box by
box.

    tools/controls_oracle.py [--seed S] [--count N] [--keep DIR] [--dump BUILD/tools/layout_dump]

Each page is drawn from a seed: a few containers (a paragraph of text, a
flex row of a label and a field item, a table of two or three cells), each
holding text fields, push buttons of input and of button, drop-downs,
text areas, check boxes and radios beside Ahem words. Every control sets
its width, height, padding, border, margin, font and box sizing, so the
built-in looks of the two engines, which differ on purpose, do not enter;
widths are pixels or percentages of the item or cell, and the controls
stand on the baseline, or are aligned to the middle, top or bottom. Text
is Ahem, so both engines measure alike.

A page agrees when every box line matches within --tolerance pixels (1 by
default). Differing pages are written to --keep (default
/tmp/controls-oracle) with both dumps, to be shrunk by hand into a layout
fixture. Run by hand, never in CI: it needs Chromium and a built
tools/layout_dump.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idiom_oracle import oracle_arguments, run_oracle  # noqa: E402

WORDS = ['Xx', 'xxx', 'Xxxx', 'xx', 'xxxxx', 'X', 'xxxxxxx']


class Page:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.next_id = 0

    def pick(self, *options):
        return self.r.choice(options)

    def text(self, lo, hi):
        return ' '.join(self.r.choice(WORDS) for _ in range(self.r.randint(lo, hi)))

    def ident(self):
        self.next_id += 1
        return 'c%d' % self.next_id

    def control(self, percent_ok):
        r = self.r
        kind = r.randint(0, 6)
        width = self.pick('%dpx' % r.choice((40, 60, 90, 120)), '%dpx' % r.choice((30, 50)),
                          *(('100%', '50%') if percent_ok else ()))
        style = ['width:%s' % width, 'margin:%dpx' % r.choice((0, 0, 2)),
                 'box-sizing:%s' % self.pick('border-box', 'content-box')]
        if r.random() < 0.3:
            style.append('vertical-align:%s' % self.pick('middle', 'top', 'bottom'))
        style = ';'.join(style)
        i = self.ident()
        if kind == 0:
            return '<input id="%s" class="field" style="%s" value="%s">' % (i, style, self.text(1, 1))
        if kind == 1:
            return '<input id="%s" type="button" class="push" style="%s" value="%s">' % (i, style, self.text(1, 1))
        if kind == 2:
            return '<button id="%s" class="push" style="%s">%s</button>' % (i, style, self.text(1, 2))
        if kind == 3:
            return '<select id="%s" class="field" style="%s"><option>%s</option><option>%s</option></select>' % (
                i, style, self.text(1, 1), self.text(1, 1))
        if kind == 4:
            return '<textarea id="%s" class="area" style="%s"></textarea>' % (i, style)
        if kind == 5:
            return '<input id="%s" type="checkbox" class="tick">' % i
        return '<input id="%s" type="radio" class="tick">' % i

    def bits(self, percent_ok):
        parts = []
        for _ in range(self.r.randint(1, 3)):
            if self.r.random() < 0.5:
                parts.append(self.text(1, 3))
            parts.append(self.control(percent_ok))
        return ' '.join(parts)

    def container(self):
        r = self.r
        kind = r.randint(0, 2)
        if kind == 0:
            return '<p class="line" style="width:%dpx">%s</p>' % (r.choice((200, 300, 500)), self.bits(False))
        if kind == 1:
            return ('<div class="row" style="width:%dpx;align-items:%s"><div class="label">%s</div>'
                    '<div class="item">%s</div></div>' % (
                        r.choice((240, 300, 420)), self.pick('flex-start', 'center', 'stretch', 'flex-end'),
                        self.text(1, 1), self.bits(True)))
        cells = ''.join('<td style="%s">%s</td>' % (self.pick('', 'width:%dpx' % r.choice((80, 150))),
                                                     self.bits(True) if c == 0 or r.random() < 0.5 else self.text(1, 2))
                        for c in range(r.randint(2, 3)))
        return '<table class="grid" style="width:%s"><tr>%s</tr></table>' % (self.pick('400px', 'auto'), cells)

    def page(self):
        r = self.r
        lh = self.pick('1', '1.5', '20px')
        h = r.choice((20, 24))
        style = '\n'.join([
            'html, body { margin: 0 }',
            'body { font: 10px/%s Ahem }' % lh,
            'p, div, table { margin: 0 0 8px }',
            '.row { display: flex; gap: %dpx }' % r.choice((0, 8)),
            '.label { flex: 0 0 80px }',
            '.item { flex: 1 1 auto; min-width: 0 }',
            '.grid { border-collapse: separate; border-spacing: 2px }',
            '.grid td { padding: 2px; border: 1px solid; vertical-align: %s }' % self.pick('top', 'middle', 'baseline'),
            '.field { height: %dpx; padding: 2px; border: 1px solid; font: 10px/1 Ahem }' % h,
            '.push { height: %dpx; padding: 0 4px; border: 1px solid; font: 10px/1 Ahem; text-align: left }' % h,
            '.area { height: 40px; padding: 2px; border: 1px solid; font: 10px/1 Ahem; display: %s }'
            % self.pick('inline-block', 'block'),
            '.tick { width: 13px; height: 13px; margin: 0 4px; padding: 0 }',
        ])
        body = '\n'.join(self.container() for _ in range(r.randint(2, 4)))
        return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><style>\n%s\n</style></head>\n'
                '<body>\n%s\n</body></html>\n' % (style, body))


def main():
    args = oracle_arguments(__doc__.split('\n')[0], '/tmp/controls-oracle').parse_args()
    run_oracle(args, lambda seed: (Page(seed).page(), {}))


if __name__ == '__main__':
    main()
