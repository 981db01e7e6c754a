// Form controls over a fake host that hands out the stand-in controls:
// input kinds, checking and radio groups, validity, sizes, the native
// editor, select, text area, labels, fieldsets, comments and framesets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "css/css_selector.h"
#include "document/computed_style.h"
#include "document/document.h"
#include "elements/form_support.h"
#include "elements/frame_elements.h"
#include "elements/input_element.h"
#include "elements/label_elements.h"
#include "elements/select_element.h"
#include "elements/text_area_element.h"
#include "platform/ui/scroll_bar.h"
#include "support/ahem_canvas.h"

namespace ht::testing {

namespace {

// A drop-down whose arrow, frame and padding ask for a width of their own.
struct TWideCombo : ui::TComboBox {
  int Natural = 0;
  int NaturalWidth() const override { return Natural; }
};

struct TFakeFormHost : ui::IHostControl {
  std::unique_ptr<ui::TScrollBar> CreateScrollBar() override { return nullptr; }
  std::unique_ptr<ui::TFormControl> CreateFormControl(ui::TFormControlKind Kind) override {
    ++Made;
    if (Kind == ui::fkComboBox && ComboNaturalWidth > 0) {
      auto c = std::make_unique<TWideCombo>();
      c->Natural = ComboNaturalWidth;
      return c;
    }
    return ui::CreateStandInControl(Kind);
  }
  int Made = 0;
  int ComboNaturalWidth = 0;
};

class FormControlsTest : public ::testing::Test {
 protected:
  // Hosted: the document has the fake host (and so native controls).
  void Load(StringView Html, bool Hosted = false, bool Paged = false) {
    Doc = std::make_unique<THtDocument>(&TAhemCanvas::ClassType, false);
    if (Hosted) Doc->Control = &Host;
    Doc->Paged = Paged;
    Doc->FormMethods[u"changed"] = [this](TElement* E) { Events.push_back("change:" + Id(E)); };
    Doc->FormMethods[u"focused"] = [this](TElement* E) { Events.push_back("focus:" + Id(E)); };
    Doc->FormMethods[u"blurred"] = [this](TElement* E) { Events.push_back("blur:" + Id(E)); };
    Doc->Parse(u"<!DOCTYPE html><style>body{margin:0;font:10px/1 Ahem}</style>" + String(Html));
    Doc->CalcSize(800, 600);
  }
  static std::string Id(TElement* E) { return StringToUtf8(E->GetAttribute(u"id")); }
  template <class T = TElement>
  T* ById(StringView Id) {
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->GetAttribute(u"id") == Id) return dynamic_cast<T*>(n);
    return nullptr;
  }
  TInputElement* Input(StringView Id) { return ById<TInputElement>(Id); }
  // A press and a release on E, with E's active state set between them as
  // the document's pointer handling does.
  static void Click(TElement* E) {
    bool ignore = false;
    E->DoMouseDown(0, 0, true, ignore, 0);
    E->SetPseudoClass(pcActive, true, false);
    E->DoMouseDown(0, 0, false, ignore, 0);
    E->SetPseudoClass(pcActive, false, false);
  }

  TFakeFormHost Host;
  std::unique_ptr<THtDocument> Doc;
  std::vector<std::string> Events;
};

}  // namespace

TEST_F(FormControlsTest, KindsCheckedStatesAndCaptions) {
  struct TCase {
    const char16_t* Markup;
    TInputType Kind;
    bool Checked;
    const char16_t* Caption;
  };
  const TCase cases[] = {
      {u"<input id=a type=CheckBox>", itCheck, false, u""},
      // Each attribute sets the kind from the type again, in name order:
      // "checked" makes a check box only when it is read last.
      {u"<input checked>", itCheck, true, u""},
      {u"<input checked name=n>", itText, true, u""},
      {u"<input id=a type=radio checked>", itRadio, true, u""},
      {u"<input id=a type=submit>", itButton, false, u"Submit"},
      {u"<input id=a type=reset value=''>", itButton, false, u"Reset"},
      {u"<input id=a type=button value=Go>", itButton, false, u"Go"},
      {u"<input id=a type=color>", itButton, false, u""},
      {u"<input id=a type=password>", itText, false, u""},
      {u"<input id=a type=bogus>", itText, false, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Markup));
    Load(c.Markup);
    TInputElement* a = nullptr;
    for (THtNode* n = Doc.get(); n && !a; n = n->NextNode()) a = dynamic_cast<TInputElement*>(n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->InputType, c.Kind);
    EXPECT_EQ(a->Checked(), c.Checked);
    EXPECT_EQ(HasPseudoClass(a, pcChecked), c.Checked);
    if (c.Kind == itButton) {
      EXPECT_EQ(a->Content(), c.Caption);
    }
  }
}

TEST_F(FormControlsTest, CheckBoxesToggleOnReleaseUnlessReadOnlyOrDisabled) {
  Load(u"<input id=c type=checkbox onchange=form.changed><input id=r type=checkbox readonly>"
       u"<input id=d type=checkbox disabled>");
  TInputElement* c = Input(u"c");
  bool ignore = false;
  c->DoMouseDown(0, 0, true, ignore, 0);
  EXPECT_FALSE(c->Checked());  // a press alone changes nothing
  c->DoMouseDown(0, 0, false, ignore, 0);
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(c->GetAttribute(u"checked"), u"true");
  EXPECT_EQ(c->GetValue(), u"true");
  Click(c);
  EXPECT_FALSE(c->Checked());
  EXPECT_FALSE(c->HasAttribute(u"checked"));
  EXPECT_EQ(Events, (std::vector<std::string>{"change:c", "change:c"}));
  for (const char16_t* id : {u"r", u"d"}) {
    Click(Input(id));
    EXPECT_FALSE(Input(id)->Checked());
  }
  EXPECT_TRUE(Input(u"d")->GetDisabled());
}

