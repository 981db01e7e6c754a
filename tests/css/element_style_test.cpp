// Computed style: cascade load, apply routines, inheritance, change
// detection, transitions and animations as data, and the typed accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "css/element_style.h"
#include "css_test_helpers.h"

namespace ht {
namespace {

// The constructor points Style.FElement back at this object, so a fake must stay where it was
// built: a copy would carry a pointer to its source. AParent becomes both style parent and
// container; a test that needs them apart has to set one of the fields itself.
struct TFakeElement : IStyledElement {
  explicit TFakeElement(TFakeElement* AParent = nullptr) : Parent(AParent), Container(AParent) { Style.FElement = this; }

  // The interface asks for a writable style from a const method, hence the cast. Writing through
  // it is defined behaviour because the tests create their elements as non-const objects.
  TBaseElementStyle* ElementStyle() const override { return const_cast<TBaseElementStyle*>(&Style); }
  IStyledElement* StyleParent() const override { return Parent; }
  IStyledElement* StyleContainer() const override { return Container; }
  StringView StyleTag() const override { return Tag; }
  bool IsQuirksMode() const override { return Quirks; }
  // Hands out the address of the field rather than its value, so a size a test sets later is what
  // the pointer reads. The root references below point at the same two fields: each fake is its
  // own root.
  const float* InnerWidthRef() const override { return &InnerWidth; }
  const float* InnerHeightRef() const override { return &InnerHeight; }
  const float* RootWidthRef() const override { return &InnerWidth; }
  const float* RootHeightRef() const override { return &InnerHeight; }
  uint32_t SizeFlags() const override { return 0; }
  uint32_t DefaultTextColor() const override { return 0xFF000000; }
  // Differs from the default text colour, so a test can tell which of the two fallbacks answered.
  uint32_t DefaultBorderColor() const override { return 0xFF808080; }
  const String& DefaultFontName() const override {
    // Static because the method returns a reference, which has to outlive the call.
    static const String name = u"Default Sans";
    return name;
  }
  THAlign DefaultTextAlign() const override { return thLeft; }
  float NodeBorderWidth(int) const override { return 0; }
  float DeviceScale() const override { return 1; }
  bool Viewport(float&, float&, float&) const override { return false; }
  void StyleChanged(bool) override { ++Changed; }
  void SetCounter(StringView Name, int32_t Value) override { Counters[String(Name)] = Value; }
  // An unknown name starts from the zero the map inserts, so a first increment by 1 leaves 1.
  // SetCounter above overwrites instead of adding.
  void IncrementCounter(StringView Name, int32_t By) override { Counters[String(Name)] += By; }

  TBaseElementStyle Style;
  TFakeElement* Parent;
  TFakeElement* Container;
  String Tag = u"div";
  bool Quirks = false;
  // The sides differ so that a percentage shows which one it was taken from: 10% is 20 of the
  // width but 10 of the height.
  float InnerWidth = 200, InnerHeight = 100;
  int Changed = 0;
  std::map<String, int> Counters;
};

class ElementStyleTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before the first test parses a declaration.
  static void SetUpTestSuite() { RegisterCSSProperties(); }

