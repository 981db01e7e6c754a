#!/usr/bin/env python3
"""Seeded random pages in the idioms real sites use, laid out by this engine
and by headless Chromium, compared box by box.

    tools/idiom_oracle.py [--seed S] [--count N] [--keep DIR] [--dump BUILD/tools/layout_dump]

Each page is drawn from a seed: a reset (margins zeroed, border-box sizing on
every element and pseudo-element), a root font size in pixels and rem units,
custom properties read through var() and calc(), then a random mix of what
sites build from those: a centred container, a header with a flex nav,
cards in a wrapping flex row, floats beside text, lists, inline-block
buttons, pseudo-element decorations, relative badges; and (unless --plain)
tables whose columns set widths, nested inline blocks in lines of mixed font
sizes, flex rows whose items overflow, fixed and absolute overlays, controls
of set sizes in flex items, top margins joining at depth, forms and cards
laid out in columns (fields with max and min widths, aligned or stretched,
images of width 100%, pill buttons with rounded borders) and full-height
shells (html and body of height 100%, a container of at least the
viewport's height), backgrounds on the root and the body (whose own
margins then vary), a body that clips its overflow with or without the
root, and generated arrows nudged by relative positioning; and (unless
--no-defaults) style elements scoped by a media attribute, hidden elements
and closed dialogs, figures, block buttons and sizing values neither engine
reads; and (unless --no-today) the idioms of today_idioms: hidden elements
of every kind and hidden after load, templates, every viewport unit,
currentColor icons in buttons, percentage-wide images and inline items in
flex rows, and style elements and markup added after load (the edits are
written beside a kept page as page-N.edits). Text is Ahem, so every
glyph is a square of the font size and both engines measure alike. Flex
items are not aligned by baseline: this engine leaves such items at the
line's start on purpose, and neither space-around nor a zero flex-basis
(so neither flex: 1) is drawn, which it also reads its own way, nor a
unitless line-height below 1.2, which inline text here takes as 1.2.

A page agrees when every box line matches within --tolerance pixels (1 by
default). Differing pages are written to --keep (default
/tmp/idiom-oracle) with both dumps, to be shrunk by hand into a layout
fixture. Run by hand, never in CI: it needs Chromium (tools/browser_layout.py
installs it) and a built tools/layout_dump.
"""

import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_layout  # noqa: E402

ROOT = browser_layout.ROOT
WORDS = ['Xx', 'xxx', 'Xxxx', 'xx', 'xxxxx', 'X', 'xxxxxxx', 'xXx']
# 60 x 20 and 20 x 10 pixel images.
IMAGES = ['data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAADwAAAAUCAIAAABeYcl+AAAAN0lEQVR4nO3OQQkAMADEsPNvetOw'
          'VzsoREC2nQ/xg9Ji/KC0GD8oLcYPSovxg9Ji/KC0GD94dgGNdKuNwOw0pAAAAABJRU5ErkJggg==',
          'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABQAAAAKCAIAAAA7N+mxAAAAFElEQVR4nGNgYPhPARrVPKqZAAIA'
          'orbHOYnQv8wAAAAASUVORK5CYII=']