TEST_F(FormControlsTest, RadioGroupsAreTheRadiosOfOneNonEmptyName) {
  // A quote in the name, a check box of the same name, unnamed radios.
  Load(u"<input id=a type=radio name='g\"q' checked onchange=form.changed>"
       u"<input id=b type=radio name='g\"q' onchange=form.changed>"
       u"<input id=x type=checkbox name='g\"q' checked onchange=form.changed>"
       u"<input id=o type=radio name=other checked>"
       u"<input id=u1 type=radio checked><input id=u2 type=radio>");
  Click(Input(u"b"));
  EXPECT_TRUE(Input(u"b")->Checked());
  EXPECT_FALSE(Input(u"a")->Checked());
  EXPECT_TRUE(Input(u"x")->Checked());  // check boxes take no part
  EXPECT_TRUE(Input(u"o")->Checked());
  EXPECT_EQ(Events, (std::vector<std::string>{"change:a", "change:b"}));
  Click(Input(u"u2"));
  EXPECT_TRUE(Input(u"u1")->Checked());  // unnamed radios stay apart
  EXPECT_TRUE(Input(u"u2")->Checked());
  Click(Input(u"b"));
  EXPECT_TRUE(Input(u"b")->Checked());  // a radio is never unchecked by a click
}

TEST_F(FormControlsTest, RequiredTextInputsAreInvalidWhileEmpty) {
  Load(u"<input id=e required><input id=f required value=x><input id=g>");
  EXPECT_TRUE(HasPseudoClass(Input(u"e"), pcInvalid));
  EXPECT_FALSE(HasPseudoClass(Input(u"e"), pcValid));
  EXPECT_TRUE(HasPseudoClass(Input(u"f"), pcValid));
  EXPECT_TRUE(HasPseudoClass(Input(u"g"), pcValid));
  EXPECT_FALSE(Doc->FormValid());
}

TEST_F(FormControlsTest, IntrinsicSizesAndTheSizeAttribute) {
  Load(u"<input id=c type=checkbox><input id=t><input id=b type=button value=Go>"
       u"<input id=s size=10><input id=bad size='10;color:red'><input id=huge size=1e12>");
  struct TCase {
    const char16_t* Id;
    float W, H;
  };
  // Ahem at 10px: "Go" is 20 wide.
  for (const TCase& c : {TCase{u"c", 14, 14}, TCase{u"t", 150, 14}, TCase{u"b", 36, 14}}) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    float w = 0, h = 0;
    bool keep = false;
    EXPECT_TRUE(Input(c.Id)->GetIntrinsicSize(w, h, keep));
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
  }
  EXPECT_EQ(Input(u"s")->VirtualSelfStyle(), u"width:10em;");
  EXPECT_EQ(Input(u"s")->BorderRect().Right - Input(u"s")->BorderRect().Left, 100);
  EXPECT_EQ(Input(u"bad")->VirtualSelfStyle(), u"");
  EXPECT_EQ(Input(u"huge")->VirtualSelfStyle(), u"");
}

TEST_F(FormControlsTest, WithoutHostOrInPagedOutputNoEditorIsMade) {
  Load(u"<input id=t value=v>");
  EXPECT_EQ(Input(u"t")->FControl, nullptr);
  Load(u"<input id=t value=v>", true, true);
  EXPECT_EQ(Input(u"t")->FControl, nullptr);
  EXPECT_EQ(Host.Made, 0);
  EXPECT_EQ(Input(u"t")->GetValue(), u"v");
}

TEST_F(FormControlsTest, EditorKindsAndSetUp) {
  Load(u"<input id=t value=hi maxlength=abc placeholder=P style='text-align:center'>"
       u"<input id=p type=password maxlength=5 disabled border=0>"
       u"<input id=n type=number maxvalue=x minvalue=3 valuetype=float decimaldigits=q>"
       u"<input id=n2 type=number><input id=D type=Date><input id=d type=date value=2021-03-05>"
       u"<input id=bad type=date value=yesterday><input id=tm type=time value=07:08>"
       u"<input id=nb style='border:none'>",
       true);
  // A border the style takes away: the editor draws none either.
  EXPECT_EQ(dynamic_cast<ui::TEdit*>(Input(u"nb")->FControl.get())->BorderStyle(), ui::bsNone);
  auto* t = dynamic_cast<ui::TEdit*>(Input(u"t")->FControl.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Text(), u"hi");
  EXPECT_EQ(t->MaxLength(), 0);  // not a whole number: ignored
  EXPECT_EQ(t->TextHint(), u"P");
  EXPECT_EQ(t->Alignment(), ui::taCenter);
  EXPECT_EQ(t->FontSize(), 8);  // 10 px at 96 dpi in points
  EXPECT_EQ(t->FontName(), u"Ahem");
  EXPECT_FALSE(t->Visible());  // until the first paint places it
  auto* p = dynamic_cast<ui::TEdit*>(Input(u"p")->FControl.get());
  EXPECT_EQ(p->PasswordChar(), u'*');
  EXPECT_EQ(p->MaxLength(), 5);
  EXPECT_EQ(p->BorderStyle(), ui::bsNone);
  EXPECT_TRUE(p->ReadOnly());
  EXPECT_TRUE(p->Enabled());
  EXPECT_TRUE(Input(u"p")->GetDisabled());  // the editor is only read-only
  auto* n = dynamic_cast<ui::TNumberBox*>(Input(u"n")->FControl.get());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->MaxValue(), 1000);
  EXPECT_EQ(n->MinValue(), 3);
  EXPECT_EQ(n->Mode(), ui::nbmFloat);
  EXPECT_EQ(n->Decimal(), 2);
  EXPECT_EQ(dynamic_cast<ui::TNumberBox*>(Input(u"n2")->FControl.get())->MaxValue(), 0);
  // The control choice compares exactly: "Date" is an edit box.
  EXPECT_NE(dynamic_cast<ui::TEdit*>(Input(u"D")->FControl.get()), nullptr);
  EXPECT_EQ(Input(u"D")->InputType, itText);
  auto* d = dynamic_cast<ui::TDateTimePicker*>(Input(u"d")->FControl.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Input(u"d")->GetValue(), u"2021-03-05");
  Input(u"d")->SetValue(u"2020-02-29");
  EXPECT_EQ(Input(u"d")->GetValue(), u"2020-02-29");
  EXPECT_THROW(Input(u"d")->SetValue(u"2020-02-30"), EConvertError);
  EXPECT_EQ(Input(u"d")->GetAttribute(u"value"), u"2020-02-29");
  EXPECT_EQ(dynamic_cast<ui::TDateTimePicker*>(Input(u"bad")->FControl.get())->DateTime(), 0);
  EXPECT_EQ(Input(u"tm")->GetValue(), u"07:08:00");
}