  // Each block is one rule; later blocks weigh more.
  void Fill(TCSSWeightList& WL, std::initializer_list<const char16_t*> Blocks) {
    uint32_t weight = 1;
    for (const char16_t* block : Blocks) {
      // The sheet is stored in the fixture first, because the list receives pointers to the values
      // inside it. A local sheet would leave them dangling.
      Sheets.push_back(std::make_unique<TParsedSheet>(String(u"x{") + block + u"}"));
      for (auto& section : Sheets.back()->Sheet.Sections)
        for (TCSSValue& v : section->CompiledValues) WL.AddValue(weight, weight, &v);
      // Declarations of one block share a weight: two blocks give 1 and 2, however many properties
      // each holds. Counting starts again at 1 with each call.
      ++weight;
    }
  }
  // A restyle of E: reset, inherit, load.
  void Restyle(TFakeElement& E, std::initializer_list<const char16_t*> Blocks) {
    TCSSWeightList wl;
    Fill(wl, Blocks);
    E.Style.Reset();
    // Reads the parent's style as it stands now, so a test must restyle from the root downwards
    // and restyle a child again after changing its parent. An element without a parent keeps what
    // Reset left.
    if (E.Parent) E.Style.Inherit(E.Parent->Style);
    E.Style.LoadProps(wl, false);
    // Replaces whatever font size the load produced, so each restyled element has 16 here even if
    // its blocks declare another one.
    E.Style.IntFontSize = 16;
  }
  // Loads on top of the present style: there is no Reset and no Inherit, so earlier declarations
  // stay in the set. The true passed to LoadProps is what sets this apart from a restyle.
  void Append(TFakeElement& E, std::initializer_list<const char16_t*> Blocks) {
    TCSSWeightList wl;
    Fill(wl, Blocks);
    E.Style.LoadProps(wl, true);
  }
  // Owns the values that the weight lists point to. The unique_ptr keeps each sheet at its address
  // while the vector grows, and because the fixture outlives the test body's elements, values from
  // an earlier restyle can still be compared after a later one.
  std::vector<std::unique_ptr<TParsedSheet>> Sheets;
};

TEST_F(ElementStyleTest, HeavierDeclarationWinsAndAutoLengthsLeaveTheSet) {
  TFakeElement e;
  Restyle(e, {u"width:10px; margin-left:auto", u"width:20px"});
  EXPECT_EQ(e.Style.FindOwnProp(cspWidth)->Measure.FValue, 20);
  int widths = 0;
  // Adds 1 for each width entry. A total of 1 shows that the losing 10px is gone from the set and
  // not merely hidden behind the 20px.
  for (PCSSValue v : e.Style.FProps) widths += v->PropRec->Id == cspWidth;
  EXPECT_EQ(widths, 1);
  EXPECT_TRUE(e.Style.IsSet(cspMarginLeft));  // auto is meaningful for margins

  Restyle(e, {u"width:10px", u"width:auto"});
  // The winning auto removes width altogether: the property counts as not set and the lighter 10px
  // does not come back. The accessor still answers, with an auto measure.
  EXPECT_FALSE(e.Style.IsSet(cspWidth));
  EXPECT_TRUE(e.Style.Width().GetAuto());
}

TEST_F(ElementStyleTest, OnlyTheWinnerIsApplied) {
  TFakeElement e;
  // These properties do more than sit in the set: they touch counters, create an animation and
  // fill a computed field. If the first block were applied and then overridden, its counter would
  // remain on the element.
  Restyle(e, {u"counter-increment: lost; animation: spin 1s; z-index: 4", u"counter-increment: won; animation: none; z-index: 2"});
  // Asks with count, since indexing would insert the missing name with a zero.
  EXPECT_EQ(e.Counters.count(u"lost"), 0u);
  EXPECT_EQ(e.Counters[u"won"], 1);
  EXPECT_EQ(e.Style.Animation, nullptr);
  EXPECT_EQ(e.Style.ZIndex, 2);
}

TEST_F(ElementStyleTest, AppendedKeyframeStandsFirst) {
  TFakeElement e;
  Restyle(e, {u"color:red"});
  Append(e, {u"color:blue"});
  // Both colours stay in the set, unlike in a restyle, where the heavier one replaces the other.
  // The next check shows that lookup meets the appended blue first.
  EXPECT_EQ(e.Style.FProps.size(), 2u);
  // Colours carry alpha in the top byte, then red, green and blue, so opaque blue is 0xFF0000FF
  // where red would be 0xFFFF0000.
  EXPECT_EQ(e.Style.TextColor(), 0xFF0000FFu);
}

TEST_F(ElementStyleTest, FontWeightAndStyleBits) {
  // Parent and Child are the declarations of two nested elements; Expected is the child's complete
  // set of style bits.
  struct Case {
    const char16_t* Parent;
    const char16_t* Child;
    THtFontStyles Expected;
  };
  const THtFontStyles bold{hfsBold}, light{hfsLight}, italic{hfsItalic}, none;
  // A weight replaces the inherited weight bit instead of joining it: 200 under a bold parent
  // leaves hfsUltraLight alone. Decoration lines do add up, so line-through under an underlined
  // parent gives both, until none clears them.
  const Case cases[] = {
      {u"font-weight:bold", u"font-weight:300", light},
      {u"font-weight:300", u"font-weight:500", none},  // a heavier weight drops an inherited light
      {u"font-weight:bold", u"font-weight:200", {hfsUltraLight}},
      {u"font-weight:300", u"font-weight:bold", bold},
      {u"", u"font-weight:600", bold},  // semi-bold takes the bold face
      {u"font-weight:bold", u"font-weight:500", none},
      {u"font-weight:bold", u"font-weight:inherit", bold},
      {u"font-style:italic", u"font-style:inherit", italic},
      {u"font-style:italic", u"font-style:normal", none},
      {u"font-style:italic; font-weight:bold; text-decoration:underline", u"text-decoration:inherit",
       {hfsBold, hfsItalic, hfsUnderline}},
      {u"text-decoration:underline", u"text-decoration-line:line-through", {hfsUnderline, hfsStrikeOut}},
      {u"text-decoration:underline", u"text-decoration-line:none", none},
      {u"", u"text-decoration:underline line-through", {hfsUnderline, hfsStrikeOut}},
  };
  for (const Case& c : cases) {
    TFakeElement parent;
    TFakeElement child(&parent);
    // The parent goes first, because the child's restyle copies from its finished style.
    Restyle(parent, {c.Parent});
    Restyle(child, {c.Child});
    // Compares the whole sets, so a leftover bit fails as surely as a missing one. The message
    // identifies the row by the lengths of its two texts.
    EXPECT_EQ(child.Style.CalculatedTextStyle.ToBits(), c.Expected.ToBits()) << String(c.Parent).size() << " " << String(c.Child).size();
  }
}

TEST_F(ElementStyleTest, InheritedComputedFields) {
  TFakeElement root;
  Restyle(root, {u"position:inherit; zoom:150%; white-space:pre; direction:rtl; word-break:break-all"});
  // With no parent to ask, inherit ends at the initial value.
  EXPECT_EQ(root.Style.Position(), epStatic);
  EXPECT_FLOAT_EQ(root.Style.Zoom, 1.5f);

  TFakeElement child(&root);
  Restyle(child, {u"position:inherit"});
  // Changes the computed field directly, after the child was already styled once. The restyle that
  // follows must pick up the new value and not keep the static of the first round.
  root.Style.SetPosition(epAbsolute);
  Restyle(child, {u"position:inherit"});
  EXPECT_EQ(child.Style.Position(), epAbsolute);
  // The child takes the parent's 1.5 as it is. It is not multiplied again, not even by the second
  // restyle.
  EXPECT_FLOAT_EQ(child.Style.Zoom, 1.5f);
  EXPECT_EQ(child.Style.WhiteSpace, wsPre);

  TFakeElement table(&root);
  // Tag and mode are set before the restyle because they decide what is inherited: a table in
  // quirks mode starts with normal white space and word breaking, yet keeps the parent's
  // direction.
  table.Tag = u"table";
  table.Quirks = true;
  Restyle(table, {u""});
  EXPECT_EQ(table.Style.WhiteSpace, wsNormal);
  EXPECT_EQ(table.Style.CalculatedWordBreak, wbNormal);
  EXPECT_EQ(table.Style.CalculatedDirection, cdRTL);
}

TEST_F(ElementStyleTest, ZIndexIsBoundedBothWays) {
  // 5000000000 does not fit in 32 bits, so the bound of 100000000 has to be applied before the
  // number is narrowed; otherwise it would wrap to an unrelated value.
  const std::pair<const char16_t*, int32_t> cases[] = {
      {u"z-index:5000000000", 100000000}, {u"z-index:-5000000000", -100000000}, {u"z-index:-3", -3},
      {u"z-index:2.5", 0}};  // not an integer: dropped
  for (const auto& [decl, expected] : cases) {
    TFakeElement e;
    Restyle(e, {decl});
    EXPECT_EQ(e.Style.ZIndex, expected) << expected;
  }
}

TEST_F(ElementStyleTest, StyleChangedDecidesLayoutOrRepaint) {
  // Result is what StyleChanged returns; Recalc and Repaint are the two flags it reports through
  // its reference arguments.
  struct Case {
    const char16_t* Before;
    const char16_t* After;
    bool Result, Recalc, Repaint;
  };
  // A caller has to read the flags as well as the result: removing just a colour returns false but
  // still asks for a repaint. Colour and opacity changes repaint without layout, a changed term
  // inside calc counts as a new length, and 10px against 10.00001px counts as equal.
  const Case cases[] = {
      {u"display:block; color:red", u"display:block; color:red", false, false, false},
      {u"display:block; color:red", u"color:red", true, true, true},
      {u"color:red", u"color:blue", true, false, true},
      {u"color:red", u"", false, false, true},  // only colours were removed
      {u"font-family:Arial", u"font-family:Verdana", true, true, true},
      {u"width:calc(10px + 5%)", u"width:calc(20px + 5%)", true, true, true},
      {u"width:10px", u"width:10.00001px", false, false, false},
      {u"opacity:0.5", u"opacity:0.6", true, false, true},
      {u"border-top:1px solid red", u"border-top:2px solid red", true, true, true},
  };
  for (const Case& c : cases) {
    TFakeElement e;
    Restyle(e, {c.Before});
    // Has to come between the two restyles, since the second one resets the properties that the
    // comparison needs.
    e.Style.SaveLastProps();
    Restyle(e, {c.After});
    // Cleared for each row, so a flag that StyleChanged leaves alone reads as false.
    bool recalc = false, repaint = false;
    EXPECT_EQ(e.Style.StyleChanged(recalc, repaint), c.Result) << String(c.After).size();
    EXPECT_EQ(recalc, c.Recalc) << String(c.After).size();
    EXPECT_EQ(repaint, c.Repaint) << String(c.After).size();
  }
}

// "inherit" on a property that does not inherit by itself takes the
// parent's value, and the initial value when the parent declares none.
TEST_F(ElementStyleTest, InheritTakesTheParentsValueOfPropertiesThatDoNotInherit) {
  // The four numbers are expected results for the child. A leftColor of 0 is what comes back when
  // the child declares nothing for its left border.
  const struct {
    const char16_t* parent;
    const char16_t* child;
    float borderBottom, paddingLeft, marginTop;
    uint32_t leftColor;
  } cases[] = {
      {u"border-bottom-style:solid; border-bottom-width:7px", u"border-bottom-style:solid; border-bottom-width:inherit",
       7, 0, 0, 0},
      {u"border-left-color:#00ff00", u"border-left:solid 2px red; border-left-color:inherit", 0, 0, 0, 0xFF00FF00},
      {u"padding-left:9px; margin-top:4px", u"padding-left:inherit; margin-top:inherit", 0, 9, 4, 0},
      // The parent declares nothing: the initial value, not an ancestor's.
      {u"", u"padding-left:inherit; border-bottom:solid; border-bottom-width:inherit; border-left-style:solid; "
            u"border-left-color:inherit", 3, 0, 0, 0xFF808080},
  };
  for (const auto& c : cases) {
    // The grandparent declares values that no row expects, 30px and blue, so a lookup that walked
    // past the parent would show up at once.
    TFakeElement grand;
    TFakeElement parent(&grand);
    TFakeElement child(&parent);
    Restyle(grand, {u"padding-left:30px; border-bottom-width:30px; border-left-color:#0000ff"});
    Restyle(parent, {c.parent});
    Restyle(child, {c.child});
    const String text = c.child;
    // Sides are numbered so that 2 is the bottom and, in the colour check below, 3 is the left. In
    // the last row the inherited width ends at the initial 3 pixels, not the grandparent's 30.
    EXPECT_EQ(child.Style.BorderSideWidthPx(2), c.borderBottom) << StringToUtf8(text);
    EXPECT_EQ(child.Style.PaddingLeftPx(), c.paddingLeft) << StringToUtf8(text);
    EXPECT_EQ(child.Style.MarginTopPx(), c.marginTop) << StringToUtf8(text);
    EXPECT_EQ(child.Style.GetBorderColor(3), c.leftColor) << StringToUtf8(text);
  }
}

TEST_F(ElementStyleTest, ColourReadsAndPseudoClasses) {
  TFakeElement parent;
  TFakeElement child(&parent);
  Restyle(parent, {u"color:#00ff00"});
  Restyle(child, {u"background-color:inherit"});
  uint32_t c = 0;
  // The child declares only a background, so the text colour found is the parent's green.
  EXPECT_TRUE(child.Style.GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFF00FF00u);
  TFakeElement lone;
  Restyle(lone, {u""});
  // Still succeeds when nobody declares a colour: the answer is the element's DefaultTextColor.
  EXPECT_TRUE(lone.Style.GetColorProp(cspColor, c, true, false));
  EXPECT_EQ(c, 0xFF000000u);

  EXPECT_TRUE(child.Style.ApplyPseudoClass(pcHover, true));
  // Setting a state that is already set reports no change.
  EXPECT_FALSE(child.Style.ApplyPseudoClass(pcHover, true));
  // Adds up the notifications of both elements over both calls, so it fixes the total and not how
  // they are shared out.
  EXPECT_EQ(child.Changed + parent.Changed, 2);
}

TEST_F(ElementStyleTest, TableCellHeightWithoutTableDoesNotCrash) {
  TFakeElement row;
  TFakeElement cell2(&row);
  Restyle(row, {u"display:table-row"});
  Restyle(cell2, {u"display:table-cell; height:50%"});
  // The row is no table, so the percentage finds no height to refer to and its base stays null.
  // Such a measure converts to 0 pixels.
  EXPECT_EQ(cell2.Style.Height().Parent, nullptr);
}

// ---- transitions and animations ----

TEST_F(ElementStyleTest, TransitionShorthand) {
  // Times are in milliseconds, and a Delay of -1 stands for a declaration that gives none. Count
  // is the number of entries the whole declaration creates.
  struct Case {
    const char16_t* Decl;
    const char16_t* Name;
    int32_t Duration, Delay;
    TCSSTiming Timing;
    size_t Count;
  };
  // When a property is listed twice the first entry stays, so opacity keeps 1000. Without a
  // property name the entry is called all, 200s is cut to 100000, and the background shorthand is
  // spread over two entries.
  const Case cases[] = {
      {u"transition: color 1s ease-in .5s", u"color", 1000, 500, tmEaseIn, 1},
      {u"transition: opacity 1s, opacity 2s", u"opacity", 1000, -1, tmEase, 1},
      {u"transition: 1s", u"all", 1000, -1, tmEase, 1},
      {u"transition: width 200s", u"width", 100000, -1, tmEase, 1},
      {u"transition: background 1s linear", u"background-color", 1000, -1, tmLinear, 2},
  };
  for (const Case& c : cases) {
    TFakeElement e;
    Restyle(e, {c.Decl});
    // Stops the test here, because the following lines dereference the map.
    ASSERT_TRUE(e.Style.Transitions) << String(c.Name).size();
    EXPECT_EQ(e.Style.Transitions->size(), c.Count);
    const TCSSTransition& t = *e.Style.Transitions->at(c.Name);
    EXPECT_EQ(t.Duration, c.Duration);
    EXPECT_EQ(t.Delay, c.Delay);
    EXPECT_EQ(t.Timing, c.Timing);
    // The entry for all belongs to no single property, so its Prop is null; a named entry must
    // have one.
    EXPECT_EQ(t.Prop == nullptr, String(c.Name) == u"all");
  }
}

TEST_F(ElementStyleTest, RunningTransitionAnswersFirst) {
  TFakeElement e;
  Restyle(e, {u"transition: width 1s; width: 10px; color: red; transition-duration: 2s"});
  TCSSTransition& t = *e.Style.Transitions->at(u"width");
  // The later longhand changes the entry that the shorthand made: 1s becomes 2000 milliseconds.
  EXPECT_EQ(t.Duration, 2000);
  EXPECT_EQ(e.Style.Width().FValue, 10);
  // CurrentValue counts only once Active is set; up to then the declared 10px answers. It is held
  // in zoomed pixels, so at zoom 2 the accessor returns 30 / 2 = 15, and converting that length
  // with the zoom gives 30 again.
  t.CurrentValue = 30;
  t.Active = true;
  e.Style.Zoom = 2;
  EXPECT_EQ(e.Style.Width().FValue, 15);
}

TEST_F(ElementStyleTest, AnimationStepClock) {
  TCSSAnimation a;
  // Steps are keyframe positions in percent of the duration.
  a.Steps = {0, 50, 100};
  a.Duration = 1000;
  a.Iterations = 1;
  EXPECT_EQ(a.StepDuration(), 0);
  // StepDuration leaves the length of the current step here, so the field is read after the call:
  // from 0 to 50 percent of 1000 is 500.
  EXPECT_EQ(a.StepTime, 500);

  TCSSAnimation one;
  one.Steps = {0};
  one.Duration = 1000;
  // A single keyframe has no span to move through, so there is nothing to step.
  EXPECT_FALSE(one.Step(10));

  TCSSAnimation b;
  b.Steps = {0, 100};
  b.Duration = 1000;
  b.Iterations = 1;
  // The first tick only enters step 0; the second one moves on to step 1.
  b.Step(10);
  EXPECT_EQ(b.CurrentStep, 0);
  b.Step(10);
  EXPECT_EQ(b.CurrentStep, 1);
  // Starts at 2 for the two ticks already made above.
  int ticks = 2;
  // Elapsed turns negative when the last iteration has run out. The limit of 200 ends the loop,
  // and so fails the checks below, if that never happens.
  while (b.Elapsed >= 0 && ticks < 200) {
    b.Step(10);
    ++ticks;
  }
  EXPECT_EQ(b.Elapsed, -1);
  EXPECT_EQ(b.Iterations, 0);
  // 1000 in ticks of 10 takes 100 steps, so an end at or before the hundredth would cut the
  // animation short.
  EXPECT_GT(ticks, 100);
}

TEST_F(ElementStyleTest, AnimationDeclarations) {
  TFakeElement e;
  Restyle(e, {u"animation: pulse 200s ease-out infinite"});
  ASSERT_TRUE(e.Style.Animation);
  EXPECT_EQ(e.Style.Animation->Name, u"pulse");
  // Cut to the same 100000 limit as a transition's duration.
  EXPECT_EQ(e.Style.Animation->Duration, 100000);
  EXPECT_EQ(e.Style.Animation->Timing, tmEaseOut);
  // Infinite is stored as -1, which a count running down to 0 cannot be mistaken for.
  EXPECT_EQ(e.Style.Animation->Iterations, -1);
  EXPECT_TRUE(e.Style.Animation->Active);
  e.Style.Reset();
  // Reset switches the animation off but keeps the object, so the pointer is still valid here.
  EXPECT_FALSE(e.Style.Animation->Active);
}

// ---- accessors ----

TEST_F(ElementStyleTest, BorderAccessors) {
  // One element serves all the rows, since each restyle begins with a reset and nothing carries
  // over.
  TFakeElement e;
  // The keywords thin, medium and thick are 1, 3 and 5 pixels. A style without a width gets the
  // medium 3, while none takes up no width at all.
  const std::pair<const char16_t*, float> widths[] = {
      {u"border-top: thin solid red", 1}, {u"border-top: medium solid red", 3}, {u"border-top: thick solid red", 5},
      {u"border: 2px dotted", 2}, {u"border: none", 0}, {u"border-style: solid", 3},
      {u"border: thick solid", 5}, {u"border-style: solid; border-width: thin", 1}};
  for (const auto& [decl, px] : widths) {
    Restyle(e, {decl});
    EXPECT_EQ(e.Style.BorderTopWidthPx(), px) << px;
    // The measure must convert to the same number that the direct pixel accessor gives.
    EXPECT_EQ(e.Style.BorderTopWidth().ToPixels(), px) << px;
  }
  struct Outline {
    const char16_t* Decl;
    float Px;
    TLineStyle Style;
  };
  // The parts of the shorthand may come in either order. The width is reported even without a
  // style: the last row gives 3 together with lsNone.
  const Outline outlines[] = {{u"outline-style: dashed; outline-width: 4px", 4, lsDashed},
                              {u"outline: thick solid", 5, lsSolid},
                              {u"outline: solid thin red", 1, lsSolid},
                              {u"outline: 2px dotted", 2, lsDotted},
                              {u"outline-width: medium", 3, lsNone}};
  for (const Outline& o : outlines) {
    Restyle(e, {o.Decl});
    EXPECT_EQ(e.Style.OutlineWidthPx(), o.Px) << o.Px;
    EXPECT_EQ(e.Style.OutlineStyle(), o.Style) << o.Px;
  }
  Restyle(e, {u"border: 1px solid #ff0000"});
  EXPECT_EQ(e.Style.BorderLeftColor(), 0xFFFF0000u);
  EXPECT_EQ(e.Style.BorderLeftStyle(), lsSolid);
  EXPECT_TRUE(e.Style.BorderPresent());
}

TEST_F(ElementStyleTest, BorderOneStyle) {
  // Colour, width and style must each agree on the four sides; one differing side is enough for
  // false. An element without borders counts as uniform.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"", true},
      {u"border: 1px solid red", true},
      {u"border: 1px solid red; border-left-color: blue", false},
      {u"border: 1px solid; border-top-width: 2px", false},
      {u"border: 1px solid; border-bottom-style: dashed", false},
      // side shorthands carry their own colours
      {u"border-top: 1px solid red; border-right: 1px solid blue; border-bottom: 1px solid red; "
       u"border-left: 1px solid red",
       false},
      {u"border-top: 1px solid red; border-right: 1px solid red; border-bottom: 1px solid red; "
       u"border-left: 1px solid red",
       true},
  };
  for (const auto& [decl, expected] : cases) {
    TFakeElement e;
    Restyle(e, {decl});
    EXPECT_EQ(e.Style.BorderOneStyle(), expected) << String(decl).size();
  }
}

