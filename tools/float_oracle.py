#!/usr/bin/env python3
"""Seeded random pages of floats and the boxes that flow around them, laid
out by this engine and by headless Chromium, compared box by box.

    tools/float_oracle.py [--seed S] [--count N] [--keep DIR] [--dump BUILD/tools/layout_dump]

Each page is drawn from a seed: a few containers of a set width, each
holding left and right floats of whole-pixel sizes (some clearing the
floats before them), blocks that start a formatting context of their own
(overflow hidden, of a set width, of auto width, with a min-width, with
margins), plain blocks of Ahem text that wrap around the floats, and
clearing blocks, lines made taller than their text by an inline box,
and containers running right to left (by dir or by direction) with
inline blocks, inlines of either direction, floats and blocks of auto
side margins in them; and shrink-to-fit boxes (floats and inline blocks)
holding text and floats of both sides with margins, as chat bubbles hold
their time stamps; absolute boxes of auto insets where the flow would
have put them (after text, in right-to-left containers too), with auto
margins, images centred between insets by auto margins, floats held to a
max-width inside floats and absolute boxes, max-heights in percent of
parents of set and of auto height, and empty blocks nested in empty
blocks whose margins join. The floats often start below the
top of what follows them (some in a block of no height after a spacer),
where a box or line beside them has to look down its whole height. Text is
Ahem at 10px with a line height of 10px, so both engines measure alike
(a unitless line height below 1.2 this engine takes as 1.2 in inlines).
Not drawn, as the engine reads them its own way on purpose: an inline box
made absolute stands at its line's start, not after the text before it (it
is a block once taken out of the flow); a max-width in percent of a box
that shrinks to fit limits nothing; a block of a set height keeps its last
child's bottom margin from joining its own; the inset shorthand is not a
property the engine knows.

A page agrees when every box line matches within --tolerance pixels (1 by
default). Differing pages are written to --keep (default /tmp/float-oracle)
with both dumps, to be shrunk by hand into a fixture. Run by hand, never in
CI: it needs Chromium and a built tools/layout_dump.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idiom_oracle import IMAGES, oracle_arguments, run_oracle  # noqa: E402

WORDS = ['Xx', 'xxx', 'Xxxx', 'xx', 'xxxxx', 'X', 'xxxxxxx']


class Page:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def text(self, lo, hi):
        return ' '.join(self.r.choice(WORDS) for _ in range(self.r.randint(lo, hi)))

    def float_box(self):
        r = self.r
        side = r.choice(['left', 'right'])
        style = 'float: %s; width: %dpx; height: %dpx' % (side, r.choice([30, 50, 100, 150, 250]),
                                                          r.choice([10, 20, 25, 40, 60, 75]))
        if r.random() < 0.4:
            style += '; clear: %s' % r.choice([side, 'both'])
        return '<div class="f" style="%s"></div>' % style

    def context_box(self):
        r = self.r
        style = ['overflow: hidden']
        kind = r.choice(['width', 'auto', 'min', 'text'])
        if kind == 'width':
            style.append('width: %dpx' % r.choice([50, 100, 200, 300, 350]))
        elif kind == 'min':
            style.append('min-width: %dpx' % r.choice([100, 200, 300]))
        if kind != 'text':
            style.append('height: %dpx' % r.choice([0, 10, 20, 40, 50, 80]))
        if r.random() < 0.3:
            style.append('margin-top: %dpx' % r.choice([5, 10, 20]))
        if r.random() < 0.2:
            style.append('margin-left: %dpx' % r.choice([5, 10]))
        body = self.text(1, 12) if kind == 'text' else ''
        return '<div class="b" style="%s">%s</div>' % ('; '.join(style), body)

    def inline_box_line(self):
        # A line that an inline box makes taller than its text: a float
        # starting below the line's top, within that height, narrows it.
        r = self.r
        box = '<span class="k" style="width: %dpx; height: %dpx"></span>' % (
            r.choice([40, 100, 200, 300, 380]), r.choice([20, 40, 60]))
        before = self.text(0, 3) if r.random() < 0.5 else ''
        return '<p>%s%s</p>' % (before + ' ' if before else '', box)

    def lowered_float(self):
        # A float placed below the top of what follows it: its block has no
        # height, so the next line starts above the float.
        return '<div style="height: 0"><div style="height: %dpx"></div>%s</div>' % (
            self.r.choice([5, 15, 30]), self.float_box())

    def rtl_line(self):
        # A line mixing text with inline blocks and inlines of a set
        # direction: in a right-to-left container the boxes follow the
        # text's order as the line runs, beside or after left-to-right words.
        r = self.r
        bits = []
        for _ in range(r.randint(2, 5)):
            kind = r.randint(0, 3)
            if kind == 0:
                bits.append(self.text(1, 4))
            elif kind == 1:
                bits.append('<span class="k" style="width: %dpx; height: %dpx"></span>' % (
                    r.choice([10, 30, 50]), r.choice([10, 20])))
            elif kind == 2:
                bits.append('<span dir="%s">%s</span>' % (r.choice(['ltr', 'rtl']), self.text(1, 3)))
            else:
                bits.append('<span class="t">%s</span>' % self.text(1, 2))
        align = r.choice(['', '', ' style="text-align: %s"' % r.choice(['left', 'right', 'center'])])
        return '<p%s>%s</p>' % (align, ' '.join(bits))

    def auto_margin_box(self):
        r = self.r
        margin = r.choice(['margin: 0 auto', 'margin-left: auto', 'margin-right: auto',
                           'margin: 0 auto 0 20px', 'margin-left: 10%'])
        return '<div class="b" style="width: %dpx; height: 10px; %s"></div>' % (
            r.choice([100, 200, 300]), margin)

    def bubble(self):
        # A shrink-to-fit box (a float or an inline block) holding text and
        # floats of both sides with margins: its width is what its widest
        # line holds, floats counted whole.
        r = self.r
        inner = []
        for _ in range(r.randint(1, 3)):
            side = r.choice(['left', 'right'])
            margin = r.choice(['', '; margin-left: 10px', '; margin-right: 5px', '; margin: 0 4px'])
            pad = r.choice(['', '; padding: 0 3px', '; border: 2px solid'])
            if r.random() < 0.5:
                inner.append('<span style="float: %s%s%s">%s</span>' % (side, margin, pad, self.text(1, 1)))
            else:
                inner.append('<div class="f" style="float: %s; width: %dpx; height: 10px%s%s"></div>' % (
                    side, r.choice([10, 20, 40]), margin, pad))
            if r.random() < 0.6:
                inner.append(self.text(1, 3))
        outer = r.choice(['float: left', 'float: right', 'display: inline-block',
                          'float: left; clear: left', 'position: absolute'])
        style = outer + r.choice(['', '; padding: 4px', '; max-width: 150px'])
        box = '<div class="s" style="%s">%s</div>' % (style, ' '.join(inner))
        if outer == 'position: absolute':
            return '<div style="position: relative; height: 20px">%s</div>' % box
        return box

    def absolute_static(self):
        # Absolute boxes with auto insets stand where they would have stood
        # in the flow (after text, in either direction); auto margins then
        # centre or push them only when both insets on that side are set.
        r = self.r
        margin = r.choice(['', 'margin: 0 auto', 'margin-left: auto', 'margin: 5px'])
        insets = r.choice(['', '', 'left: 0; right: 0', 'top: 5px', 'right: 0'])
        box = '<div class="s" style="position: absolute; width: %dpx; height: 10px; %s; %s"></div>' % (
            r.choice([20, 50, 100]), margin, insets)
        return '<div style="position: relative; height: %dpx">%s %s %s</div>' % (
            r.choice([20, 30]), self.text(0, 4), box, self.text(0, 3))

    def centred_image(self):
        # An image held between insets on all four sides, centred by auto
        # margins in a box of a set size.
        r = self.r
        insets = r.choice(['top: 0; right: 0; bottom: 0; left: 0', 'top: 0; left: 0; bottom: 0; right: 0', 'left: 0; right: 0',
                           'top: 0; bottom: 0'])
        return ('<div style="position: relative; width: %dpx; height: %dpx; background: silver">'
                '<img src="%s" style="position: absolute; %s; margin: auto"></div>' % (
                    r.choice([100, 200, 300]), r.choice([30, 60]), r.choice(IMAGES), insets))

    def limited_float(self):
        # A float held to a max-width inside another float or inside an
        # absolute box: its width is its text's, up to the limit.
        r = self.r
        inner = '<div class="s" style="float: %s; max-width: %s">%s</div>' % (
            r.choice(['left', 'right']), r.choice(['50px', '75px', '120px']), self.text(1, 12))
        outer = r.choice(['float: left', 'float: right', 'position: absolute',
                          'position: absolute; right: 0', 'float: left; max-width: 200px'])
        box = '<div style="%s; border: 1px solid">%s %s</div>' % (outer, inner, self.text(0, 4))
        if 'absolute' in outer:
            return '<div style="position: relative; height: 40px">%s</div>' % box
        return box

    def limited_height(self):
        # A max-height in percent: of a parent of a set height it holds, of
        # one of auto height it is none.
        r = self.r
        child = '<div class="b" style="max-height: %s; height: %dpx">%s</div>' % (
            r.choice(['50%', '100%', '25%']), r.choice([20, 80, 150]), self.text(0, 6))
        parent = r.choice(['height: 60px', 'height: 100px', '', 'min-height: 40px'])
        return '<div style="%s; border: 1px solid">%s</div>' % (parent, child)

    def empty_nest(self):
        # Empty blocks nested in empty blocks: all their margins join into
        # one, unless a border, padding or a height keeps them apart.
        r = self.r
        s = ''
        depth = r.randint(1, 3)
        for _ in range(depth):
            s += '<div style="margin: %dpx 0 %dpx%s">' % (
                r.choice([0, 5, 10, 20, -5]), r.choice([0, 5, 15, -10]),
                r.choice(['', '', '', '; padding-top: 1px', '; min-height: 2px']))
        return s + '</div>' * depth

    def block(self):
        r = self.r
        if r.random() < 0.25:
            return self.pick_new()
        pick = r.random()
        if pick < 0.3:
            return self.float_box()
        if pick < 0.6:
            return self.context_box()
        if pick < 0.75:
            return '<p>%s</p>' % self.text(1, 20)
        if pick < 0.85:
            return self.inline_box_line()
        if pick < 0.93:
            return self.lowered_float()
        return '<div style="clear: %s; height: 10px"></div>' % r.choice(['left', 'right', 'both'])

    def pick_new(self):
        return self.r.choice([self.rtl_line, self.auto_margin_box, self.bubble, self.absolute_static,
                              self.centred_image, self.limited_float, self.limited_height, self.empty_nest])()

    def page(self):
        r = self.r
        parts = []
        for _ in range(r.randint(1, 3)):
            items = [self.float_box()] + [self.block() for _ in range(r.randint(2, 6))]
            # Some containers run right to left: boxes beside a left float
            # then stand against the right edge.
            rtl = r.choice(['', '', ' style="direction: rtl"', ' dir="rtl"'])
            parts.append('<div class="c"%s>\n  %s\n</div>' % (rtl, '\n  '.join(items)))
        return ('<!DOCTYPE html>\n<html><head><style>\n'
                'html, body { height: 100%% }\n'
                'body { margin: 0; font: 10px/10px Ahem }\n'
                'p { margin: 0 }\n'
                '.c { width: 400px; overflow: hidden; margin-bottom: 10px }\n'
                '.f { background: silver }\n'
                '.b { background: aqua }\n'
                '.k { display: inline-block; background: olive }\n'
                '.t { display: inline-block; padding: 0 2px }\n'
                '.s { background: yellow }\n'
                '</style></head>\n<body>\n%s\n</body></html>\n' % '\n'.join(parts))


def main():
    args = oracle_arguments(__doc__.split('\n')[0], '/tmp/float-oracle').parse_args()
    run_oracle(args, lambda seed: (Page(seed).page(), {}, []))


if __name__ == '__main__':
    main()