TEST_F(FormControlsTest, TypingRaisesChangeAndFocusSetsPseudoClasses) {
  Load(u"<form id=f><input id=t onchange=form.changed onfocus=form.focused onblur=form.blurred></form>", true);
  TInputElement* t = Input(u"t");
  auto* edit = dynamic_cast<ui::TEdit*>(t->FControl.get());
  ASSERT_NE(edit, nullptr);
  edit->SetText(u"typed");
  edit->OnChange();
  EXPECT_EQ(t->GetAttribute(u"value"), u"typed");
  EXPECT_EQ(t->GetValue(), u"typed");
  Click(t);  // a release focuses the editor
  EXPECT_TRUE(t->Focused());
  EXPECT_TRUE(HasPseudoClass(t, pcFocus));
  EXPECT_TRUE(HasPseudoClass(ById(u"f"), pcFocusWithin));
  edit->KillFocus();
  EXPECT_FALSE(HasPseudoClass(t, pcFocus));
  EXPECT_FALSE(HasPseudoClass(ById(u"f"), pcFocusWithin));
  EXPECT_EQ(Events, (std::vector<std::string>{"change:t", "focus:t", "blur:t"}));
}

TEST_F(FormControlsTest, EditorsFollowLayoutScaleAndDisplay) {
  Load(u"<div id=w style='padding:5px'>x<input id=t style='border:2px solid;padding:1px'></div>", true);
  TInputElement* t = Input(u"t");
  ui::TFormControl& c = *t->FControl;
  // A CSS border: a borderless editor as high as its font plus 4.
  EXPECT_EQ(c.BorderStyle(), ui::bsNone);
  EXPECT_EQ(c.Height(), c.FontHeight() + 4);
  t->UpdateScrollBars();
  EXPECT_EQ(c.Left(), t->GetClientLeft());
  EXPECT_EQ(c.Top(), t->GetClientTop());
  EXPECT_EQ(c.Width(), int(t->InnerWidth));
  EXPECT_TRUE(c.Visible());
  const int left = c.Left();
  Doc->Surface->SetScaleFactor(2);
  t->UpdateScrollBars();
  EXPECT_EQ(c.Left(), 2 * left);
  EXPECT_EQ(c.Width(), 2 * int(t->InnerWidth));
  Doc->Surface->SetScaleFactor(1);
  ById(u"w")->SetAttribute(u"style", u"display:none");
  Doc->CalcSize(800, 600);
  EXPECT_FALSE(c.Visible());
  // A rebuild frees every control.
  Doc.reset();
}

TEST_F(FormControlsTest, SelectCombosListsAndValues) {
  Load(u"<style>select{font-size:16px}</style>"
       u"<select id=c><option value=a>A</option><option selected>B</option><option value=c><b>C</b></option></select>"
       u"<select id=l size=3 multiple><option value=1 selected>one</option><option value=2>two</option>"
       u"<option value=3 selected>three</option></select>"
       u"<select id=x size=x><option>p</option></select>"
       u"<select id=f><option>one</option><option>two</option></select>"
       u"<select id=u><option value=1>one<option>two<optgroup><option>three</select>",
       true);
  // Options written without end tags are siblings, each an item of its own;
  // a group without a label heads its options with an empty row.
  auto* u = ById<TSelectElement>(u"u");
  ASSERT_NE(u->FComboBox, nullptr);
  EXPECT_EQ(u->FComboBox->Items(), (std::vector<String>{u"one", u"two", u"", u"three"}));
  EXPECT_TRUE(u->FComboBox->IsHeading(2));
  // A drop-down with no selected option shows and answers its first.
  auto* f = ById<TSelectElement>(u"f");
  ASSERT_NE(f->FComboBox, nullptr);
  EXPECT_EQ(f->FComboBox->ItemIndex(), 0);
  EXPECT_EQ(f->GetValue(), u"one");
  auto* c = ById<TSelectElement>(u"c");
  ASSERT_NE(c->FComboBox, nullptr);
  EXPECT_EQ(c->FComboBox->DropDownCount(), 20);
  EXPECT_EQ(c->FComboBox->Items(), (std::vector<String>{u"A", u"B", u"<b>C</b>"}));  // option markup
  EXPECT_EQ(c->FComboBox->ItemIndex(), 1);
  EXPECT_EQ(c->GetValue(), u"B");  // no value: the text
  c->FComboBox->SetItemIndex(0);
  c->FComboBox->OnChange();
  EXPECT_EQ(c->GetValue(), u"a");
  EXPECT_EQ(c->GetNode(0)->GetAttribute(u"selected"), u"true");
  EXPECT_FALSE(c->GetNode(1)->HasAttribute(u"selected"));
  EXPECT_EQ(c->GetDisplayValue(), u"B");  // the markup's selection
  c->SetValue(u"C");
  EXPECT_EQ(c->FComboBox->ItemIndex(), 2);

  auto* l = ById<TSelectElement>(u"l");
  ASSERT_NE(l->FListBox, nullptr);
  EXPECT_EQ(l->Control->Height(), 48);  // size 3 at 16 px
  EXPECT_EQ(l->GetValue(), u"1,3");
  float w = 0, h = 0;
  bool keep = true;
  l->GetIntrinsicSize(w, h, keep);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(w, 5 * 16 + 24);  // the widest option plus 24
  // A size that is not a number still makes a list box, of the platform's height.
  auto* x = ById<TSelectElement>(u"x");
  ASSERT_NE(x->FListBox, nullptr);
  EXPECT_EQ(x->Control->Height(), ui::TListBox().Height());
  // The kind stays the one the control was made with.
  x->SetAttribute(u"size", u"");
  x->AfterParse();
  EXPECT_FALSE(x->FIsCombo);
  EXPECT_EQ(x->GetValue(), u"");
}

