// The edit oracle with the table and SVG elements: the inserted tables and
// drawings are real ones, column drags resize real columns and grid steps
// insert and delete rows and columns. An edited document must lay out as a
// fresh parse of its markup, and a second layout must change nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/element_registry.h"
#include "elements/table_element.h"
#include "layout/box_dump.h"
#include "support/ahem_canvas.h"
#include "support/edit_script.h"
#include "support/grid_edit.h"

namespace ht::testing {

namespace {

// Only tests declared with TEST_F on this fixture run with the grid hook set; the plain
// ElementEdits tests leave it as they find it. A new test that replays or draws edit steps belongs
// on this fixture, so that its grid steps have GridEditStep to call.
class EditSequencesWithElements : public ::testing::Test {
 protected:
  // GridEdit() returns a reference to state held outside the fixture, so this assignment is seen
  // by all code in the process until TearDown undoes it. The edit script can thus reach table code
  // without being handed it by each test.
  void SetUp() override { GridEdit() = GridEditStep; }
  // gtest runs TearDown even after a fatal assertion in the test body, so the hook does not leak
  // into tests that run later in the same binary.
  void TearDown() override { GridEdit() = nullptr; }
};

const char16_t* const kHead = u"<!DOCTYPE html><html><head><style>body{margin:0;font:10px/1 Ahem}</style></head><body>";

// Finds an element by walking the whole tree in document order, starting at the document node
// itself. With duplicate ids the first one wins. The result is a plain pointer into the tree, good
// only as long as the element lives, so callers look an element up again after an edit that may
// have replaced it.
TElement* byId(THtDocument& Doc, StringView Id) {
  // The walk ends at the first node whose id matches, even if that node is not a TElement: the
  // cast then gives null and no later node is tried.
  for (THtNode* n = &Doc; n; n = n->NextNode())
    if (n->GetAttribute(u"id") == Id) return dynamic_cast<TElement*>(n);
  // Null also means that no node carries the id; the tests assert on the result before using it
  // where markup or an edit could have lost the element.
  return nullptr;
}

// The boxes, then every node's tag and the class of object it is: a fresh
// parse makes each node of the class its tag is registered for.
std::string picture(THtDocument& Doc) {
  // The dump reads the boxes of the last layout, so CalcSize must have run on the document after
  // its latest change.
  std::string out = LayoutDump(Doc);
  // The class is listed beside the tag because boxes alone can agree by chance. A node with the
  // tag span that is still an object of the drawing's class shows up here even if its box has the
  // right size.
  for (THtNode* n = &Doc; n; n = n->NextNode())
    out += StringToUtf8(n->Tag()) + " " + std::string(n->ClassRefOf()->ClassName()) + "\n";
  return out;
}

}  // namespace

// Edits of tables, drawings and their parts: the edited document lays out,
// and is made of the same kinds of element, as a fresh parse of its markup.
TEST(ElementEdits, LayOutAsAFreshParse) {
  // One row per edit. Each starts from its own small page, so a row can be added, moved or removed
  // without changing what the others test.
  struct Case {
    // States the wrong behaviour the row guards against, not the expected one. It is printed with
    // any failure in that row.
    const char* Fault;
    // Appended to kHead, and must hold an element with id=t, or the lookup fails and the test
    // stops.
    const char16_t* Body;
    // Receives the element while it is laid out in the tree. It may take that element out of the
    // tree, as the SetOuterHTML rows do, so nothing after the call may count on the reference.
    std::function<void(TElement&)> Change;  // on #t
  } const cases[] = {
      {"a row group given display:block was a block in a fresh parse only",
       u"<table><tbody id=t><tr><td>x</td></tr></tbody></table>",
       [](TElement& t) { t.SetAttribute(u"style", u"display:block"); }},
      {"a drawing replaced by outer markup of a span stayed a drawing",
       u"<div><svg id=t width=40 height=30><rect width=10 height=10 /></svg></div>",
       [](TElement& t) { t.SetOuterHTML(u"<span>ll</span>"); }},
      {"a row replaced by outer markup of a list item stayed a row",
       u"<table><tr id=t><td>a</td></tr><tr><td>b</td></tr></table>",
       [](TElement& t) { t.SetOuterHTML(u"<li>oo</li>"); }},
      {"a div replaced by outer markup of a table was no table", u"<div id=t>x</div><p>y</p>",
       [](TElement& t) { t.SetOuterHTML(u"<table border=1><tr><td>c</td><td>d</td></tr></table>"); }},
      {"an element replaced by text stayed an element", u"<div><b id=t>x</b><i>y</i></div>",
       [](TElement& t) { t.SetOuterHTML(u"plain"); }},
      {"a row an application made and appended to a section was no row of the table",
       u"<table border=1><tbody id=t><tr><td>a</td></tr></tbody></table>",
       [](TElement& t) {
         // release() gives up the owning handle, so from here until Add the row is held by a raw
         // pointer alone; Add then makes it part of the tree. Deleting r afterwards would free a
         // node the document still uses.
         TElement* r = t.Document->CreateElement(u"tr").release();
         t.Add(r);
         // The cells come after the row has joined the section, so the table first meets an empty
         // row and must then notice that it grew. The row has two cells where the parsed one has a
         // single cell, so the table must also gain a column.
         r->SetInnerHTML(u"<td>bb</td><td>c</td>");
       }},
      {"inner text given to a drawing, which holds no text, threw",
       u"<table><tr><td><svg id=t width=20 height=20><rect width=5 height=5 /></svg></td></tr></table>",
       [](TElement& t) { t.SetInnerText(u"qq"); }},
      {"a drawing emptied in a stretched flex item kept the empty flow of its content and sat on its line unlike a fresh parse",
       u"<div style='display:flex'><div><div><svg id=t height='60%' width=30><g></g></svg></div></div>"
       u"<div style='height:100px'></div></div>",
       [](TElement& t) { t.DeleteChild(AsElement(t.GetNode(0))); }},
  };
  for (const Case& c : cases) {
    // Attaches the row's text to every failure reported until the end of this pass of the loop,
    // including the fatal one below.
    SCOPED_TRACE(c.Fault);
    THtDocument doc(&TAhemCanvas::ClassType, false);
    doc.Parse(String(kHead) + c.Body);
    // The layout before the edit matters: it gives the elements boxes, runs and widths that can go
    // stale. Without it the edit would act on a document that was never laid out, and the faults
    // that come from kept layout state could not show.
    doc.CalcSize(800, 600);
    TElement* t = byId(doc, u"t");
    // A fatal assertion leaves the whole test function, so the rows after this one are not run
    // either.
    ASSERT_TRUE(t);
    c.Change(*t);
    // No restyle is asked for by hand here: layout after the edit must by itself pick up a changed
    // style attribute, new markup or a removed child. The viewport is the same 800 by 600 as
    // before, so a difference can come only from the edit.
    doc.CalcSize(800, 600);
    // Kept as text because the next CalcSize overwrites the boxes it describes. This one string is
    // the reference for both comparisons that follow.
    const std::string once = picture(doc);
    doc.CalcSize(800, 600);
    // Catches state that one layout leaves behind for the next, for example a width that grows a
    // little at each pass. Such a fault can be missed by the comparison with the fresh parse,
    // which looks at the first layout only.
    EXPECT_EQ(picture(doc), once);
    THtDocument fresh(&TAhemCanvas::ClassType, false);
    // The markup is written by the edited document as a whole, head and style included, so kHead
    // is not added again. The edited tree must therefore survive being written and parsed: a tree
    // that the parser would build differently fails here even if its layout is consistent.
    fresh.Parse(doc.GetOuterHTML());
    fresh.CalcSize(800, 600);
    EXPECT_EQ(once, picture(fresh));
  }
}

// Parts a table keeps (col elements, sections, a caption) moved out of it
// and then freed where it never hears of it: the table must have let them
// go when they left, and lay out as a fresh parse.
TEST(ElementEdits, PartsMovedOutOfTheirTableAndFreed) {
  // One row per kind of part. The part to move carries id=m and sits inside the table; the
  // paragraph with id=p is added by the loop, so the rows need not supply it.
  struct Case {
    const char* What;
    const char16_t* Table;
    // Selects who frees the part: the destructor of a second document when true, a DeleteChild
    // call on the paragraph when false. In both cases the free happens away from the table.
    bool AcrossDocuments;  // else moved under #p and deleted there
  } const cases[] = {
      {"a col element into another document", u"<table><col id=m width=20><tr><td>a</td><td>b</td></tr></table>",
       true},
      {"a colgroup", u"<table><colgroup id=m><col width=20><col width=30></colgroup><tr><td>a</td><td>b</td></tr></table>",
       false},
      {"a tbody holding the caption",
       u"<table><thead><tr><td>h</td></tr></thead><tbody id=m><caption>c</caption><tr><td>a</td></tr></tbody>"
       u"<tbody><tr><td>b</td></tr></tbody></table>",
       false},
      {"a thead", u"<table><thead id=m><tr><td>h</td></tr></thead><tr><td>a</td></tr></table>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    THtDocument doc(&TAhemCanvas::ClassType, false);
    // The paragraph follows the table and is outside it, which gives the part a parent in the same
    // document that has nothing to do with the table.
    doc.Parse(String(kHead) + c.Table + u"<p id=p>p</p>");
    // Laying out first lets the table collect its columns, sections and caption, so that it has
    // something to let go of when the part leaves.
    doc.CalcSize(800, 600);
    TElement* m = byId(doc, u"m");
    ASSERT_TRUE(m);
    if (c.AcrossDocuments) {
      // The second document lives only to the end of this block. Its destructor frees the moved
      // part there, before the first document is styled and laid out again.
      auto other = std::make_unique<THtDocument>(&TAhemCanvas::ClassType, false);
      other->Parse(String(kHead) + u"<p>x</p>");
      // The part still has its old parent at this point. Add takes it from there, and that move is
      // the one moment at which the table can learn of the loss.
      other->BodyElement->Add(m);
    } else {
      TElement* p = byId(doc, u"p");
      // Two steps on purpose: the move takes the part away from the table, and the deletion then
      // goes through its new parent. Deleting it straight from the table would test another path.
      p->Add(m);
      p->DeleteChild(m);
    }
    // From here m points to freed memory and must not be used. Styling and layout are where a
    // table that still listed the part would read it. In the first row the col of width 20 is
    // gone, so no column may keep a width of 20 on its account, just as in the fresh parse.
    doc.RecalcStyles();
    doc.CalcSize(800, 600);
    const std::string once = picture(doc);
    THtDocument fresh(&TAhemCanvas::ClassType, false);
    fresh.Parse(doc.GetOuterHTML());
    fresh.CalcSize(800, 600);
    // Compares the result with a parse of markup that no longer has the part. In the row with the
    // caption inside the tbody, moving that section takes the caption along, so the table must
    // lose both at once.
    EXPECT_EQ(once, picture(fresh));
  }
}

// An element replaced by markup of another kind leaves the tree but stays
// whole for a caller that still holds it, and may be placed again.
TEST(ElementEdits, AnElementReplacedByAnotherKindLivesOn) {
  // Here the pointer t is used on purpose after the element has been replaced, which the rows of
  // the first test avoid.
  THtDocument doc(&TAhemCanvas::ClassType, false);
  doc.Parse(String(kHead) + u"<table id=t class=c><tr><td>a</td></tr></table><p id=p>q</p>");
  doc.CalcSize(800, 600);
  TElement* t = byId(doc, u"t");
  ASSERT_TRUE(t);
  // A table cannot become a span in place, because the object's class differs. A new object takes
  // its position in the tree, while t goes on pointing to the old one.
  t->SetOuterHTML(u"<span id=s>ll</span>");
  doc.CalcSize(800, 600);
  // The replaced element must be fully detached: a parent left behind would lead the later Add to
  // take it out of a place it no longer has.
  EXPECT_EQ(t->Parent(), nullptr);
  // The old element gives up its rows as well, so the caller holds an empty table and not the
  // former content.
  EXPECT_EQ(t->Count(), 0);
  ASSERT_TRUE(byId(doc, u"s"));
  // Checks the object and not just the tag: the registry says which class a span is made of, and
  // the new node must be exactly that one.
  EXPECT_EQ(byId(doc, u"s")->ClassRefOf(), ElementClassFor(u"span"));
  // Still usable: changed, written, placed again and laid out.
  t->SetAttribute(u"id", u"back");
  // Fills the table while it is outside any tree, so this parse cannot lean on a parent.
  t->SetInnerHTML(u"<tr><td>z</td></tr>");
  // Once added, the table belongs to the tree again; the test does not delete it itself.
  byId(doc, u"p")->Add(t);
  doc.CalcSize(800, 600);
  // The written form differs from the input in three ways. The tbody is supplied around the bare
  // row given to SetInnerHTML; class comes before id, though the source had id first; and the id
  // is the new "back". The table follows the text q because Add puts the child last.
  EXPECT_EQ(StringToUtf8(byId(doc, u"p")->GetOuterHTML()),
            "<p id=\"p\">q<table class=\"c\" id=\"back\"><tbody><tr><td>z</td></tr></tbody></table></p>");
}

// Each row: the seed of the page and the fewest steps that once gave a
// layout other than the fresh parse's, or than the first layout's.
TEST_F(EditSequencesWithElements, SequencesThatOnceFailed) {
  // A case holds no markup. The page is rebuilt from its seed, and the steps act on that page
  // only, so a seed and its steps must be kept together.
  struct Case {
    const char* Fault;
    // Feeds the generator that RandomEditPage draws from. A change to what that function draws, or
    // to the order it draws in, gives other pages for the same seeds, and these cases then no
    // longer reach the states they describe. Some seeds, such as 3166485575, exceed the largest
    // signed 32-bit value, so the type must stay unsigned.
    uint32_t PageSeed;
    // Each step is a kind and three recorded numbers. The kinds are cast from plain integers, so
    // renumbering TEditKind would silently turn recorded steps into other edits. Order counts,
    // since each step acts on the document the earlier ones left.
    TEditSteps Steps;
  };
  // Cases may share a beginning. The first two use page 1 and the same three opening steps and
  // part only at the last, kind 6 in one and kind 8 in the other, so one document is driven into
  // two different faults.
  const Case cases[] = {
      {"a tbody given display:block was a row group after the edit only", 1,
       {{TEditKind(12), 3764062721u, 3715233664u, 3842306364u}, {TEditKind(1), 365262088u, 3563119320u, 167739021u},
        {TEditKind(3), 729416111u, 254447594u, 3771593337u}, {TEditKind(6), 4114104213u, 1768615473u, 2289927481u}}},
      {"a row replaced by a list item stayed a row", 1,
       {{TEditKind(12), 3764062721u, 3715233664u, 3842306364u}, {TEditKind(1), 365262088u, 3563119320u, 167739021u},
        {TEditKind(3), 729416111u, 254447594u, 3771593337u}, {TEditKind(8), 422396446u, 2547196999u, 1808643459u}}},
      {"a drawing replaced by outer markup stayed a drawing", 4,
       {{TEditKind(12), 2008972469u, 2949212659u, 1540889840u}, {TEditKind(12), 1089545813u, 357208542u, 2382593871u},
        {TEditKind(3), 1558444296u, 1014219257u, 2738286757u}, {TEditKind(8), 822256059u, 541946106u, 2138009469u}}},
      {"a block in a row group built with the margins its last layout left", 42,
       {{TEditKind(12), 613608295u, 3041148567u, 2795544706u}, {TEditKind(12), 88409749u, 242285876u, 4165731073u},
        {TEditKind(7), 3575313899u, 4031053213u, 911989541u}, {TEditKind(1), 780932287u, 4261516219u, 787716372u},
        {TEditKind(0), 1306710475u, 2627030329u, 2253811733u}}},
      {"a list in a grid-edited table built with the margins its last layout left", 136,
       {{TEditKind(12), 3834220358u, 4040957817u, 2347035438u}, {TEditKind(12), 1545660490u, 43744650u, 3977840477u},
        {TEditKind(8), 2872857595u, 2002730663u, 2602862971u}, {TEditKind(14), 3629981037u, 932485507u, 1972943317u},
        {TEditKind(2), 2874026019u, 1061847276u, 2016835238u}, {TEditKind(1), 1323916049u, 4264326503u, 2278307332u}}},
      {"a col element moved into a cell of its table still described a column", 104,
       {{TEditKind(12), 2557461017u, 4277377421u, 1699463868u}, {TEditKind(12), 2086604547u, 3644859328u, 2797828104u},
        {TEditKind(14), 1410717888u, 1806212293u, 3523027013u}, {TEditKind(1), 529149305u, 318946045u, 2872705534u}}},
      {"a column drag after a grid edit deleted a col element wrote its width into the freed element", 1159,
       {{TEditKind(12), 266542804u, 690806888u, 1549737848u}, {TEditKind(13), 673842023u, 2953530712u, 2747535319u},
        {TEditKind(14), 1718004469u, 2533222259u, 3398536648u}, {TEditKind(13), 2122658724u, 34102161u, 1256324157u}}},
      {"a col element a column drag had sized kept that width after its width attribute changed", 307,
       {{TEditKind(12), 2106959107u, 2995540213u, 1755333614u}, {TEditKind(12), 1936628139u, 434076531u, 1481318115u},
        {TEditKind(9), 1681387476u, 2887861224u, 63622520u}, {TEditKind(13), 855262115u, 1528575272u, 3857002500u},
        {TEditKind(10), 3646694523u, 3237665545u, 1384822357u}}},
      {"a cell moved into a drawing not yet painted kept the box it had in its row", 890,
       {{TEditKind(12), 584303210u, 3663532768u, 114232712u}, {TEditKind(12), 1090905119u, 3550885206u, 764949417u},
        {TEditKind(1), 2604191848u, 2616467805u, 2479211945u}}},
      {"a row group moved into a drawing kept its boxes", 762,
       {{TEditKind(12), 175567850u, 2189298856u, 3359975686u}, {TEditKind(12), 3738384211u, 1453811806u, 640051065u},
        {TEditKind(12), 2726968091u, 3244320740u, 2310255520u}, {TEditKind(1), 1229939933u, 1815832437u, 2880151675u}}},
      {"an inline block moved into a drawing kept its box", 366,
       {{TEditKind(12), 3581922822u, 1951473103u, 1049368156u}, {TEditKind(12), 1934381181u, 742433494u, 641355745u},
        {TEditKind(1), 556668025u, 4279795898u, 606705687u}, {TEditKind(12), 2133000503u, 3438991124u, 2601969366u},
        {TEditKind(3), 1224504395u, 502224693u, 882952441u}, {TEditKind(3), 2052795127u, 446515840u, 2492294601u}}},
      {"a list moved straight into a table kept the geometry of its old place", 917,
       {{TEditKind(12), 3995463819u, 3673598324u, 2916028626u}, {TEditKind(12), 2527350580u, 2011655162u, 3365738404u},
        {TEditKind(14), 766211963u, 2839082122u, 3349343465u}, {TEditKind(1), 2988331554u, 3874511832u, 2999128058u}}},
      {"a list moved into a table's section kept the geometry of its old place", 527,
       {{TEditKind(12), 3131917609u, 3165051380u, 378773608u}, {TEditKind(12), 3333794039u, 1701023158u, 3404269630u},
        {TEditKind(7), 870282143u, 625478479u, 3286304793u}, {TEditKind(1), 3089694471u, 2450733121u, 117211429u},
        {TEditKind(12), 3891064447u, 3888438123u, 758873091u}, {TEditKind(1), 2314808716u, 683636217u, 720527965u}}},
      {"a col element rewritten by outer markup as a b still described its column", 386,
       {{TEditKind(12), 998798930u, 11993206u, 1725781762u}, {TEditKind(12), 3881822978u, 4271263841u, 2800702711u},
        {TEditKind(13), 1977567724u, 552746409u, 2842292721u}, {TEditKind(0), 2394238154u, 206193046u, 2925143143u},
        {TEditKind(8), 797851581u, 4161543463u, 863343903u}}},
      {"a column drag on a cell of a row group moved into a col element freed the cell with the col element as it resized", 4002,
       {{TEditKind(12), 3310481396u, 2120575214u, 1784945675u}, {TEditKind(12), 3004819779u, 2546099413u, 932369023u},
        {TEditKind(2), 3292773128u, 3114085729u, 3656779506u}, {TEditKind(1), 3582652665u, 864657950u, 1188872107u},
        {TEditKind(13), 65915984u, 634590428u, 1137889781u}}},
      {"a row group left without rows kept the width its rows gave it", 3131,
       {{TEditKind(12), 4185300109u, 1246631712u, 3158029517u}, {TEditKind(12), 3227231685u, 2761794713u, 3860644458u},
        {TEditKind(7), 3122613364u, 2404336823u, 705691842u}, {TEditKind(5), 338157415u, 3440553100u, 429960625u}}},
      {"a row moved out of its section to follow it in the table kept its place before the section's rows", 2493,
       {{TEditKind(12), 1033709186u, 2294060815u, 3223189953u}, {TEditKind(12), 3929553297u, 2644255212u, 3438911748u},
        {TEditKind(8), 875290956u, 92924130u, 1021303077u}, {TEditKind(2), 2634116402u, 4193056238u, 3510466933u},
        {TEditKind(1), 3383114117u, 1790129403u, 3086851098u}}},
      {"a row moved in from another table was no row of the table it joined", 2493,
       {{TEditKind(12), 1706002028u, 4018152281u, 575415768u}, {TEditKind(12), 1033709186u, 2294060815u, 3223189953u},
        {TEditKind(12), 3929553297u, 2644255212u, 3438911748u}, {TEditKind(2), 2634116402u, 4193056238u, 3510466933u},
        {TEditKind(1), 3383114117u, 1790129403u, 3086851098u}}},
      {"a cell with generated content replaced by outer markup kept its ::after, pointing at a freed container",
       7500,
       {{TEditKind(12), 3402342575u, 7443215u, 3144636582u}, {TEditKind(12), 3619319295u, 179429945u, 3613609377u},
        {TEditKind(4), 1445418250u, 1534140246u, 3944281793u}, {TEditKind(13), 2409007022u, 2716579293u, 2280951246u},
        {TEditKind(1), 3279991131u, 461196766u, 308773433u}, {TEditKind(8), 3903368491u, 1611933404u, 1473763620u}}},
      {"a table given display:inline after a layout kept its rows, which a fresh parse never binds", 1131,
       {{TEditKind(12), 1775817016u, 3827244596u, 2294635173u}, {TEditKind(12), 914136414u, 1915426721u, 1490733773u},
        {TEditKind(7), 1076637078u, 1850295247u, 1417608552u}, {TEditKind(6), 2035934343u, 1915460312u, 3258424551u}}},
      {"an inline table holding a table in a cell", 4853,
       {{TEditKind(12), 2119270706u, 1211633773u, 646926398u}, {TEditKind(12), 1442944460u, 2298812272u, 2923226631u},
        {TEditKind(2), 936730262u, 1566841837u, 3490274652u}, {TEditKind(2), 2855062483u, 1137411121u, 2577605502u},
        {TEditKind(6), 1839143842u, 2595945272u, 804403798u}}},
      {"content a table does not take kept flows pointing at runs of a drawing moved to another document and freed",
       20953,
       {{TEditKind(12), 1394481944u, 3167876189u, 1039375188u}, {TEditKind(12), 1179236363u, 178926546u, 4172626777u},
        {TEditKind(1), 3897333084u, 4238147031u, 1190272477u}, {TEditKind(2), 2095613u, 3394345164u, 3228150598u},
        {TEditKind(1), 2968460078u, 926835105u, 1174499130u}, {TEditKind(7), 1865159473u, 233349904u, 549751251u}}},
      {"a span moved straight into a table row kept the geometry of its old place", 14578,
       {{TEditKind(12), 3377064991u, 2610014761u, 3847659600u}, {TEditKind(12), 325776684u, 1760756740u, 4204792209u},
        {TEditKind(13), 2932310083u, 344940364u, 2555818761u}, {TEditKind(0), 637222047u, 1184379704u, 520397356u},
        {TEditKind(1), 3773989134u, 3028128177u, 2227169889u}}},
      {"a row a style pass bound through the containing blocks of its last layout outlived the table it had left", 263,
       {{TEditKind(1), 5u, 9u, 3u}, {TEditKind(8), 17u, 33u, 6u}, {TEditKind(8), 17u, 33u, 6u},
        {TEditKind(0), 49u, 65u, 9u}, {TEditKind(1), 5u, 9u, 17u}, {TEditKind(3), 86u, 71u, 69u},
        {TEditKind(12), 101u, 109u, 101u}, {TEditKind(14), 116u, 69u, 8u}, {TEditKind(1), 33u, 6u, 6u},
        {TEditKind(0), 65u, 9u, 9u}, {TEditKind(1), 97u, 3u, 1u}, {TEditKind(9), 3u, 8u, 17u}}},
      {"a col element given a float after an absolute place kept that place", 263,
       {{TEditKind(1), 250u, 253u, 3u}, {TEditKind(1), 5u, 9u, 3u}, {TEditKind(8), 17u, 33u, 6u},
        {TEditKind(1), 5u, 9u, 3u}, {TEditKind(8), 17u, 33u, 6u}, {TEditKind(12), 81u, 97u, 3u},
        {TEditKind(1), 97u, 3u, 1u}, {TEditKind(1), 97u, 3u, 1u}, {TEditKind(1), 33u, 1u, 51u},
        {TEditKind(1), 33u, 6u, 6u}, {TEditKind(1), 97u, 3u, 1u}, {TEditKind(1), 97u, 3u, 1u},
        {TEditKind(5), 247u, 252u, 247u}, {TEditKind(1), 33u, 6u, 6u}, {TEditKind(1), 97u, 3u, 1u},
        {TEditKind(5), 9u, 11u, 8u}}},
      {"HTML moved into a group moved out of its drawing grew by its float at every layout", 1308623111u,
       {{TEditKind(2), 104u, 116u, 57u}, {TEditKind(12), 78u, 111u, 100u}, {TEditKind(1), 5u, 73u, 8u},
        {TEditKind(1), 33u, 6u, 6u}, {TEditKind(1), 9u, 6u, 6u}, {TEditKind(1), 65u, 9u, 9u},
        {TEditKind(5), 9u, 3u, 8u}, {TEditKind(2), 65u, 9u, 9u}, {TEditKind(1), 65u, 9u, 9u}}},
      {"a drawing moved out of a div an edit had put in a rect kept its run in that div's flow, read after the run was freed",
       1308623111u,
       {{TEditKind(2), 84u, 116u, 57u}, {TEditKind(12), 78u, 111u, 100u}, {TEditKind(1), 81u, 97u, 3u},
        {TEditKind(1), 5u, 9u, 8u}, {TEditKind(1), 33u, 6u, 6u}, {TEditKind(0), 97u, 3u, 1u},
        {TEditKind(0), 0u, 0u, 84u}, {TEditKind(0), 0u, 1u, 5u}, {TEditKind(1), 94u, 14u, 56u},
        {TEditKind(0), 239u, 82u, 252u}, {TEditKind(3), 116u, 54u, 108u}, {TEditKind(0), 252u, 8u, 78u},
        {TEditKind(2), 254u, 0u, 26u}}},
      {"a row moved from a table into a table nested in it stayed listed in the outer table, which read it freed",
       3866887u,
       {{TEditKind(12), 0u, 244u, 244u}, {TEditKind(4), 244u, 244u, 0u}, {TEditKind(0), 49u, 65u, 9u},
        {TEditKind(1), 5u, 9u, 3u}, {TEditKind(12), 101u, 109u, 101u}, {TEditKind(9), 43u, 97u, 3u},
        {TEditKind(1), 5u, 9u, 3u}, {TEditKind(3), 8u, 17u, 33u}}},
      {"a section emptied of its rows and moved to another table sat where its rows had been", 3166485575u,
       {{TEditKind(12), 0u, 0u, 1u}, {TEditKind(12), 188u, 0u, 1u}, {TEditKind(12), 188u, 0u, 0u},
        {TEditKind(12), 1u, 0u, 1u}, {TEditKind(3), 17u, 0u, 0u}, {TEditKind(13), 9u, 0u, 0u},
        {TEditKind(3), 1u, 0u, 0u}, {TEditKind(3), 8u, 0u, 0u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 0u, 0u, 0u}, {TEditKind(0), 97u, 0u, 0u}, {TEditKind(1), 33u, 3u, 0u},
        {TEditKind(1), 9u, 3u, 1u}, {TEditKind(1), 3u, 1u, 1u}, {TEditKind(1), 0u, 0u, 0u},
        {TEditKind(1), 3u, 0u, 1u}, {TEditKind(9), 3u, 0u, 1u}, {TEditKind(1), 3u, 6u, 0u}}},
      {"a row's presentational sheet replaced after a layout was freed before its cells, which read it, were styled again",
       206348,
       {{TEditKind(12), 0u, 2u, 0u}, {TEditKind(12), 0u, 1u, 0u}, {TEditKind(10), 12u, 5u, 6u},
        {TEditKind(3), 2u, 0u, 0u}, {TEditKind(10), 11u, 0u, 1u}}},
      {"a table moved into a drawing inside a flex item had its width worked out again with no containing block",
       244144, {{TEditKind(12), 3u, 2u, 0u}, {TEditKind(12), 0u, 0u, 0u}, {TEditKind(1), 11u, 5u, 0u}}},
      {"a freed element cleared its container's run chain but not the mark of its first unprinted run, which the next line pass read",
       3166485575u,
       {{TEditKind(12), 0u, 0u, 1u}, {TEditKind(12), 188u, 0u, 0u}, {TEditKind(12), 0u, 0u, 0u},
        {TEditKind(12), 1u, 0u, 0u}, {TEditKind(13), 188u, 0u, 0u}, {TEditKind(14), 2u, 3u, 0u},
        {TEditKind(12), 184u, 3u, 0u}, {TEditKind(7), 1u, 0u, 0u}, {TEditKind(8), 17u, 0u, 0u},
        {TEditKind(12), 188u, 0u, 0u}, {TEditKind(12), 2u, 2u, 0u}, {TEditKind(1), 33u, 6u, 0u},
        {TEditKind(1), 65u, 9u, 0u}, {TEditKind(1), 97u, 3u, 1u}, {TEditKind(0), 0u, 0u, 0u},
        {TEditKind(0), 255u, 0u, 0u}, {TEditKind(1), 3u, 0u, 1u}, {TEditKind(9), 3u, 0u, 0u},
        {TEditKind(8), 17u, 0u, 0u}, {TEditKind(3), 9u, 0u, 1u}, {TEditKind(1), 5u, 9u, 0u}}},
      {"a flex item flexed from its measure kept the measure's layout with the lines of its flexed width", 67118,
       {{TEditKind(12), 2561256547u, 2972810614u, 2824330194u}, {TEditKind(8), 3650887135u, 1188891666u, 1967362220u},
        {TEditKind(4), 2759384021u, 1624757630u, 665092509u}, {TEditKind(9), 946554748u, 1699605981u, 1111171294u}}},
      {"an element with only generated content, laid out as a block and then made inline, kept the block's height for its later lines",
       360944,
       {{TEditKind(12), 745705201u, 3891076824u, 911182625u}, {TEditKind(12), 1413373519u, 3874119348u, 4238322972u},
        {TEditKind(14), 1276174242u, 579356655u, 1943567501u}, {TEditKind(7), 985388645u, 4273364826u, 3806637682u},
        {TEditKind(8), 1352561259u, 2254856001u, 1845434269u}, {TEditKind(6), 2876022487u, 2231918122u, 30984175u}}},
      {"an empty drawing of a fractional width counted that width rounded, one emptied of its shapes did not", 338778,
       {{TEditKind(12), 211180333u, 1919633614u, 1165094904u}, {TEditKind(7), 4195240093u, 2735512608u, 1126780415u},
        {TEditKind(15), 2051104246u, 1150875944u, 1970135508u}}},
      {"a block emptied by a move kept its flow and took its intrinsic widths from it, where a fresh empty block "
       "takes them from its box",
       353141,
       {{TEditKind(12), 2823846427u, 4041383189u, 3649137848u}, {TEditKind(12), 3138128221u, 1819017278u, 3536398363u},
        {TEditKind(10), 1661544641u, 1730867797u, 1070272245u}, {TEditKind(0), 1489034602u, 1684942836u, 4262675502u},
        {TEditKind(1), 1223501397u, 4005672915u, 4087241449u}}},
      {"a drawing emptied of its content kept the content's empty flow, which placed it on its line", 506769,
       {{TEditKind(12), 1333709326u, 2097609903u, 554339426u}, {TEditKind(12), 1580332729u, 2664430861u, 2038224765u},
        {TEditKind(7), 3521319417u, 3432748238u, 2268076650u}, {TEditKind(10), 2080555532u, 425413316u, 2917265613u},
        {TEditKind(3), 2273308205u, 482413659u, 970191189u}}},
      {"an empty block under a full-width flex item counted the width it was given as its need, and its flex "
       "container grew by the item's margin in a fresh layout only",
       451457,
       {{TEditKind(12), 4247051949u, 1803294202u, 1174809514u}, {TEditKind(12), 171926521u, 2328453210u, 4006194532u},
        {TEditKind(0), 3802550648u, 3335430272u, 721818292u}, {TEditKind(10), 514113231u, 1216343062u, 972040455u}}},
      {"a cell moved into another cell, laid out there as a block, took back its text's runs and widths of the "
       "last layout, and its block was as wide as in no fresh layout",
       252,
       {{TEditKind(12), 4216169317u, 1062279565u, 2886996639u}, {TEditKind(1), 1495144991u, 50523006u, 1210490508u},
        {TEditKind(6), 125340435u, 3124548041u, 1603040903u}}},
      {"a drawing of a percentage width, kept by a later pass, took back the box the base layout worked out before "
       "the drawing put back the one box building gave it",
       791868,
       {{TEditKind(12), 2709693473u, 659649234u, 2574137909u}, {TEditKind(12), 2985006314u, 3422197033u, 1467311109u},
        {TEditKind(10), 658592044u, 1843935112u, 2049464193u}, {TEditKind(2), 1218795040u, 2348769042u, 4266664063u}}},
      {"a block added to a row of a table inside a cell, which nothing lays out, was shown until a restyle of the "
       "outer table hid it, and widened that table in the layout before",
       1051688,
       {{TEditKind(12), 914184483u, 3332964596u, 2265574014u}, {TEditKind(12), 1873609464u, 3727657364u, 2325455813u},
        {TEditKind(2), 3339287029u, 2816059267u, 4012117214u}, {TEditKind(12), 1247236285u, 667591384u, 1959268071u},
        {TEditKind(5), 3268799351u, 3679164966u, 489165578u}}},
      {"a flex list item made inline freed the anonymous item of its text, which emptied the run chain of the "
       "block around it after its ::before was built there",
       18,
       {{TEditKind(12), 2296343821u, 2019502917u, 339881013u}, {TEditKind(12), 4121890510u, 58572627u, 2146175795u},
        {TEditKind(8), 3233958861u, 4283737167u, 2383949063u}, {TEditKind(3), 2083024867u, 1467278736u, 2017621429u},
        {TEditKind(1), 1564313588u, 4245566053u, 238118261u}, {TEditKind(6), 3235707334u, 3371131662u, 1425375332u}}},
      {"a fresh parse with a flex list item's text was left to be styled again, which took a row's margin back", 824,
       {{TEditKind(12), 4062318745u, 776468641u, 4003651608u}, {TEditKind(12), 2676784245u, 3920954349u, 2406540703u},
        {TEditKind(11), 1688897096u, 3546698060u, 952534862u}}},
      {"a cell the full restyle found unchanged took back the margins its layout had dropped, and no layout followed", 101387,
       {{TEditKind(12), 2574736711u, 3185226760u, 505505751u}, {TEditKind(12), 3188271487u, 3721003071u, 3540461734u},
        {TEditKind(13), 1426280488u, 2273298830u, 1427911358u}, {TEditKind(8), 990155435u, 72672155u, 427865861u},
        {TEditKind(1), 3794572996u, 757381013u, 281526865u}}},
  };
  for (const Case& c : cases) {
    // A new generator for each case keeps the pages independent of the order of the table, so
    // cases can be inserted anywhere.
    std::mt19937 rng(c.PageSeed);
    // CheckEdits returns an empty string on success and a description otherwise, so comparing with
    // "" prints what went wrong. The page is drawn with the default flags, whereas the sweep below
    // picks flags by seed: a failure found there replays here only if its flags are the defaults.
    EXPECT_EQ(CheckEdits(&TAhemCanvas::ClassType, RandomEditPage(rng), c.Steps), "") << c.Fault;
  }
}

// 150 seeds from 1, or TARNWICK_SEEDS from TARNWICK_SEED (1 to 30,000
// ran clean).
TEST_F(EditSequencesWithElements, RandomEditsLayOutAsAFreshParse) {
  // The 150 is the count used when the environment names none. The seeds run from first up to but
  // not including first + count, so 1 and 150 give 1 to 150. The sum must stay within 32 bits,
  // since it would wrap and the loop would run no seed.
  const uint32_t first = FirstSweepSeed(), count = SweepSeedCount(150);
  for (uint32_t seed = first; seed < first + count; ++seed) {
    // One generator serves both the page and the steps, so the seed alone fixes the whole run. The
    // page must be drawn before the steps: swapping the two, or drawing anything in between,
    // changes every run.
    std::mt19937 rng(seed);
    // Every fourth page names no body tag; every other one draws sections.
    const String page = RandomEditPage(rng, seed % 4 != 0, seed % 2 == 0);
    // By the flags above, seed 3 has a body tag and no sections, seed 4 has no body tag but has
    // sections, and seed 6 has both. Multiples of four are even, so a page without a body tag
    // always asks for sections.
    const TEditSteps steps = RichThenRandomEdits(rng, 6);
    // The check is passed as a function so that it can be run again on other lists of steps for
    // the same page. It captures nothing and takes the page and steps as arguments, so each run
    // depends on those alone. An empty result means the seed passed.
    const std::string failure = FailureWithFewestSteps(
        page, steps, [](const String& p, const TEditSteps& s) { return CheckEdits(&TAhemCanvas::ClassType, p, s); });
    // ADD_FAILURE is not fatal, so one bad seed does not hide the ones after it. The seed is
    // printed so that the run can be repeated alone by starting the sweep there with a count of 1.
    if (!failure.empty()) ADD_FAILURE() << "seed " << seed << ": " << failure;
  }
}

}  // namespace ht::testing