TEST_F(ElementStyleTest, BorderOneRadius) {
  // RX and RY are the radii being asked about, in whole pixels, and Expected says whether they
  // describe all the corners.
  struct Case {
    const char16_t* Decl;
    int32_t RX, RY;
    bool Expected;
  };
  const Case cases[] = {
      {u"", 0, 0, true},
      {u"", 1, 1, false},
      {u"border-radius: 4px", 4, 4, true},
      {u"border-radius: 4px", 4, 3, false},
      {u"border-radius: 4px 5px", 4, 4, false},
      {u"border-radius: 2.5px", 3, 3, true},  // whole pixels, halves away from zero
      {u"border-radius: 10%", 20, 20, true},  // both radii refer to the 200px width
      {u"border-radius: 0", 0, 0, true},
  };
  for (const Case& c : cases) {
    TFakeElement e;
    Restyle(e, {c.Decl});
    EXPECT_EQ(e.Style.BorderOneRadius(c.RX, c.RY), c.Expected) << String(c.Decl).size() << " " << c.RX;
  }
}

TEST_F(ElementStyleTest, BorderRadiusRefersToTheLargerSide) {
  TMeasure rx, ry;
  TFakeElement wide;
  Restyle(wide, {u"border-radius: 10% / 20%"});
  wide.Style.BorderRadius(rx, ry);
  // Both percentages refer to the width of 200 as the larger side: 10% is 20 and 20% is 40,
  // although the second one is the vertical radius.
  EXPECT_FLOAT_EQ(rx.ToPixels(), 20);
  EXPECT_FLOAT_EQ(ry.ToPixels(), 40);
  TFakeElement tall;
  // Set before the radius is read, and now the height is larger: 10% of 300 is 30 in both
  // directions.
  tall.InnerWidth = 50;
  tall.InnerHeight = 300;
  Restyle(tall, {u"border-radius: 10%"});
  tall.Style.BorderRadius(rx, ry);
  EXPECT_FLOAT_EQ(rx.ToPixels(), 30);
  EXPECT_FLOAT_EQ(ry.ToPixels(), 30);
  // A style not yet on a node has no sizes: percentages come to nothing.
  TBaseElementStyle loose;
  TCSSWeightList wl;
  Fill(wl, {u"border-radius: 10%"});
  // Loading has to work without an element behind the style, since FElement is set only by the
  // fake's constructor.
  loose.LoadProps(wl, false);
  loose.BorderRadius(rx, ry);
  EXPECT_EQ(rx.Parent, nullptr);
  EXPECT_FLOAT_EQ(rx.ToPixels(), 0);
}