// Options inside optgroup elements are options of the select, in document
// order, each group heading its options with its label: a heading is shown
// but never chosen, found by no value, and a choice anywhere moves the
// options' "selected" marks, inside groups too.
TEST_F(FormControlsTest, SelectOptionsInsideGroups) {
  Load(u"<select id=g><optgroup label='Fruit & <nuts>'><option value=a>Apple<option value=b selected>Banana"
       u"</optgroup><option value=z>Zed<optgroup label=Veg><option>Kale</select>"
       u"<select id=d><optgroup label=G><option>first</optgroup></select>"
       u"<select id=m size=5 multiple><optgroup label=G><option value=1 selected>one<option value=2>two</optgroup>"
       u"<optgroup label=H><option value=3 selected>three</select>"
       u"<select id=s size=4><optgroup label=G><option value=1>one</optgroup></select>",
       true);
  auto* g = ById<TSelectElement>(u"g");
  ASSERT_NE(g->FComboBox, nullptr);
  EXPECT_EQ(g->FComboBox->Items(),
            (std::vector<String>{u"Fruit & <nuts>", u"Apple", u"Banana", u"Zed", u"Veg", u"Kale"}));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g->FComboBox->IsHeading(i), i == 0 || i == 4) << i;
  EXPECT_EQ(g->FComboBox->ItemIndex(), 2);
  EXPECT_EQ(g->GetValue(), u"b");
  EXPECT_EQ(g->GetDisplayValue(), u"Banana");
  g->SetValue(u"z");
  EXPECT_EQ(g->FComboBox->ItemIndex(), 3);
  g->FComboBox->OnChange();
  TElement* zed = nullptr;
  TElement* banana = nullptr;
  for (THtNode* n = g; n; n = n->NextNode()) {
    if (n->GetAttribute(u"value") == u"z") zed = dynamic_cast<TElement*>(n);
    if (n->GetAttribute(u"value") == u"b") banana = dynamic_cast<TElement*>(n);
  }
  ASSERT_TRUE(zed && banana);
  EXPECT_EQ(zed->GetAttribute(u"selected"), u"true");
  EXPECT_FALSE(banana->HasAttribute(u"selected"));
  g->SetValue(u"");  // a heading's empty value finds the option without one
  EXPECT_EQ(g->FComboBox->ItemIndex(), 5);
  EXPECT_EQ(g->GetValue(), u"Kale");

  // A drop-down without a selected option shows its first option, not the
  // heading before it.
  auto* d = ById<TSelectElement>(u"d");
  ASSERT_NE(d->FComboBox, nullptr);
  EXPECT_EQ(d->FComboBox->ItemIndex(), 1);
  EXPECT_EQ(d->GetValue(), u"first");

  auto* m = ById<TSelectElement>(u"m");
  ASSERT_NE(m->FListBox, nullptr);
  EXPECT_EQ(m->FListBox->Count(), 5);
  EXPECT_TRUE(m->FListBox->IsHeading(0) && m->FListBox->IsHeading(3));
  EXPECT_EQ(m->GetValue(), u"1,3");

  // A press on a list box's heading leaves its choice as it was.
  auto* s = ById<TSelectElement>(u"s");
  ASSERT_NE(s->FListBox, nullptr);
  s->FListBox->SetItemIndex(0);
  s->FListBox->OnClick();
  EXPECT_EQ(s->FListBox->ItemIndex(), -1);
  EXPECT_EQ(s->GetValue(), u"");
}

// A press on a drop-down's box, outside the control laid over its content
// (its padding, its border), opens the list as a press on the control does.
TEST_F(FormControlsTest, APressOnADropDownsBoxOpensIt) {
  Load(u"<select id=s style='padding:8px;border:1px solid'><option>a</option></select>"
       u"<select id=l size=2><option>a</option></select>",
       true);
  auto* s = ById<TSelectElement>(u"s");
  ASSERT_NE(s->FComboBox, nullptr);
  s->Control->SetVisible(true);
  EXPECT_FALSE(s->FComboBox->DroppedDown());
  Click(s);
  EXPECT_TRUE(s->FComboBox->DroppedDown());
  EXPECT_TRUE(s->Control->Focused());
  // Disabled, it stays shut.
  s->FComboBox->SetDroppedDown(false);
  s->SetDisabled(true);
  Click(s);
  EXPECT_FALSE(s->FComboBox->DroppedDown());
}

// A button's width and height are its whole box, as in a browser: a round
// 32 x 32 button stays 32 x 32, its padding and border inside.
TEST_F(FormControlsTest, ButtonsAreSizedByTheirBorderBox) {
  Load(u"<button id=b style='width:32px;height:32px;border-radius:50%'>X</button>");
  TElement* b = ById(u"b");
  ASSERT_NE(b, nullptr);
  const TRectF r = b->BorderRect();
  EXPECT_EQ(r.Right - r.Left, 32);
  EXPECT_EQ(r.Bottom - r.Top, 32);
}

// A select's widest option is measured again only when its options or its
// font change; each change shows in the width.
TEST_F(FormControlsTest, SelectMeasuresItsOptionsOnChange) {
  Load(u"<select id=s style='font-size:16px'><option>abc</option></select>", true);
  auto* s = ById<TSelectElement>(u"s");
  EXPECT_EQ(s->FMaxItemWidth, 3 * 16);
  s->AddString(u"abcdef", u"");
  Doc->CalcSize(800, 600);
  EXPECT_EQ(s->FMaxItemWidth, 6 * 16);
  s->SetAttribute(u"style", u"font-size:10px");
  Doc->CalcSize(800, 600);
  EXPECT_EQ(s->FMaxItemWidth, 6 * 10);
  s->SetInnerHTML(u"<option>ab</option>");
  Doc->CalcSize(800, 600);
  EXPECT_EQ(s->FMaxItemWidth, 2 * 10);
}