class Page:
    def __init__(self, seed, extra=True, defaults=True, today=True):
        self.r = random.Random(seed)
        self.extra = extra
        self.defaults = defaults
        self.today = today
        self.edits = []
        self.seed = seed
        self.css = []
        self.next_id = 0

    def pick(self, *options):
        return self.r.choice(options)

    def text(self, lo=1, hi=12):
        return ' '.join(self.r.choice(WORDS) for _ in range(self.r.randint(lo, hi)))

    def ident(self, prefix):
        self.next_id += 1
        return '%s%d' % (prefix, self.next_id)

    def length(self):
        return self.pick('4px', '8px', '1rem', '1.5rem', '0.5em', 'var(--g)',
                         'calc(var(--g) / 2)', 'calc(1rem + 2px)', '2px')

    def inline_bits(self):
        parts = []
        for _ in range(self.r.randint(1, 4)):
            kind = self.r.randint(0, 5)
            if kind == 0:
                parts.append(self.text())
            elif kind == 1:
                parts.append('<a class="link" href="#">%s</a>' % self.text(1, 3))
            elif kind == 2:
                parts.append('<strong>%s</strong>' % self.text(1, 3))
            elif kind == 3:
                parts.append('<span class="tag">%s</span>' % self.text(1, 2))
            elif kind == 4:
                parts.append('<a class="btn" href="#">%s</a>' % self.text(1, 2))
            else:
                parts.append('<em>%s</em> %s' % (self.text(1, 2), self.text(1, 4)))
        return ' '.join(parts)

    def table(self):
        # A table whose columns set widths: pixel or percentage widths on
        # the first row's cells, in any place, beside columns of none.
        cols = self.r.randint(2, 4)
        widths = [self.pick('', '', 'width="%dpx"' % self.r.choice((30, 60, 120, 200)),
                            'style="width:%dpx"' % self.r.choice((20, 50, 90)),
                            'width="%d%%"' % self.r.choice((10, 25, 40)))
                  for _ in range(cols)]
        rows = []
        for i in range(self.r.randint(1, 3)):
            cells = ''.join('<td %s>%s</td>' % (widths[c] if i == 0 else '', self.text(1, 8))
                            for c in range(cols))
            rows.append('<tr>%s</tr>' % cells)
        return '<table class="grid" %s>%s</table>' % (
            self.pick('', 'width="100%"', 'width="400"', 'style="width:60%"'), ''.join(rows))

    def mixed_line(self):
        # Nested inline blocks in a line of mixed font sizes.
        inner = self.pick('<span class="ib">%s</span>' % self.text(1, 2),
                          '<span class="ib"><span class="ib">%s</span></span>' % self.text(1, 2),
                          '<span class="ib"><span class="blk">%s</span></span>' % self.text(1, 2),
                          '<span class="ib"><span class="ib big">%s</span> %s</span>' % (
                              self.text(1, 1), self.text(1, 2)))
        return '<p class="mixed">%s <span class="big">%s</span> %s %s</p>' % (
            self.text(1, 3), self.text(1, 2), inner, self.text(1, 4))

    def overflow_row(self):
        # A flex row whose items overflow it, or would without min-width 0.
        item = self.pick('<div class="wide">%s</div>' % self.text(1, 3),
                         '<div class="shrink"><pre class="code">%s</pre></div>' % ('x' * self.r.randint(20, 90)),
                         '<div class="shrink"><div class="long">%s</div></div>' % ('x' * self.r.randint(20, 90)),
                         '<div class="fixed-w">%s</div>' % self.text(1, 3))
        return '<div class="narrow"><div class="row">%s<div class="side-item">%s</div></div></div>' % (
            item, self.text(1, 2))

    def controls_row(self):
        # Controls of set sizes in flex items: percentages of the flexed width.
        ctl = self.pick('<input class="ctl" value="xx">', '<textarea class="ctl area"></textarea>',
                        '<input class="ctl" type="text"> <button class="ctl-btn">Xx</button>')
        return '<div class="row"><div class="field-label">%s</div><div class="field">%s</div></div>' % (
            self.text(1, 1), ctl)

    def margins_at_depth(self):
        # Nested first blocks whose top margins join, positive and negative.
        depth = self.r.randint(2, 4)
        s = ''
        for i in range(depth):
            m = self.r.choice((0, 10, 30, -10, -20, 5))
            s += '<div class="nest" style="margin-top:%dpx%s">' % (
                m, ';padding-top:1px' if self.r.random() < 0.15 else '')
        s += self.text(1, 3) + '</div>' * depth
        return '<div class="spacer"></div>' + s

    def image(self, cls):
        return '<img class="%s" src="%s" alt="">' % (cls, self.r.choice(IMAGES))

    def form_column(self):
        # A form laid out as a flex column: fields stretched across it keep
        # to their max and min widths; some are centred or put at the end.
        fields = []
        for _ in range(self.r.randint(2, 5)):
            limit = self.pick('', 'max-width: 100px', 'max-width: 50%', 'min-width: 110%',
                              'max-width: 20rem', 'min-width: 150px; max-width: 40%')
            align = self.pick('', '', 'align-self: center', 'align-self: flex-end',
                              'align-self: flex-start')
            kind = self.r.randint(0, 3)
            if kind == 0:
                body = '<label class="lbl">%s</label><input class="ctl" value="xx">' % self.text(1, 2)
            elif kind == 1:
                body = self.image('wide-img')
            elif kind == 2:
                body = '<a class="pill" href="#">%s</a>' % self.text(1, 2)
            else:
                body = self.text(1, 6)
            fields.append('<div class="fld" style="%s">%s</div>' % (
                '; '.join(x for x in (limit, align) if x), body))
        return '<form class="form">%s</form>' % ''.join(fields)

    def card_column(self):
        # Cards as a flex column each: a cover image of width 100%, a title,
        # text and a pill button, the card held to a max or min width.
        cards = []
        for _ in range(self.r.randint(1, 3)):
            cards.append('<div class="ccard">%s<h3 class="card-title">%s</h3><p>%s</p>'
                         '<a class="pill" href="#">%s</a></div>' % (
                             self.image('cover'), self.text(1, 3), self.text(1, 8), self.text(1, 1)))
        return '<div class="ccards">%s</div>' % ''.join(cards)

    def component(self, depth):
        kind = self.r.randint(0, 8 if depth < 2 else 5)
        if depth < 2 and self.extra and self.r.random() < 0.4:
            return self.pick(self.table, self.mixed_line, self.overflow_row, self.controls_row,
                             self.margins_at_depth, self.form_column, self.card_column,
                             self.form_column, self.card_column)()
        if kind == 0:
            return '<p class="%s">%s</p>' % (self.pick('lead', 'note', 'plain'), self.inline_bits())
        if kind == 1:
            level = self.r.randint(1, 3)
            return '<h%d class="title">%s</h%d>' % (level, self.text(1, 5), level)
        if kind == 2:
            items = ''.join('<li>%s</li>' % self.inline_bits() for _ in range(self.r.randint(1, 4)))
            return '<ul class="%s">%s</ul>' % (self.pick('list', 'inline-list'), items)
        if kind == 3:
            return ('<div class="media"><div class="thumb"></div><p>%s</p></div>'
                    % self.inline_bits())
        if kind == 4:
            return '<blockquote class="quote"><p>%s</p></blockquote>' % self.inline_bits()
        if kind == 5:
            return '<div class="badge-box">%s<span class="badge">%s</span></div>' % (
                self.text(1, 6), self.text(1, 1))
        if kind == 6:
            cards = ''.join('<div class="card"><h3 class="card-title">%s</h3>%s</div>'
                            % (self.text(1, 3), self.component(depth + 1))
                            for _ in range(self.r.randint(2, 4)))
            return '<div class="cards">%s</div>' % cards
        if kind == 7:
            return ('<div class="split"><div class="side">%s</div><div class="main">%s</div></div>'
                    % (self.component(depth + 1), self.component(depth + 1)))
        return '<section class="section">%s%s</section>' % (self.component(depth + 1),
                                                            self.component(depth + 1))

    def style(self):
        p = self.pick
        g = p('8px', '10px', '12px', '16px')
        lh = p('1.25', '1.5', '1.4', '2')
        rules = [
            '*, *::before, *::after { box-sizing: %s; margin: 0; padding: 0 }'
            % p('border-box', 'border-box', 'content-box'),
            ':root { --g: %s; --accent: #3366cc; --w: %s }' % (g, p('600px', '720px', '90%')),
            'html { font-size: %s }' % p('10px', '16px', '12px'),
            'body { font: 10px/%s Ahem; margin: 0 }' % lh,
            '.container { max-width: var(--w); margin: 0 auto; padding: 0 %s }' % self.length(),
            '.header { display: flex; justify-content: %s; align-items: %s; padding: %s %s;'
            ' border-bottom: %s solid }' % (
                p('space-between', 'flex-start', 'center', 'flex-end'),
                p('center', 'flex-start', 'stretch', 'flex-end'),
                self.length(), self.length(), p('1px', '2px', '0')),
            '.nav { display: flex; list-style: none }',
            '.nav li { margin-left: %s }' % self.length(),
            '.nav a { display: %s; padding: %s %s }' % (
                p('block', 'inline-block', 'inline'), self.length(), self.length()),
            '.logo { font-size: %s; %s }' % (p('1.5rem', '2em', '20px'),
                                             p('', 'width: 120px', 'flex: none')),
            'p { margin-bottom: %s }' % self.length(),
            'h1 { font-size: %s; margin: %s 0 }' % (p('2rem', '3em', '24px'), self.length()),
            'h2 { font-size: %s; margin-bottom: %s }' % (p('1.5rem', '2em'), self.length()),
            'h3 { font-size: %s; margin: %s 0 }' % (p('1.2rem', '1em'), self.length()),
            '.list { padding-left: %s; margin-bottom: %s }' % (p('2em', '20px', '1.5rem'),
                                                               self.length()),
            '.inline-list li { display: %s; margin-right: %s }' % (
                p('inline-block', 'inline'), self.length()),
            '.cards { display: flex; flex-wrap: %s; margin: 0 calc(var(--g) * -1) }'
            % p('wrap', 'wrap', 'nowrap'),
            '.card { flex: %s; margin: 0 var(--g) var(--g); padding: %s; border: %s solid;'
            ' %s }' % (p('1 1 200px', '1 1 auto', '0 0 30%', '0 1 150px'), self.length(),
                       p('1px', '2px'), p('', 'display: flex; flex-direction: column',
                                          'min-width: 0')),
            '.card-title { %s }' % p('', 'margin-bottom: auto', 'font-size: 1.2rem'),
            '.media { overflow: %s; margin-bottom: %s }' % (p('hidden', 'visible'),
                                                           self.length()),
            '.thumb { float: %s; width: %s; height: %s; margin-right: %s }' % (
                p('left', 'right'), p('60px', '4rem', '25%'), p('40px', '3rem'),
                self.length()),
            '.quote { border-left: %s solid; padding-left: %s; margin: %s 0 }' % (
                p('3px', '4px'), self.length(), self.length()),
            '.quote::before { content: "%s"; display: %s; %s }' % (
                p('', 'X'), p('block', 'inline', 'inline-block'),
                p('height: 4px', 'padding: 2px', 'font-size: 2em')),
            '.badge-box { position: relative; padding: %s }' % self.length(),
            # A relatively placed box here moves by left and top only.
            '.badge { position: %s; padding: 0 %s; border: 1px solid }' % (
                p('absolute; top: 0; right: 4px', 'absolute; top: -4px; right: 0',
                  'relative; top: 2px; left: 4px'), self.length()),
            '.btn { display: inline-block; padding: %s %s; border: %s solid; %s }' % (
                self.length(), self.length(), p('1px', '2px'),
                p('', 'vertical-align: middle', 'margin: 2px', 'line-height: 1.5')),
            '.tag { padding: 0 %s; border: 1px solid; %s }' % (
                self.length(), p('', 'margin: 0 2px', 'display: inline-block')),
            '.link { %s }' % p('', 'padding: 2px 0', 'border-bottom: 1px solid',
                               'text-decoration: none'),
            '.link::after { content: "%s" }' % p('', 'X', ' x'),
            '.split { display: %s }' % p('flex', 'block', 'flex'),
            '.side { %s; padding: %s }' % (
                p('flex: 0 0 200px', 'width: 30%; float: left', 'flex: 1 1 auto'), self.length()),
            '.main { %s; padding: %s }' % (p('flex: 1 1 auto', 'overflow: hidden', 'flex: 2 1 auto'),
                                          self.length()),
            '.section { padding: %s 0; border-top: %s solid }' % (self.length(),
                                                                 p('1px', '0')),
            '.lead { font-size: %s; line-height: %s }' % (p('1.2rem', '1.25em', '14px'),
                                                          p('1.4', '1.6', '1.2')),
            '.note { padding: %s; border: 1px solid; margin: %s 0 }' % (self.length(),
                                                                       self.length()),
            '.footer { margin-top: %s; padding: %s; border-top: 1px solid; text-align: %s }' % (
                self.length(), self.length(), p('center', 'left', 'right')),
        ]
        if self.extra:
            rules += [
                '.grid { border-collapse: %s; margin-bottom: %s }' % (p('separate', 'collapse'),
                                                                      self.length()),
                '.grid td { padding: %s; border: 1px solid; vertical-align: top }' % p('0', '2px', '4px'),
                '.mixed { font-size: %s; line-height: %s }' % (p('14px', '10px', '12px'),
                                                               p('20px', '1.5', 'normal')),
                '.big { font-size: %s }' % p('20px', '1.5em', '24px'),
                '.ib { display: inline-block; padding: %s; border: 1px solid }' % p('0', '2px', '4px 6px'),
                '.blk { display: block; padding: 0 %s }' % self.length(),
                '.narrow { width: %s; margin-bottom: %s }' % (p('300px', '60%', '420px'), self.length()),
                '.row { display: flex; gap: %s; align-items: %s }' % (
                    p('0', '8px', '1rem'), p('flex-start', 'center', 'stretch')),
                '.wide { width: 400px; flex: none }',
                '.fixed-w { width: %s }' % p('400px', '200px', '120%'),
                '.shrink { flex: 1 1 auto; min-width: 0 }',
                '.code { overflow: %s; margin: 0 }' % p('auto', 'hidden', 'auto'),
                '.long { overflow-x: auto; white-space: nowrap }',
                '.side-item { flex: none; width: %s }' % p('100px', '60px', 'auto'),
                '.field-label { flex: 0 0 %s }' % p('100px', '30%', '80px'),
                '.field { flex: 1 1 auto; min-width: 0 }',
                '.ctl { width: 100%%; box-sizing: border-box; height: %s; padding: 2px; border: 1px solid;'
                ' font: 10px/1 Ahem; margin: 0 }' % p('20px', '24px'),
                '.area { height: 40px; display: block }',
                '.ctl-btn { width: 40px; height: 20px; padding: 0; border: 1px solid; font: 10px/1 Ahem;'
                ' margin: 0; box-sizing: border-box }',
                '.spacer { height: %s; margin-bottom: %s }' % (p('20px', '50px'), p('0', '10px', '-5px')),
                '.overlay { position: %s; top: 0; right: 0; bottom: 0; left: 0; display: flex;'
                ' align-items: center;'
                ' justify-content: center }' % p('fixed', 'absolute'),
                '.dialog { width: %s; padding: %s; border: 1px solid }' % (p('300px', '50%'),
                                                                         self.length()),
                '.form { display: flex; flex-direction: column; width: %s; gap: %s; padding: %s;'
                ' border: 1px solid; border-radius: %s }' % (
                    p('300px', '60%', 'auto'), p('0', '8px'), self.length(), p('8px', '4%', '1rem')),
                '.fld { %s }' % p('', 'padding: 4px', 'border: 1px solid; padding: 2px 4px'),
                '.lbl { display: %s }' % p('block', 'inline-block', 'inline'),
                '.wide-img { width: 100%%; %s }' % p('display: block', '', 'height: auto; display: block'),
                '.ccards { display: flex; %s; gap: var(--g) }' % p('flex-wrap: wrap', 'flex-direction: column',
                                                                    'align-items: flex-start'),
                '.ccard { display: flex; flex-direction: column; %s; border: 1px solid;'
                ' border-radius: %s; overflow: hidden; padding: %s }' % (
                    p('max-width: 220px', 'width: 200px', 'min-width: 150px; max-width: 40%',
                      'flex: 0 1 250px'),
                    p('8px', '50%', '12px / 8px'), p('0', self.length())),
                '.cover { width: 100%%; %s }' % p('display: block', '', 'max-width: 120px'),
                '.pill { display: inline-block; padding: 2px %s; border: %s solid; border-radius: %s; %s }' % (
                    self.length(), p('1px', '2px'), p('9999px', '50%', '1em'),
                    p('', 'align-self: flex-start', 'align-self: center', 'margin-top: auto')),
            ]
            # Backgrounds on the root and the body, the body with margins
            # of its own: drawn from a generator of their own, so that the
            # rest of each seed's page is what it was before they were.
            own = random.Random(self.seed * 31 + 7)
            if own.random() < 0.4:
                rules.append('html { background: %s } body { background: %s; margin: %s }' % (
                    own.choice(['silver', '#eef', 'none']), own.choice(['white', 'teal', 'none']),
                    own.choice(['8px', '0 auto', '10px 20px', '0'])))
            # The body clipping its own overflow, with the root clipping
            # too or not (only then does the body hold its children's
            # margins), and arrows nudged a pixel by relative positioning.
            if own.random() < 0.3:
                rules.append('%s { overflow: hidden }' % own.choice(['html, body', 'body']))
            if own.random() < 0.4:
                rules.append('.nav a::after, .badge::before { content: "%s"; position: relative; top: %s }' % (
                    own.choice(['x', 'xx']), own.choice(['1px', '-2px', '0.2em'])))
            if self.r.random() < 0.3:
                # A full-height shell: the page at least as tall as the
                # window, its footer pushed to the bottom.
                rules += [
                    'html, body { height: 100% }',
                    '.container { display: flex; flex-direction: column; %s }' % p(
                        'min-height: 100vh', 'min-height: 100%', 'height: 100%'),
                    'main { flex: 1 0 auto }',
                ]
        return '\n'.join(rules)

    def html(self):
        nav = ''.join('<li><a href="#">%s</a></li>' % self.text(1, 2)
                      for _ in range(self.r.randint(1, 4)))
        body = ''.join(self.component(0) for _ in range(self.r.randint(2, 5)))
        if self.extra and self.r.random() < 0.25:
            # A fixed or absolute overlay (the lightbox idiom) over the page.
            body += '<div class="overlay"><div class="dialog">%s</div></div>' % self.inline_bits()
        extra_styles, extra_parts = default_idioms(self.seed) if self.defaults else ('', '')
        body += extra_parts
        if self.today:
            today_styles, today_parts, self.edits = today_idioms(self.seed)
            extra_styles += today_styles
            body += today_parts
        return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><style>\n%s\n</style>%s</head>\n'
                '<body><div class="container">\n'
                '<header class="header"><div class="logo">%s</div><ul class="nav">%s</ul></header>\n'
                '<main>%s</main>\n<footer class="footer">%s</footer>\n'
                '</div></body></html>\n' % (self.style(), extra_styles, self.text(1, 2), nav, body,
                                           self.text(2, 6)))