TEST_F(ElementStyleTest, BorderSpacing) {
  struct Case {
    const char16_t* Decl;
    float X, Y;
  };
  // A single length serves both directions, and so does a first length followed by something
  // unreadable.
  const Case cases[] = {
      {u"border-spacing: 2px 5px", 2, 5},
      {u"border-spacing: 4px", 4, 4},
      {u"border-spacing: 10% 20%", 10, 20},  // the own height (100) for both
      {u"border-spacing: 3px red", 3, 3},    // a second token that is no length
  };
  for (const Case& c : cases) {
    TFakeElement e;
    Restyle(e, {c.Decl});
    EXPECT_FLOAT_EQ(e.Style.BorderSpacingX().ToPixels(), c.X) << c.X;
    EXPECT_FLOAT_EQ(e.Style.BorderSpacingY().ToPixels(), c.Y) << c.X;
  }
  TFakeElement table;
  TFakeElement cell(&table);
  Restyle(table, {u"border-spacing: 2px 5px"});
  Restyle(cell, {u""});
  // The spacing is not handed down: the cell reports the initial value, so the table's 2px 5px has
  // to be read from the table's own style.
  EXPECT_TRUE(cell.Style.BorderSpacingX().Has(mfInitial));
  EXPECT_TRUE(cell.Style.BorderSpacingY().Has(mfInitial));
}