TEST_F(FormControlsTest, TextAreaSizesTextAndChange) {
  Load(u"<style>textarea{font-size:16px}</style>"
       u"<textarea id=a cols=40 rows=5 onchange=form.changed>line 1\nline 2</textarea>"
       u"<textarea id=b cols=1e12 rows=-5 style='overflow-y:hidden'></textarea>"
       u"<textarea id=c cols=99999999 rows=99999999></textarea>",
       true);
  auto* a = ById<TTextAreaElement>(u"a");
  ASSERT_NE(a->Control, nullptr);
  EXPECT_EQ(a->Control->Width(), 320);
  EXPECT_EQ(a->Control->Height(), 95);  // five rows of the 16 px font's 19 px lines
  EXPECT_EQ(a->Control->ScrollBars(), ui::ssVertical);
  EXPECT_EQ(a->GetValue(), u"line 1\nline 2");
  float w = 0, h = 0;
  bool keep = true;
  a->GetIntrinsicSize(w, h, keep);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 97);
  a->Control->SetText(u"x");
  a->Control->OnChange();
  EXPECT_EQ(Events, std::vector<std::string>{"change:a"});
  auto* b = ById<TTextAreaElement>(u"b");
  EXPECT_EQ(b->FCols, 0);
  EXPECT_EQ(b->Control->ScrollBars(), ui::ssNone);
  auto* c = ById<TTextAreaElement>(u"c");
  EXPECT_EQ(c->Control->Width(), ui::MaxControlExtent);
  EXPECT_EQ(c->Control->Height(), ui::MaxControlExtent);
  // Without a memo the value is not stored.
  Load(u"<textarea id=a>t</textarea>");
  ById<TTextAreaElement>(u"a")->SetValue(u"x");
  EXPECT_EQ(ById<TTextAreaElement>(u"a")->GetValue(), u"");
}

// A text area sized by the page: the memo takes the box layout gives it,
// and one the page leaves alone keeps its own size.
TEST_F(FormControlsTest, TextAreaMemoTakesTheLayoutBox) {
  Load(u"<div style='width:500px'><textarea id=a style='width:100%;box-sizing:border-box;height:70px'>"
       u"</textarea><textarea id=b cols=40 rows=5 style='font-size:16px'></textarea></div>",
       true);
  for (const char16_t* id : {u"a", u"b"}) {
    auto* t = ById<TTextAreaElement>(id);
    ASSERT_NE(t->Control, nullptr);
    t->UpdateScrollBars();
    t->UpdateScrollBars();  // a second placing changes nothing
    EXPECT_EQ(t->Control->Width(), int(std::lround(t->InnerWidth))) << StringToUtf8(id);
    EXPECT_EQ(t->Control->Height(), int(std::lround(t->InnerHeight)) - 2) << StringToUtf8(id);
  }
  EXPECT_GT(ById<TTextAreaElement>(u"a")->Control->Width(), 480);
  EXPECT_EQ(ById<TTextAreaElement>(u"b")->Control->Width(), 320);
  EXPECT_EQ(ById<TTextAreaElement>(u"b")->Control->Height(), 95);
}

// A control's percentage width is a share of the box it stands in, also
// when that box is a flex item whose width the row settles after the
// control was first sized: each control is as wide as in a block of the
// item's width.
TEST_F(FormControlsTest, PercentWidthInFlexItem) {
  const String controls =
      u"<textarea id=t style='width:100%;box-sizing:border-box'></textarea>"
      u"<input id=i style='width:100%;box-sizing:border-box'><input id=h style='width:50%'>"
      u"<select id=s style='width:100%'><option>x</select>";
  for (bool hosted : {false, true}) {
    Load(u"<div style='width:580px'>" + controls + u"</div>", hosted);
    std::vector<float> block;
    for (const char16_t* id : {u"t", u"i", u"h", u"s"}) block.push_back(ById(id)->InnerWidth);
    EXPECT_FLOAT_EQ(block[1], 580 - ById(u"i")->InnerDeltaX() - ById(u"i")->OuterDeltaX() + ById(u"i")->MarginLeft +
                                  ById(u"i")->MarginRight)
        << hosted;
    Load(u"<div style='display:flex;width:600px'><div style='width:20px;flex-shrink:0'></div>"
         u"<div id=m style='flex:1'>" + controls + u"</div></div>",
         hosted);
    ASSERT_FLOAT_EQ(ById(u"m")->InnerWidth, 580) << hosted;
    int k = 0;
    for (const char16_t* id : {u"t", u"i", u"h", u"s"})
      EXPECT_FLOAT_EQ(ById(id)->InnerWidth, block[size_t(k++)]) << StringToUtf8(id) << " hosted " << hosted;
  }
}

TEST_F(FormControlsTest, LabelsActOnTheirInputOncePerClick) {
  Load(u"<label id=l for=c>text</label><input id=c type=checkbox>"
       u"<label id=m><input id=i type=checkbox> inside</label>"
       u"<label id=self for=self>me</label><label id=p for=q>p</label><label id=q for=p>q</label>");
  // A click on a label: its press reaches the target, whose own pointer
  // step makes it active; the release then reaches it too.
  const auto clickLabel = [](TElement* Label, TElement* Target) {
    bool ignore = false;
    Label->DoMouseDown(0, 0, true, ignore, 0);
    Target->SetPseudoClass(pcActive, true, false);
    Label->DoMouseDown(0, 0, false, ignore, 0);
    Target->SetPseudoClass(pcActive, false, false);
  };
  clickLabel(ById(u"l"), Input(u"c"));
  EXPECT_TRUE(Input(u"c")->Checked());
  clickLabel(ById(u"l"), Input(u"c"));
  EXPECT_FALSE(Input(u"c")->Checked());
  clickLabel(ById(u"m"), Input(u"i"));
  EXPECT_TRUE(Input(u"i")->Checked());
  // A click on the check box inside: the box first (deeper), then its label,
  // which finds it active on the press and no longer on the release.
  TInputElement* i = Input(u"i");
  bool ignore = false;
  i->DoMouseDown(0, 0, true, ignore, 0);
  i->SetPseudoClass(pcActive, true, false);
  ById(u"m")->DoMouseDown(0, 0, true, ignore, 0);
  i->DoMouseDown(0, 0, false, ignore, 0);
  i->SetPseudoClass(pcActive, false, false);
  ById(u"m")->DoMouseDown(0, 0, false, ignore, 0);
  EXPECT_FALSE(i->Checked());  // toggled once
  // Chains of labels end.
  Click(ById(u"self"));
  Click(ById(u"p"));
}