def default_idioms(seed):
    """What the built-in sheet and the cascade must read as a browser does,
    drawn from a stream of its own so that the rest of a seed's page stays as
    it was: style elements scoped by a media attribute, the hidden attribute
    and closed dialogs, figures holding blocks, buttons made blocks, and
    sizing values that neither engine reads written after ones both read.
    Returns the extra style elements and the extra body markup."""
    r = random.Random(seed * 7919 + 17)

    def text(lo=1, hi=6):
        return ' '.join(r.choice(WORDS) for _ in range(r.randint(lo, hi)))

    styles, parts = [], []
    for i in range(r.randint(1, 3)):
        media = r.choice(['print', 'screen', 'all', '(max-width: 600px)', '(min-width: 600px)',
                          'only screen and (min-width: 500px)', 'print, screen', 'not print', 'speech',
                          'print and (min-width: 1px)'])
        styles.append('<style media="%s">.media%d { width: %s; padding: %s } %s</style>' % (
            media, i, r.choice(['120px', '50%', '300px']), r.choice(['0', '4px', '10px']),
            r.choice(['', '.plain-%d { display: none }' % i, '@media (min-width: 1px) { .media%d { margin: 6px } }' % i])))
        parts.append('<div class="media%d plain-%d">%s</div>' % (i, i, text()))
    button = ('font: 10px/10px Ahem; padding: 2px 4px; border: 1px solid #000; background: none; '
              'box-sizing: border-box')
    for _ in range(r.randint(2, 5)):
        kind = r.randint(0, 5)
        if kind == 0:
            tag = r.choice(['div', 'p', 'nav', 'span'])
            parts.append('<%s hidden>%s</%s>' % (tag, text(), tag))
        elif kind == 1:
            parts.append(r.choice(['<dialog>%s</dialog>', '<div>%s<dialog>x</dialog></div>',
                                   '<nav hidden><ul><li>%s</li></ul></nav>']) % text())
        elif kind == 2:
            parts.append('<figure%s><div style="margin: %s 0">%s</div><figcaption>%s</figcaption></figure>' % (
                r.choice(['', ' style="margin: 0"', ' style="margin: 10px 0"']), r.choice(['0', '5px', '1em']),
                text(), text(1, 3)))
        elif kind == 3:
            parts.append('<button style="display: block; %s; %s">%s</button>' % (
                button, r.choice(['margin: 0 auto', 'margin: 0', 'margin: 4px 0 4px auto', 'width: 100px; margin: 0 auto']),
                text(1, 2)))
        elif kind == 4:
            prop = r.choice(['width', 'min-width', 'max-width', 'height'])
            parts.append('<div style="background: #ccc; %s: %s; %s: %s">%s</div>' % (
                prop, r.choice(['150px', '40%', '60px', 'auto']), prop,
                r.choice(['fill-space', 'bogus', 'content-box']), text()))
        else:
            parts.append('<div style="display: inline-block; width: 200px"><button style="display: block; %s; '
                         'margin: 0 auto">%s</button></div>' % (button, text(1, 1)))
    return '\n'.join(styles), '\n'.join(parts)