TEST_F(ElementStyleTest, CornerRadii) {
  TFakeElement e;
  TMeasure rx, ry;
  Restyle(e, {u"border-radius: 5px / 10px"});
  e.Style.BorderTopRightRadius(rx, ry);
  EXPECT_EQ(rx.FValue, 5);
  EXPECT_EQ(ry.FValue, 5);
  e.Style.BorderRadius(rx, ry);
  EXPECT_EQ(rx.FValue, 5);
  EXPECT_EQ(ry.FValue, 10);
  Restyle(e, {u"border-radius: 1px 2px 3px 4px"});
  // Pointers to the four accessors let one loop check them. The shorthand's values run clockwise
  // from the top left corner.
  const std::pair<void (TBaseElementStyle::*)(TMeasure&, TMeasure&) const, float> corners[] = {
      {&TBaseElementStyle::BorderTopLeftRadius, 1}, {&TBaseElementStyle::BorderTopRightRadius, 2},
      {&TBaseElementStyle::BorderBottomRightRadius, 3}, {&TBaseElementStyle::BorderBottomLeftRadius, 4}};
  for (const auto& [corner, value] : corners) {
    (e.Style.*corner)(rx, ry);
    EXPECT_EQ(rx.FValue, value);
  }
  EXPECT_EQ(e.Style.MaxBorderRadius(), 4);
}