// Text directly inside a flex label stands beside the check box as an item
// of its own, not on a line under it; a click on the text reaches the label,
// which checks the box, and a drag over it selects that text.
TEST_F(FormControlsTest, AFlexLabelsLooseTextStandsBesideItsBoxAndChecksIt) {
  Load(u"<label id=l style='display:flex;width:300px'><input id=c type=checkbox> Email me</label>"
       u"<div style='display:flex'><b>x</b>after</div>");
  THtObject target;
  Doc->Draw(&target, TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 0, 0, 0);
  TElement* label = ById(u"l");
  TElement* text = AsElement(label->GetNode(label->Count() - 1));
  ASSERT_TRUE(text && text->IsText() && text->LineBlocks.Count() > 0);
  TInputElement* box = Input(u"c");
  const TRectF run = text->LineBlocks.Get(0)->RealRect();
  const float boxRight = box->RealLeft() + box->OuterRect.Right;
  EXPECT_GE(run.Left, boxRight);
  EXPECT_LT(run.Top, box->RealTop() + box->OuterRect.Bottom);
  const int x = int(run.Left + 15), y = int((run.Top + run.Bottom) / 2);
  Doc->OnMouseDown(x, y, true, ssLeft);
  Doc->OnMouseDown(x, y, false, ssLeft);
  EXPECT_TRUE(box->Checked());
  Doc->OnMouseDown(x, y, true, ssLeft);
  Doc->OnMouseDown(x, y, false, ssLeft);
  EXPECT_FALSE(box->Checked());
  Doc->EnableSelection = true;
  Doc->OnMouseDown(int(run.Left) + 1, y, true, ssLeft);
  const int end = int(text->LastRun()->RealRect().Right) - 1;
  Doc->OnMouseMove(end, y, ssLeft);
  Doc->OnMouseDown(end, y, false, ssLeft);
  EXPECT_EQ(Doc->Selection.StartElement(), text);
  EXPECT_EQ(StringToUtf8(Doc->GetSelectedText()), "Email me");
}

// The placing pass before each paint reaches the fields, drop-downs and
// memos in table cells, nested tables and cells' flex rows too: each is
// shown over its content box. A table with no control inside is not walked.
TEST_F(FormControlsTest, ControlsInTableCellsArePlacedBeforeEachPaint) {
  Load(u"<p>above</p><table id=tb><tr><td><select id=s><option>Alpha option</option></select></td>"
       u"<td><input id=t value='typed text'></td><td><textarea id=a>area text</textarea></td></tr>"
       u"<tr><td><table><tr><td><div style='display:flex'><input id=n type=number></div></td></tr></table></td></tr>"
       u"</table><table id=plain><tr><td>x</td></tr></table>",
       true);
  Doc->UpdateScrollBars();
  for (const char16_t* id : {u"s", u"t", u"a", u"n"}) {
    SCOPED_TRACE(StringToUtf8(id));
    TElement* e = ById(id);
    ui::TFormControl* c = nullptr;
    if (auto* i = dynamic_cast<TInputElement*>(e)) c = i->FControl.get();
    if (auto* sel = dynamic_cast<TSelectElement*>(e)) c = sel->Control.get();
    if (auto* t = dynamic_cast<TTextAreaElement*>(e)) c = t->Control.get();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Visible());
    EXPECT_EQ(c->Left(), e->GetClientLeft());
    EXPECT_EQ(c->Top(), e->GetClientTop());
    EXPECT_GT(c->Top(), 0);
  }
  EXPECT_TRUE(ById(u"tb")->ScrollPassEntersChildren());
  EXPECT_FALSE(ById(u"plain")->ScrollPassEntersChildren());
  // A cell laid out alone after it made its first control tells its table.
  Load(u"<table id=tb><tr><td id=c>x</td><td>y</td></tr></table>", true);
  ById(u"c")->SetInnerHTML(u"<input id=t>");
  Doc->CalcSize(800, 600);
  Doc->UpdateScrollBars();
  ASSERT_NE(Input(u"t")->FControl, nullptr);
  EXPECT_TRUE(Input(u"t")->FControl->Visible());
  EXPECT_EQ(Input(u"t")->FControl->Top(), Input(u"t")->GetClientTop());
}