VIEWPORT_UNITS = ['vw', 'svh', 'lvh', 'dvh', 'svw', 'lvw', 'dvw', 'vi', 'vb', 'svi', 'lvb', 'vmin', 'vmax',
                  'svmin', 'lvmin', 'dvmin', 'svmax', 'lvmax', 'dvmax']


def today_idioms(seed):
    """Markup and values today's pages rely on, drawn from a stream of their
    own: the hidden attribute on every kind of element and set after load,
    templates, every viewport unit beside vh, SVG icons in currentColor in
    coloured buttons, percentage-wide images in flex items, inline flex items
    holding blocks, and style elements and markup an application adds to the
    head and the body after load (AddHTML, SetInnerHTML, InsertHTML, list
    items left open). Returns the extra style elements, the extra body
    markup and the edits made after load (tools/layout_dump --edits rows)."""
    r = random.Random(seed * 104729 + 7)

    def text(lo=1, hi=5):
        return ' '.join(r.choice(WORDS) for _ in range(r.randint(lo, hi)))

    styles, parts, edits = [], [], []
    ids = [0]

    def ident(prefix):
        ids[0] += 1
        return 'td-%s%d' % (prefix, ids[0])

    button = 'font: 10px/10px Ahem; padding: 2px 4px; border: 0; color: #fff; background: #06c'
    for _ in range(r.randint(3, 7)):
        kind = r.randint(0, 8)
        if kind == 0:
            tag = r.choice(['div', 'p', 'span', 'section', 'button', 'a', 'h2', 'ul', 'li', 'img', 'form', 'table',
                            'nav', 'label', 'input', 'svg'])
            inner = {'img': '', 'input': '', 'svg': '<rect width="10" height="10" />',
                     'ul': '<li>%s</li>' % text(), 'table': '<tr><td>%s</td></tr>' % text()}.get(tag, text())
            attrs = ' src="%s"' % IMAGES[1] if tag == 'img' else ''
            if tag in ('img', 'input'):
                parts.append('<div><%s hidden%s>%s</div>' % (tag, attrs, text(1, 2)))
            elif tag == 'li':
                parts.append('<ul><li>%s</li><li hidden>%s</li></ul>' % (text(), text()))
            else:
                parts.append('<div><%s hidden%s>%s</%s>%s</div>' % (tag, attrs, inner, tag, text(1, 2)))
        elif kind == 1:
            i = ident('h')
            tag = r.choice(['div', 'p', 'section', 'span'])
            parts.append('<%s id="%s" style="background: #ccc">%s</%s>' % (tag, i, text(), tag))
            edits.append(('hide', i, ''))
        elif kind == 2:
            parts.append(r.choice([
                '<template><div class="row">%s</div></template>',
                '<div>%s<template><p>x</p><style>div { width: 10px }</style></template></div>',
                '<ul><template><li>x</li></template><li>%s</li></ul>']) % text())
        elif kind == 3:
            unit = r.choice(VIEWPORT_UNITS)
            prop = r.choice(['width', 'height', 'min-height', 'margin-top', 'padding-left', 'top'])
            value = '%d%s' % (r.choice([1, 2, 5, 10, 20]), unit)
            extra = 'position: relative; ' if prop == 'top' else ''
            parts.append('<div style="background: #ccc; %s%s: %s">%s</div><p>%s</p>' % (
                extra, prop, value, text(), text(1, 2)))
        elif kind == 4:
            icon = r.choice(['<rect width="10" height="10" fill="currentColor" />',
                             '<path d="M0 0H10V10Z" style="fill: currentColor" />',
                             '<circle cx="5" cy="5" r="4" fill="none" stroke="currentColor" />'])
            parts.append('<button style="%s"><svg viewBox="0 0 10 10" width="10" height="10">%s</svg>%s</button>' % (
                button, icon, text(1, 2)))
        elif kind == 5:
            parts.append('<div style="display: flex; width: 400px"><div style="flex: 0 0 %s">'
                         '<img style="display: block; width: 100%%; height: %dpx" src="%s"></div>'
                         '<div style="flex: 1; height: 150px; background: #ccc"></div></div>' % (
                             r.choice(['50%', '40%', '200px']), r.choice([20, 50, 100]), IMAGES[0]))
        elif kind == 6:
            parts.append('<div style="display: flex; width: %dpx"><div style="width: 40px; height: 10px"></div>'
                         '<span style="min-width: 0"><span style="display: block; white-space: nowrap; '
                         'overflow: hidden">%s</span></span></div>' % (r.choice([120, 200, 300]), text(4, 8)))
        elif kind == 7:
            i = ident('s')
            parts.append('<div id="%s" style="background: #ccc">%s</div>' % (i, text()))
            rule = '#%s { width: %dpx; padding: %dpx }' % (i, r.choice([100, 200, 300]), r.choice([0, 4]))
            edits.append(('add', r.choice(['head', 'body']), '<style>%s</style>' % rule))
        else:
            i = ident('m')
            tag = r.choice(['div', 'ul', 'dl', 'section'])
            parts.append('<%s id="%s">%s</%s>' % (tag, i, '<li>a</li>' if tag == 'ul' else text(1, 2), tag))
            markup = {'ul': '<li>%s<li>%s' % (text(), text()), 'dl': '<dt>%s<dd>%s' % (text(1, 2), text())}.get(
                tag, '<p>%s</p><div>%s</div>' % (text(), text()))
            edits.append((r.choice(['add', 'inner', 'insert']), i, markup))
            if r.random() < 0.3:
                edits.append(('add', 'body', '<p>%s</p>' % text()))
    return '\n'.join(styles), '\n'.join(parts), edits