TEST_F(ElementStyleTest, LengthAccessorsAndDefaults) {
  TFakeElement e;
  Restyle(e, {u"column-gap: normal; padding: 1px 2px 3px"});
  // The keyword normal is answered as a length of 1em, not as a flag that callers would have to
  // handle.
  EXPECT_EQ(e.Style.ColumnGap().FMUnit, muEM);
  EXPECT_EQ(e.Style.ColumnGap().FValue, 1);
  // Three values mean top, both sides and bottom, so the bottom is 3 and the right is 2.
  EXPECT_EQ(e.Style.PaddingBottom().FValue, 3);
  EXPECT_EQ(e.Style.PaddingRight().FValue, 2);
  // An undeclared margin is a real zero and not auto, with mfInitial telling it apart from a
  // declared 0.
  EXPECT_EQ(e.Style.MarginLeft().Flags, MeasureFlags(mfNotAuto, mfInitial, mfZero));

  Restyle(e, {u"font: 12px/20px Arial"});
  EXPECT_EQ(e.Style.LineHeight().FValue, 20);
  EXPECT_EQ(e.Style.FontSize().FValue, 12);
  Restyle(e, {u"font: 12px Arial"});
  // Without a line height the shorthand leaves the default factor of 1.2. It has no unit because
  // it multiplies the font size.
  EXPECT_FLOAT_EQ(e.Style.LineHeight().FValue, 1.2f);
  EXPECT_EQ(e.Style.LineHeight().FMUnit, muNone);
}