// A box the page paints over a control (a fixed backdrop under a modal, a
// drop-down opened over a field) hides the control's widget, which would
// show through it and take its clicks; the engine paints the control's
// picture in its place instead, under what covers it. Controls nothing
// covers, those in the modal and one under a box that paints nothing keep
// their widgets; the backdrop taken away gives them back.
TEST_F(FormControlsTest, ControlsUnderLaterBoxesGiveWayToThem) {
  Load(u"<input id=a value=first><select id=s><option>Portugal</option></select><textarea id=m>memo</textarea>"
       u"<div style='height:100px'></div><input id=free value=free>"
       u"<div style='position:relative;height:100px'><input id=under value=under>"
       u"<div style='position:absolute;left:20px;top:5px;width:40px;height:40px;background:#fff'>menu</div></div>"
       u"<input id=glass value=glass>"
       u"<div style='position:relative;top:-30px;height:40px'></div>"
       u"<div id=back style='position:fixed;left:0;top:0;width:700px;height:90px;background:rgba(0,0,0,.6);"
       u"z-index:100'></div>"
       u"<div style='position:fixed;left:20px;top:10px;width:200px;padding:10px;background:#fff;z-index:101'>"
       u"<input id=in value=inside></div>",
       true);
  auto draw = [&] {
    THtObject target;
    Doc->Draw(&target, TRect(0, 0, 800, 600), TRect(0, 0, 800, 600), 0, 0, 0);
  };
  auto control = [&](StringView Id) -> ui::TFormControl* {
    TElement* e = ById(Id);
    if (auto* i = dynamic_cast<TInputElement*>(e)) return i->FControl.get();
    if (auto* sel = dynamic_cast<TSelectElement*>(e)) return sel->Control.get();
    if (auto* t = dynamic_cast<TTextAreaElement*>(e)) return t->Control.get();
    return nullptr;
  };
  draw();
  auto* trace = dynamic_cast<TTraceCanvas*>(Doc->Surface.get());
  ASSERT_NE(trace, nullptr);
  trace->Calls.clear();
  draw();
  for (const auto& [id, shown] : std::vector<std::pair<const char16_t*, bool>>{
           {u"a", false}, {u"s", false}, {u"m", false}, {u"under", false}, {u"free", true}, {u"glass", true},
           {u"in", true}}) {
    SCOPED_TRACE(StringToUtf8(id));
    ui::TFormControl* c = control(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Visible(), shown);
    EXPECT_EQ(dynamic_cast<TBaseInputElement*>(ById(id))->FControlCovered, !shown);
  }
  // The hidden widgets' pictures, and none of the shown ones.
  auto drawn = [&](const std::string& Text) {
    for (const std::string& call : trace->Calls)
      if (call.rfind("DrawString \"" + Text + "\"", 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(drawn("first"));
  EXPECT_TRUE(drawn("Portugal"));
  EXPECT_TRUE(drawn("memo"));
  EXPECT_FALSE(drawn("free"));
  EXPECT_FALSE(drawn("inside"));
  // The backdrop and the modal go: every widget shows again.
  ById(u"back")->SetAttribute(u"style", u"display:none");
  ById(u"in")->Parent()->SetAttribute(u"style", u"display:none");
  Doc->CalcSize(800, 600);
  draw();
  for (const char16_t* id : {u"a", u"s", u"m", u"free"}) {
    SCOPED_TRACE(StringToUtf8(id));
    EXPECT_TRUE(control(id)->Visible());
  }
}

// A drop-down of no set width is as wide as its longest item beside its
// arrow: where the widget asks for more than the engine's room for the
// arrow, it gets it, so "Amy" is not cut to "A...". A set width holds.
TEST_F(FormControlsTest, ADropDownOfNoWidthShowsItsLongestItemWhole) {
  Host.ComboNaturalWidth = 400;
  Load(u"<select id=s><option>Amy</option><option>Bo</option></select>"
       u"<select id=w style='width:90px'><option>Amy</option></select>",
       true);
  auto* s = ById<TSelectElement>(u"s");
  ASSERT_NE(s->Control, nullptr);
  EXPECT_EQ(s->Control->Width(), 400);
  EXPECT_NEAR(s->InnerWidth, 400, 1);
  EXPECT_NEAR(ById<TSelectElement>(u"w")->InnerWidth, 90, 1);
  // A widget that asks for less keeps the engine's room.
  Host.ComboNaturalWidth = 5;
  Load(u"<select id=s><option>Amy</option></select>", true);
  EXPECT_GT(ById<TSelectElement>(u"s")->Control->Width(), 5);
}

// What the page says of a field's frame and ground reaches its widget: a
// date or number field inside the page's border has no frame of its own (a
// frame in a frame, the page's colour between), and a field whose ground
// the page takes away is transparent, as one the page paints is not.
TEST_F(FormControlsTest, FieldsTakeThePagesFrameAndGround) {
  Load(u"<input id=d type=date style='border:1px solid;padding:6px'><input id=n type=number style='border:1px solid'>"
       u"<input id=p type=date><input id=t style='border:0;background:transparent'>"
       u"<input id=c style='background:#fff'><input id=plain>",
       true);
  struct TCase {
    const char16_t* Id;
    ui::TBorderStyle Frame;
    bool Transparent;
  } const cases[] = {{u"d", ui::bsNone, false}, {u"n", ui::bsNone, false}, {u"p", ui::bsSingle, false},
                     {u"t", ui::bsNone, true},  {u"c", ui::bsSingle, false}, {u"plain", ui::bsSingle, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUtf8(c.Id));
    ASSERT_NE(Input(c.Id)->FControl, nullptr);
    EXPECT_EQ(Input(c.Id)->FControl->BorderStyle(), c.Frame);
    EXPECT_EQ(Input(c.Id)->FControl->Transparent(), c.Transparent);
  }
}

// A text field of a set height gets that height for its editor, which
// fills the content box wherever the line or the flex row puts it; without
// one the editor keeps its own height.
TEST_F(FormControlsTest, AFieldsSetHeightIsItsEditors) {
  Load(u"<div style='display:flex;align-items:center;height:60px'><input id=t style='height:38px'>"
       u"<input id=b style='height:30px;padding:0 8px;border:1px solid;box-sizing:border-box'>"
       u"<input id=p></div>",
       true);
  for (const char16_t* id : {u"t", u"b", u"p"}) {
    SCOPED_TRACE(StringToUtf8(id));
    TInputElement* e = Input(id);
    ASSERT_NE(e->FControl, nullptr);
    e->UpdateScrollBars();
    Doc->CalcSize(800, 600);
    e->UpdateScrollBars();
    EXPECT_EQ(e->FControl->Top(), e->GetClientTop());
    if (e->HasAttribute(u"style")) {
      EXPECT_EQ(e->FControl->Height(), int(std::lround(e->InnerHeight)));
    }
  }
  EXPECT_EQ(Input(u"t")->FControl->Height(), 38 - int(std::lround(Input(u"t")->InnerDeltaY())));
  EXPECT_EQ(Input(u"b")->FControl->Height(), 28);
  EXPECT_EQ(Input(u"b")->GetClientTop(), 16);
}

// A drop-down or a memo sized by its own content counts in the width of a
// box that shrinks to fit: the box is at least as wide as the control's
// border box, in a flex row, an inline block, a float, a table cell and an
// absolute box alike.
TEST_F(FormControlsTest, ControlsCountInShrinkToFitWidths) {
  const String containers[] = {
      u"<div style='display:flex;gap:16px'><div id=box><label style='display:block'>X</label>%s</div><div>x</div></div>",
      u"<span id=box style='display:inline-block'>X<br>%s</span>",
      u"<div id=box style='float:left'>X<br>%s</div>",
      u"<table><tr><td id=box>X<br>%s</td><td>x</td></tr></table>",
      u"<div id=box style='position:absolute;top:100px'>X<br>%s</div>",
  };
  const String controls[] = {u"<select id=c><option>xxxxxxxxxx</option><option>xx</option></select>",
                             u"<textarea id=c cols=30 rows=2>x</textarea>"};
  for (bool hosted : {true, false})
    for (const String& box : containers)
      for (const String& control : controls) {
        String page = box;
        page.replace(page.find(u"%s"), 2, control);
        SCOPED_TRACE(StringToUtf8(page) + (hosted ? " hosted" : ""));
        Load(page, hosted);
        TElement* c = ById(u"c");
        TElement* b = ById(u"box");
        if (hosted && dynamic_cast<TSelectElement*>(c)) {
          EXPECT_EQ(c->InnerWidth, 10 * 10 + 24);
        }
        if (!hosted) continue;  // without a host a drop-down fills its container
        EXPECT_GT(c->InnerWidth, 50);
        EXPECT_GE(b->InnerWidth, c->InnerWidth + c->InnerDeltaX() + c->OuterDeltaX() - 0.5f);
      }
}

// A check box in a flex row beside text long enough to wrap keeps its own
// size: an item replaced by a control never shrinks below it.
TEST_F(FormControlsTest, ACheckBoxInAFlexLabelKeepsItsSize) {
  for (bool hosted : {false, true}) {
    Load(u"<label style='display:flex;gap:8px;width:260px'><input id=c type=checkbox>"
         u" I agree to the terms of sale and the privacy notice</label>"
         u"<div style='display:flex;width:100px'><input id=r type=radio><span>xxxxxxxxxxxxxxxxxxxxx</span></div>",
         hosted);
    EXPECT_EQ(Input(u"c")->InnerWidth, 14) << hosted;
    EXPECT_EQ(Input(u"r")->InnerWidth, 14) << hosted;
  }
}

TEST_F(FormControlsTest, FieldsetNotchLeavesTheLegendsWidth) {
  Load(u"<fieldset id=f><legend id=l>ab</legend>x</fieldset>"
       u"<fieldset id=r><legend id=rl align=right>abc</legend>x</fieldset><fieldset id=n>x</fieldset>");
  auto* f = ById<TFieldSetElement>(u"f");
  ASSERT_EQ(f->FLegend, ById(u"l"));
  float x1 = 0, x2 = 0;
  ASSERT_TRUE(f->NotchEnds(x1, x2));
  EXPECT_EQ(x1, 20);
  EXPECT_EQ(x2, 40);
  auto* r = ById<TFieldSetElement>(u"r");
  ASSERT_TRUE(r->NotchEnds(x1, x2));
  const TRectF border = r->BorderRect(), legend = r->FLegend->BorderRect();
  EXPECT_EQ(border.Left + x1, legend.Left - 3);
  EXPECT_EQ(border.Left + x2, legend.Right + 3);
  EXPECT_FALSE(ById<TFieldSetElement>(u"n")->NotchEnds(x1, x2));
  // The legend leaves: the reference goes.
  f->DeleteChild(f->FLegend);
  EXPECT_FALSE(f->NotchEnds(x1, x2));
}

TEST_F(FormControlsTest, CommentsHaveNoDisplay) {
  Load(u"<p id=p>a<!-- hidden -->b</p>");
  for (THtNode* n = ById(u"p")->GetNode(0); n; n = n->NextSibling())
    if (auto* c = dynamic_cast<THtCommentElement*>(n)) {
      ASSERT_NE(c->Style(), nullptr);
      EXPECT_EQ(c->Style()->Display(), dsNone);
      return;
    }
  FAIL() << "no comment element";
}

TEST_F(FormControlsTest, FramesetsKeepTheirListsAndFrameBook) {
  Load(u"<frameset id=s rows='100,*,20%'><frame id=a src=a.html>text<frame id=b><frameset id=c cols='25%, 75%'>"
       u"</frameset></frameset>");
  auto* s = ById<TFrameSetElement>(u"s");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Rows.size(), 3u);
  EXPECT_TRUE(s->IsRows);
  EXPECT_EQ(s->Rows[0].FValue, 100);
  EXPECT_TRUE(s->Rows[1].GetAuto());
  EXPECT_EQ(s->Rows[2].FMUnit, muPercent);
  auto* c = ById<TFrameSetElement>(u"c");
  ASSERT_EQ(c->Rows.size(), 2u);
  EXPECT_FALSE(c->IsRows);
  EXPECT_EQ(c->Rows[1].FValue, 75);
  EXPECT_EQ(ById(u"a")->Content(), u"a.html");
  EXPECT_EQ(s->FrameIndex(ById(u"b")), 1);
  EXPECT_EQ(s->FrameIndex(c), 2);
  EXPECT_EQ(s->FrameIndex(s), -1);
  EXPECT_EQ(s->FrameSize(ById(u"b")), 0);
  s->Sizes = {100, 200, 50};
  EXPECT_EQ(s->FrameLeft(c), 300);
  s->UpdateSize(ById(u"a"), 0, 120);
  EXPECT_EQ(s->Sizes, (std::vector<int>{120, 180, 50}));
  s->UpdateSize(c, 0, 10);  // the last frame has no neighbour
  EXPECT_EQ(s->Sizes, (std::vector<int>{120, 180, 50}));
}

TEST(FormSupportTest, DatesAndTimesInFixedText) {
  EXPECT_EQ(DateToStr(StrToDate(u"0099-12-31")), u"0099-12-31");
  EXPECT_EQ(TimeToStr(StrToTime(u"23:59:59")), u"23:59:59");
  for (const char16_t* bad : {u"2021-3-5", u"2021-02-29", u"", u"2021/03/05"}) EXPECT_THROW(StrToDate(bad), EConvertError);
  for (const char16_t* bad : {u"24:00", u"7:08", u"07:60", u"07:08:"}) EXPECT_THROW(StrToTime(bad), EConvertError);
  int v = 0;
  EXPECT_TRUE(TryStrToInt(u" -12 ", v));
  EXPECT_EQ(v, -12);
  for (const char16_t* bad : {u"1e12", u"99999999999", u"12px", u"-", u""}) EXPECT_FALSE(TryStrToInt(bad, v));
}

}  // namespace ht::testing