BOX = re.compile(r'^(\s*)(\S+) (-?[\d.]+),(-?[\d.]+) (-?[\d.]+)\u00D7(-?[\d.]+)$')


def differences(ours, theirs, tolerance):
    """Box lines that differ by more than the tolerance, html and body aside
    (the built-in sheet sizes them on purpose unlike a browser)."""
    out = []
    for i in range(max(len(ours), len(theirs))):
        a = ours[i] if i < len(ours) else '(none)'
        b = theirs[i] if i < len(theirs) else '(none)'
        ma, mb = BOX.match(a), BOX.match(b)
        if ma and mb and ma.group(1, 2) == mb.group(1, 2):
            if re.split(r'[.#]', ma.group(2))[0] in ('html', 'body'):
                continue
            if all(abs(float(x) - float(y)) <= tolerance
                   for x, y in zip(ma.group(3, 4, 5, 6), mb.group(3, 4, 5, 6))):
                continue
        elif a == b:
            continue
        out.append((a, b))
        if not (ma and mb and ma.group(1, 2) == mb.group(1, 2)):
            break  # the trees part here; what follows is noise
    return out


def oracle_arguments(description, keep):
    """The command line every seeded box oracle takes."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--count', type=int, default=20)
    ap.add_argument('--tolerance', type=float, default=1.0)
    ap.add_argument('--keep', default=keep)
    ap.add_argument('--dump', default=os.path.join(ROOT, 'build', 'test', 'tools', 'layout_dump'))
    ap.add_argument('--jobs', type=int, default=3)
    return ap


def oracle_browser(args):
    """Checks that the dump tool is there, makes the folder pages are kept
    in and readies the browser: its executable, the Ahem font and the
    window size that gives an 800 px wide viewport."""
    if not os.access(args.dump, os.X_OK):
        sys.exit('no layout_dump at %s (build the tools, or give --dump)' % args.dump)
    os.makedirs(args.keep, exist_ok=True)
    exe = browser_layout.ensure_chromium()
    font = browser_layout.ahem_base64()
    return exe, font, browser_layout.window_for(exe, 800, font)


def run_oracle(args, make_page):
    """Lays out the page make_page(seed) gives for each seed, here and in the
    browser, and compares the boxes. make_page returns the page's markup, a
    dict of the files it links (name to text), written beside it, and the
    edits made after load (rows of tools/layout_dump --edits, kept beside
    the page as page-N.edits). Pages that agree are deleted; the others are
    kept with both dumps. Exits 1 when any page differs."""
    exe, font, window = oracle_browser(args)

    def one(seed):
        text, files, edits = make_page(seed)
        path = os.path.join(args.keep, 'page-%d.html' % seed)
        if edits:
            files = dict(files)
            files['page-%d.edits' % seed] = ''.join('\t'.join(e) + '\n' for e in edits)
        for name, body in files.items():
            with open(os.path.join(args.keep, name), 'w', encoding='utf-8') as f:
                f.write(body)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        command = [args.dump, path]
        if edits:
            command += ['--edits', os.path.join(args.keep, 'page-%d.edits' % seed)]
        ours = browser_layout.box_lines(subprocess.run(
            command, capture_output=True, text=True, check=True).stdout.split('\n'))
        theirs = browser_layout.browser_dump(exe, path, 800, font, window, edits)
        diff = differences(ours, theirs, args.tolerance)
        if diff:
            with open(path[:-5] + '.ours.txt', 'w', encoding='utf-8') as f:
                f.write('\n'.join(ours) + '\n')
            with open(path[:-5] + '.browser.txt', 'w', encoding='utf-8') as f:
                f.write('\n'.join(theirs) + '\n')
        else:
            os.remove(path)
            for name in files:
                os.remove(os.path.join(args.keep, name))
        return seed, len(ours), diff

    seeds = range(args.seed, args.seed + args.count)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for seed, boxes, diff in pool.map(one, seeds):
            if not diff:
                print('seed %d: agrees (%d boxes)' % (seed, boxes))
                continue
            failed += 1
            print('seed %d: %d of %d boxes differ' % (seed, len(diff), boxes))
            for a, b in diff[:4]:
                print('    ours:    %s\n    browser: %s' % (a.strip(), b.strip()))
    print('%d of %d pages differ; kept in %s' % (failed, len(seeds), args.keep))
    sys.exit(1 if failed else 0)


def main():
    ap = oracle_arguments(__doc__.split('\n')[0], '/tmp/idiom-oracle')
    ap.add_argument('--plain', action='store_true', help='only the first set of idioms')
    ap.add_argument('--no-defaults', action='store_true',
                    help='leave out the media-scoped styles, hidden elements, figures and block buttons')
    ap.add_argument('--no-today', action='store_true',
                    help='leave out the idioms of today_idioms and the edits after load')
    args = ap.parse_args()

    def page(seed):
        p = Page(seed, not args.plain, not args.no_defaults, not args.no_today)
        text = p.html()
        return text, {}, p.edits

    run_oracle(args, page)


if __name__ == '__main__':
    main()