TEST_F(ElementStyleTest, KeywordAccessorsAndTextAlign) {
  TFakeElement root;
  TFakeElement table(&root);
  TFakeElement cell(&table);
  Restyle(root, {u"text-align:right; cursor:pointer"});
  Restyle(table, {u"display:table"});
  table.Style.SetDisplay(dsTable);
  Restyle(cell, {u"float:left"});
  EXPECT_EQ(cell.Style.Float(), fLeft);
  EXPECT_EQ(table.Style.Float(), fNone);
  EXPECT_EQ(cell.Style.Cursor(), root.Style.Cursor());
  // The alignment reaches the cell through a table that declares none of its own.
  EXPECT_EQ(cell.Style.TextAlign(), thRight);
  EXPECT_TRUE(cell.Style.ContentEditable());
  EXPECT_EQ(cell.Style.FontFamily(), u"Default Sans");
}

// "inherit" takes the parent's family, through any number of levels; a
// family of the element's own wins; with none anywhere the element's
// default stands.
TEST_F(ElementStyleTest, FontFamilyInheritTakesTheParentsFamily) {
  // Three nested elements from the outside in, and the family the innermost one must report.
  struct TCase {
    const char16_t* Root;
    const char16_t* Middle;
    const char16_t* Leaf;
    const char16_t* Family;
  };
  // Where a list is inherited, its first name is the answer: Courier New, serif gives Courier New.
  // The font shorthand passes the family on just as font-family does.
  const TCase cases[] = {
      {u"font-family: Ahem", u"", u"font-family: inherit", u"Ahem"},
      {u"font-family: Ahem", u"font-family: inherit", u"font-family: inherit", u"Ahem"},
      {u"font: 20px/1 Ahem", u"", u"font: inherit", u"Ahem"},
      {u"font-family: Ahem", u"font-family: Courier New, serif", u"font-family: inherit", u"Courier New"},
      {u"font-family: Ahem", u"", u"font-family: Courier", u"Courier"},
      {u"", u"", u"font-family: inherit", u"Default Sans"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUtf8(String(c.Middle) + u" / " + c.Leaf));
    TFakeElement root;
    TFakeElement middle(&root);
    TFakeElement leaf(&middle);
    // Outermost first, because each restyle reads the finished style one level up.
    Restyle(root, {c.Root});
    Restyle(middle, {c.Middle});
    Restyle(leaf, {c.Leaf});
    EXPECT_EQ(leaf.Style.FontFamily(), c.Family);
  }
}

}  // namespace
}  // namespace ht

