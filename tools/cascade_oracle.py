#!/usr/bin/env python3
"""Seeded random style sheets in the idioms of today's sites, laid out by
this engine and by headless Chromium, compared box by box.

    tools/cascade_oracle.py [--seed S] [--count N] [--keep DIR] [--dump BUILD/tools/layout_dump]

Each page is drawn from a seed: a theme chosen by a class or a data
attribute on html and body, custom properties declared on :root and again
on nested boxes (with fallbacks, initial, inherit, values built from other
properties, and values of the wrong type), shorthands holding var() and
calc() (margin, padding, border, flex, font, background with "/ size"),
style sheets imported before the rules and in two levels (and an import
after a rule, which a browser ignores), and ::before / ::after content set
by a class, full-height shells (html and body of height 100%, boxes of
at least the viewport's height, percentage heights set through custom
properties down several levels, a card centred by auto margins in a flex
shell) and corners rounded by percentages and custom properties; and
(unless --no-defaults) the idioms of idiom_oracle.default_idioms: style
elements scoped by a media attribute, hidden elements and closed dialogs,
figures, block buttons and sizing values neither engine reads; and (unless
--no-today) those of idiom_oracle.today_idioms, with the edits an
application makes after load. Text is Ahem, so both engines measure glyphs
alike. Zero flex
bases, baseline-aligned flex items, flex items with a width of their own,
unitless line heights below 1.2 and inline blocks of text set lower than
the text they hold are not drawn: the engine reads those its own way on
purpose.

A page agrees when every box line matches within --tolerance pixels (1 by
default). Differing pages are written to --keep (default
/tmp/cascade-oracle) with their sheets and both dumps, to be shrunk by hand
into a fixture. Run by hand, never in CI: it needs Chromium and a built
tools/layout_dump.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idiom_oracle import default_idioms, oracle_arguments, run_oracle, today_idioms  # noqa: E402
WORDS = ['Xx', 'xxx', 'Xxxx', 'xx', 'xxxxx', 'X', 'xxxxxxx']
THEMES = ['dark', 'warm', 'js', 'compact']


class Sheet:
    def __init__(self, seed, defaults=True, today=True):
        self.r = random.Random(seed)
        self.defaults = defaults
        self.today = today
        self.edits = []
        self.seed = seed
        self.files = {}  # imported sheet name -> text

    def pick(self, *options):
        return self.r.choice(options)

    def text(self, lo=1, hi=8):
        return ' '.join(self.r.choice(WORDS) for _ in range(self.r.randint(lo, hi)))

    def length(self):
        return self.pick('4px', '10px', '1rem', '0.5em', 'var(--gap)', 'var(--gap, 3px)',
                         'calc(var(--gap) * 2)', 'calc(1rem + 2px)', 'var(--none, 6px)',
                         'var(--pad)', 'calc(var(--pad) / 2 + 1px)', '0')

    def width(self):
        return self.pick('auto', '50%', '200px', 'var(--w)', 'var(--w, 120px)',
                         'calc(100% - var(--gap) * 2)', 'calc(50% + 10px)', 'var(--bad, 30px)',
                         'var(--inh)', 'var(--init, 25px)', 'var(--twice)')

    def colour(self):
        return self.pick('red', 'var(--fg)', 'var(--bg, #fff)', '#333', 'currentColor')

    def root_vars(self):
        return ('--gap: %s; --pad: %s; --w: %s; --fg: #111; --bg: #eee; --bad: red; '
                '--twice: calc(var(--w, 100px) * 2); --inh: %s; --bw: %s' % (
                    self.pick('4px', '8px', '0.5rem'), self.pick('6px', '1em', '12px'),
                    self.pick('150px', '40%', 'calc(100px + 5%)'), self.pick('90px', '30%'),
                    self.pick('1px', '2px', '3px')))

    def theme_rules(self, theme):
        sel = self.pick('html.%s' % theme, '.%s' % theme, ':root.%s' % theme,
                        '[data-theme=%s]' % theme, 'body.%s' % theme, 'html:not(.%s)' % theme)
        return [
            '%s { --gap: %s; --w: %s }' % (sel, self.pick('12px', '2px', '1rem'),
                                         self.pick('220px', '60%', 'calc(var(--gap) * 10)')),
            '%s .card { padding: %s; border-width: %s }' % (sel, self.length(),
                                                         self.pick('4px', 'var(--bw)', '0')),
            '%s .title { font-size: %s }' % (sel, self.pick('20px', '1.5em', 'calc(1rem + 4px)')),
        ]

    def component_rules(self):
        p = self.pick
        rules = [
            '.card { border: var(--bw) solid %s; margin: %s %s; padding: %s; width: %s; %s }' % (
                self.colour(), self.length(), p('auto', '0', self.length()), self.length(),
                self.width(), p('', 'box-sizing: border-box', '--w: 80px', '--gap: inherit',
                                '--pad: initial', '--w: var(--gap)')),
            '.title { font: %s %s/%s Ahem; margin: 0 0 %s }' % (
                p('normal', 'bold', 'italic'), p('16px', '1.25rem', 'var(--fs, 14px)'),
                p('1.2', '1.5', '20px', 'normal'), self.length()),
            '.row { display: flex; %s; gap: %s }' % (
                p('flex-wrap: wrap', 'flex-wrap: nowrap', 'justify-content: space-between'),
                p('var(--gap)', '10px', '0', 'calc(var(--gap) + 2px)')),
            '.row > .cell { flex: %s; %s; padding: %s }' % (
                p('1 1 auto', '0 1 calc((100% - 30px) / 3)', '0 0 120px', 'auto',
                  '1 0 var(--w, 100px)', '2 1 50px', 'none', '1 1 calc(var(--gap) * 5)'),
                p('min-width: 0', '', 'max-width: 90%'), self.length()),
            '.hero { background: %s; height: %s; padding: %s }' % (
                p('url(missing.png) center / cover no-repeat', 'var(--bg) url(x.png) 0 0 / 50% auto',
                  '#000 url(x.png) no-repeat right 4px top 2px / contain', 'linear-gradient(red, blue)'),
                p('40px', 'var(--h, 30px)', 'calc(2rem + 8px)'), self.length()),
            '.note::before { content: %s; display: %s; %s }' % (
                p('"XX"', '"X "', 'none', '""', 'attr(data-x)'), p('block', 'inline', 'inline-block'),
                p('min-height: 4px', 'padding: var(--pad)', 'margin: var(--gap) 0', 'width: 30px')),
            '.note.on::before { content: %s }' % p('"XXXX"', 'none', '""', 'normal'),
            '.note::after { content: %s; %s }' % (p('"x"', 'none', '" xx"'),
                                                  p('', 'display: block; height: var(--gap)')),
            '.box { position: relative; %s; margin: %s }' % (
                p('top: auto', 'top: 2px; left: 4px', 'top: var(--gap); left: var(--gap)'),
                p('0 auto', '4px', self.length())),
            '.abs { position: absolute; left: %s; top: %s; width: %s; height: 10px }' % (
                p('calc(50% - 10px)', '10%', 'var(--gap)'), p('0', 'calc(100% - 10px)', '5px'),
                p('calc(25% + 4px)', '40px', 'var(--w, 20px)')),
        ]
        rules += [
            '.shell { %s; %s }' % (
                p('height: 100%', 'min-height: 100vh', 'height: var(--shell-h, 100%)',
                  'height: calc(100% - var(--gap) * 2)', 'min-height: calc(100vh - 20px)', 'height: 50vh'),
                p('display: flex', 'display: flex; flex-direction: column', 'display: block')),
            '.pane { height: %s; %s }' % (
                p('50%', 'calc(50% - 10px)', 'var(--ph, 40%)', '100%', 'auto'),
                p('', 'flex: 1 1 auto', 'max-height: 200px', 'min-height: 30%')),
            '.fill { height: %s; border-radius: %s }' % (
                p('100%', '50%', 'calc(100% - var(--gap))', 'inherit'),
                p('50%', 'var(--r, 8px)', '9999px', '10% / 20%')),
            '.login { margin: %s; width: %s; padding: %s; border-radius: %s }' % (
                p('auto', '0 auto', 'auto var(--gap)', 'auto 0'), p('200px', '40%', 'var(--w)'),
                self.length(), p('50%', 'var(--r)', '12px 4px')),
        ]
        return rules

    def page(self):
        theme = self.pick(*THEMES)
        imports_first = []
        # Two levels of imports: a.css imports b.css.
        if self.r.random() < 0.6:
            b = '.imported2 { width: %s; height: 5px }' % self.width()
            self.files['b-%d.css' % self.seed] = b
            a = '@import "b-%d.css";\n.imported { padding: %s; width: %s }' % (
                self.seed, self.length(), self.width())
            self.files['a-%d.css' % self.seed] = a
            imports_first.append('@import "a-%d.css";' % self.seed)
        late = ''
        if self.r.random() < 0.4:
            self.files['late-%d.css' % self.seed] = '.late { width: 77px }'
            late = self.pick('@media print {}\n', '.x{}\n', '') + '@import "late-%d.css";' % self.seed
        rules = ['html { font-size: %s }' % self.pick('16px', '10px', '20px'),
                 'body { margin: 0; font: 10px/10px Ahem }',
                 ':root { %s }' % self.root_vars()]
        if self.r.random() < 0.5:
            rules.append(self.pick('html, body { height: 100% }', 'html { height: 100% } body { min-height: 100% }',
                                   'body { min-height: 100vh }', 'html, body { height: var(--full, 100%) }'))
        rules += self.theme_rules(theme)
        rules += self.component_rules()
        self.r.shuffle(rules)
        css = '\n'.join(imports_first + rules) + '\n' + late
        html_attr = self.pick('', ' class="%s"' % theme, ' data-theme="%s"' % theme,
                              ' class="no-%s"' % theme)
        body_attr = self.pick('', ' class="%s"' % theme)
        parts = []
        for _ in range(self.r.randint(2, 5)):
            kind = self.r.randint(0, 8)
            if kind >= 7:
                parts.append('<div class="shell"><div class="pane"><div class="fill">%s</div></div>'
                             '<div class="login card">%s</div></div>' % (self.text(1, 3), self.text()))
            elif kind == 0:
                parts.append('<div class="card"><h2 class="title">%s</h2><p class="note%s" data-x="X">%s</p></div>'
                             % (self.text(1, 3), self.pick('', ' on'), self.text()))
            elif kind == 1:
                cells = ''.join('<div class="cell">%s</div>' % self.text(1, 4)
                                for _ in range(self.r.randint(1, 4)))
                parts.append('<div class="row">%s</div>' % cells)
            elif kind == 2:
                parts.append('<div class="hero">%s</div>' % self.text(1, 3))
            elif kind == 3:
                parts.append('<div class="box card">%s<div class="abs"></div></div>' % self.text())
            elif kind == 4:
                parts.append('<div class="imported"><div class="imported2"></div>%s</div>' % self.text(1, 3))
            elif kind == 5:
                parts.append('<div class="late">%s</div>' % self.text(1, 2))
            else:
                parts.append('<p class="note%s">%s</p>' % (self.pick('', ' on'), self.text()))
        extra_styles, extra_parts = default_idioms(self.seed) if self.defaults else ('', '')
        parts.append(extra_parts)
        if self.today:
            today_styles, today_parts, self.edits = today_idioms(self.seed)
            extra_styles += today_styles
            parts.append(today_parts)
        return ('<!DOCTYPE html>\n<html%s><head><meta charset="utf-8"><style>\n%s\n</style>%s</head>\n'
                '<body%s>\n%s\n</body></html>\n' % (html_attr, css, extra_styles, body_attr, '\n'.join(parts)))


def main():
    ap = oracle_arguments(__doc__.split('\n')[0], '/tmp/cascade-oracle')
    ap.add_argument('--no-defaults', action='store_true',
                    help='leave out the media-scoped styles, hidden elements, figures and block buttons')
    ap.add_argument('--no-today', action='store_true',
                    help='leave out the idioms of idiom_oracle.today_idioms and the edits after load')
    args = ap.parse_args()

    def page(seed):
        sheet = Sheet(seed, not args.no_defaults, not args.no_today)
        text = sheet.page()
        return text, sheet.files, sheet.edits

    run_oracle(args, page)


if __name__ == '__main__':
    main()
