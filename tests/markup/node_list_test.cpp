/*
 * Checks the node list in its two roles: the owning list of a node's children, which keeps the
 * sibling links, and the query result, which only points at nodes that belong to others. Most
 * tests build a small tree with add, collect its children with select, run set operations on that
 * list and compare the order through tags. TRecordingNode stands in for a styled node and logs the
 * calls that reach it. The last tests cover reference counting and the change stamps, which move
 * differently while a batch is open on the same thread.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "markup/node.h"
#include "markup/node_list.h"

namespace ht {
namespace {

// A styled-node double: records class and style calls, answers the HTML and
// text operations from its tag and content, and compares by a "rank"
// attribute when the script function asks for it.
class TRecordingNode : public THtmlNode {
 public:
  static const THtNodeClass ClassType;
  const THtNodeClass* ClassRefOf() const override { return &ClassType; }
  std::vector<String> Calls;
  void CSS(StringView v) override { Calls.push_back(u"css " + String(v)); }
  void AddClass(StringView c) override { Calls.push_back(u"add " + String(c)); }
  void RemoveClass(StringView c) override { Calls.push_back(u"remove " + String(c)); }
  // Compares the whole attribute, so it matches only a single class. That is enough here, since
  // AddClass and RemoveClass log the call and leave the attribute as it was.
  bool HasClass(StringView c) override { return GetAttribute(u"class") == c; }
  String GetInnerHTML() override { return u"<" + Tag() + u">"; }
  void SetInnerHTML(StringView v) override { SetContent(v); }
  String GetInnerText() override { return Content(); }
  void CallScriptFunction(THtScriptFunction*) override { Calls.push_back(u"each"); }
  // The script function is ignored, so callers may pass null. A negative result puts this node
  // before the other.
  int CallScriptCompare(THtScriptFunction*, THtNode* Other) override {
    return GetAttrI(u"rank") - Other->GetAttrI(u"rank");
  }
};
// Names the class, its parent class and the routine that creates an instance. AddChild takes this
// record and not a C++ type.
const THtNodeClass TRecordingNode::ClassType{"TRecordingNode", &THtmlNode::ClassType,
                                             CreateInstance<TRecordingNode, THtNode>};

TRecordingNode* add(THtNode* parent, StringView tag) {
  THtNode* n = parent->AddChild(&TRecordingNode::ClassType);
  n->SetTag(tag);
  // The cast holds because the node was created from TRecordingNode's own record. The parent owns
  // the node, so callers must not delete it.
  return static_cast<TRecordingNode*>(n);
}

String tags(const THtNodeList& list) {
  String s;
  // Nodes without a tag, such as text nodes and the root, show as "#". Entries are dereferenced
  // unchecked, so a list holding nil must not be passed.
  for (THtNode* n : list) s += n->Tag().empty() ? u"#" : n->Tag();
  return s;
}

// A query result over every child of parent.
std::unique_ptr<THtNodeList> select(THtNode* parent) {
  // False makes a list that does not own its entries: destroying it leaves the tree intact.
  auto list = std::make_unique<THtNodeList>(false);
  for (int i = 0; i < parent->GetCount(); ++i) list->Add(parent->GetNode(i));
  return list;
}

TEST(NodeList, OwningListLinksSiblings) {
  THtNodeList list(true);
  auto* n1 = new THtmlNode(u"1");
  auto* n2 = new THtmlNode(u"2");
  auto* n3 = new THtmlNode(u"3");
  list.Add(n1);
  list.Add(n2);
  list.Add(n3);
  EXPECT_EQ(n1->NextSibling(), n2);
  EXPECT_EQ(n2->NextSibling(), n3);
  EXPECT_EQ(n3->NextSibling(), nullptr);
  // The owning list frees n2 here, so n2 must not be used after this line.
  list.Delete(1);
  EXPECT_EQ(n1->NextSibling(), n3);
  auto* n0 = new THtmlNode(u"0");
  list.Insert(0, n0);
  EXPECT_EQ(n0->NextSibling(), n1);
  // Extract hands the node back with its link cleared instead of freeing it, which is why the test
  // deletes n3 itself.
  list.Extract(n3);
  EXPECT_EQ(n1->NextSibling(), nullptr);
  EXPECT_EQ(n3->NextSibling(), nullptr);
  delete n3;
  EXPECT_THROW(list.GetNode(5), EListError);
}

// Inserting again and again at one place, then deleting there and
// elsewhere: every node's link still names the node after it.
TEST(NodeList, SiblingLinksFollowRepeatedEditsAtOnePlace) {
  THtNodeList list(true);
  list.Add(new THtmlNode(u"first"));
  list.Add(new THtmlNode(u"last"));
  // The count goes from 2 to 42 here, to 40 after two deletions, to 41 with "end" and back to 40
  // when the first node goes. Move keeps the count, and "end" stays just before "last".
  for (int i = 0; i < 40; ++i) list.Insert(1, new THtmlNode(u"n"));
  list.Delete(1);
  list.Delete(list.Count() - 2);
  list.Insert(list.Count() - 1, new THtmlNode(u"end"));
  list.Delete(0);
  list.Move(0, 20);
  ASSERT_EQ(list.Count(), 40);
  for (int i = 0; i + 1 < list.Count(); ++i) ASSERT_EQ(list[i]->NextSibling(), list[i + 1]) << i;
  EXPECT_EQ(list[list.Count() - 1]->NextSibling(), nullptr);
  EXPECT_EQ(list[list.Count() - 2]->Tag(), u"end");
}

TEST(NodeList, QueryResultNeverTouchesSiblingLinks) {
  THtmlNode p;
  TRecordingNode* a = add(&p, u"a");
  TRecordingNode* b = add(&p, u"b");
  TRecordingNode* c = add(&p, u"c");
  auto q = select(&p);
  // The list goes from a b c to c b a, then c a, then b c a, while the document keeps its order.
  // Delete only drops the pointer, so b can be inserted again.
  q->Exchange(0, 2);
  q->Delete(1);
  q->Insert(0, b);
  q->SortbyAttr(u"x", scCaseSensitive, true);
  EXPECT_EQ(a->NextSibling(), b);
  EXPECT_EQ(b->NextSibling(), c);
  EXPECT_EQ(c->NextSibling(), nullptr);
  EXPECT_EQ(p.GetCount(), 3);  // deleting from a query result frees nothing
}

TEST(NodeList, GetAttrJoinsFromTheFirstNonEmptyValue) {
  struct Case {
    std::vector<String> values;
    String expected;
  };
  // Empty values before the first non-empty one leave no trace; after it every node adds a comma,
  // even with an empty value. So "", "a", "" gives "a,": nothing, then a, then a comma.
  for (const Case& c : std::vector<Case>{{{u"", u"a", u""}, u"a,"},
                                         {{u"x", u"", u"y"}, u"x,,y"},
                                         {{u"", u""}, u""},
                                         {{}, u""}}) {
    THtmlNode p;
    for (const String& v : c.values) add(&p, u"n")->SetAttr(u"v", v);
    EXPECT_EQ(select(&p)->GetAttr(u"v"), c.expected);
  }
}

TEST(NodeList, FirstAndLastShortenTheSet) {
  THtmlNode p;
  for (StringView t : {u"a", u"b", u"c"}) add(&p, t);
  // Each check selects anew, because First and Last cut the list down. The temporary list lives
  // until the end of the full expression, long enough for tags to read it.
  EXPECT_EQ(tags(select(&p)->First()), u"a");
  EXPECT_EQ(tags(select(&p)->Last()), u"c");
  THtNodeList empty(false);
  // On an empty list both calls do nothing and can still be chained.
  EXPECT_EQ(empty.First().Last().Count(), 0);
  THtmlNode one;
  add(&one, u"x");
  EXPECT_EQ(tags(select(&one)->First()), u"x");
  EXPECT_EQ(tags(select(&one)->Last()), u"x");
  EXPECT_EQ(p.GetCount(), 3);
}

TEST(NodeList, ParentAndChildrenReplaceTheSet) {
  THtmlNode root;
  TRecordingNode* p = add(&root, u"p");
  TRecordingNode* a = add(p, u"a");
  TRecordingNode* b = add(p, u"b");
  add(a, u"x");
  add(b, u"y");
  add(b, u"z");

  THtNodeList q(false);
  q.Add(a);
  q.Add(b);
  q.Add(&root);    // no parent: dropped
  q.Add(nullptr);  // nil entries too
  // The result has one entry for each node with a parent, in list order and without merging: a and
  // b both give p.
  q.Parent();
  ASSERT_EQ(q.Count(), 2);
  EXPECT_EQ(q.GetNode(0), p);
  EXPECT_EQ(q.GetNode(1), p);

  THtNodeList r(false);
  r.Add(b);
  r.Add(a);
  // Children follow the order of the list, not of the document: b's y and z come before a's x.
  EXPECT_EQ(tags(r.Children()), u"yzx");

  // Nodes() is p's own child list. Replacing its entries would break the tree, so these operations
  // refuse an owning list and leave its two nodes in place.
  EXPECT_THROW(p->Nodes()->Parent(), EListError);
  EXPECT_THROW(p->Nodes()->Children(), EListError);
  EXPECT_THROW(p->Nodes()->Remove(), EListError);
  EXPECT_EQ(p->GetCount(), 2);
}

TEST(NodeList, RemoveDeletesEachNodeOnce) {
  THtmlNode root;
  TRecordingNode* p = add(&root, u"p");
  TRecordingNode* a = add(p, u"a");
  TRecordingNode* b = add(p, u"b");
  TRecordingNode* x = add(a, u"x");
  TRecordingNode* q = add(&root, u"q");
  THtmlNode loose(u"loose");

  // p twice (as Parent gives it), a descendant listed before its ancestor,
  // and a node without parent.
  THtNodeList set(false);
  for (THtNode* n : std::vector<THtNode*>{x, a, b, &loose, q}) set.Add(n);
  set.Parent();  // a, a, p, p, root, root
  // x gives a, a and b each give p, loose has no parent and is dropped, and q gives the root,
  // whose empty tag shows as "#".
  EXPECT_EQ(tags(set), u"app#");
  THtNodeList mixed(false);
  for (THtNode* n : std::vector<THtNode*>{x, p, &loose, nullptr, p, b}) mixed.Add(n);
  // Deleting p also frees a, b and x, so entries below p and the second p must not be touched
  // afterwards. None of those four pointers may be used from here on.
  mixed.Remove();
  EXPECT_EQ(mixed.Count(), 0);
  EXPECT_EQ(root.GetCount(), 1);
  EXPECT_EQ(root.GetNode(0), q);
  // A node without a parent is left alone; this one is a local variable, and deleting it would be
  // an error.
  EXPECT_EQ(loose.Tag(), u"loose");
}

TEST(NodeList, SetTextAndAppendMakeNewChildren) {
  THtmlNode root;
  TRecordingNode* a = add(&root, u"a");
  TRecordingNode* b = add(&root, u"b");
  auto q = select(&root);
  // Append gives each node a new child and makes those children the set, so the next call works on
  // the li nodes.
  q->Append(u"li");
  EXPECT_EQ(tags(*q), u"lili");
  EXPECT_EQ(q->GetNode(0)->Parent(), a);
  EXPECT_EQ(q->GetNode(1)->Parent(), b);
  q->SetText(u"t");
  EXPECT_EQ(tags(*q), u"##");
  EXPECT_EQ(q->GetNode(1)->Content(), u"t");
  // Path from b to its li to the new text node, showing that SetText worked one level below the
  // appended elements.
  EXPECT_EQ(b->GetNode(0)->GetNode(0), q->GetNode(1));
}

TEST(NodeList, ClassStyleHtmlAndScriptOperationsReachEveryNode) {
  THtmlNode root;
  TRecordingNode* a = add(&root, u"a");
  TRecordingNode* b = add(&root, u"b");
  a->SetAttr(u"class", u"on");
  auto q = select(&root);
  q->Add(nullptr);  // set operations pass nil entries over
  // Each call returns the list for chaining. ToggleClass decides for each node: a already has "on"
  // and loses it, b gains it.
  q->AddClass(u"k").ToggleClass(u"on").SetCSS(u"color", u"red").Each(nullptr);
  EXPECT_EQ(a->Calls, (std::vector<String>{u"add k", u"remove on", u"css color: red", u"each"}));
  EXPECT_EQ(b->Calls, (std::vector<String>{u"add k", u"add on", u"css color: red", u"each"}));
  q->on(u"click", u"go()").SetAttr(u"title", u"t");
  EXPECT_EQ(b->GetAttribute(u"onclick"), u"go()");
  EXPECT_EQ(q->GetAttr(u"title"), u"t,t");
  EXPECT_EQ(q->GetCSS(u"color"), u"");

  q->SetHTML(u"x");
  // GetHTML reads only the first node, while GetText joins the text of all of them.
  EXPECT_EQ(q->GetHTML(), u"<a>");
  EXPECT_EQ(q->GetText(), u"xx");
  EXPECT_EQ(THtNodeList(false).GetHTML(), u"");
  q->SortbyAttr(u"title", scCaseSensitive, true);  // nil reads as no attributes
  EXPECT_EQ(q->GetNode(0), nullptr);
}

TEST(NodeList, SortbyAttrUsesEveryKeyWithItsDirection) {
  THtmlNode root;
  struct Row {
    const char16_t *tag, *price, *weight;
  };
  for (Row r : {Row{u"a", u"2", u"1"}, Row{u"b", u"10", u"5"}, Row{u"c", u"2", u"3"},
                Row{u"d", u"1,5", u"9"}, Row{u"e", u"2", u"2"}}) {
    THtNode* n = add(&root, r.tag);
    n->SetAttr(u"price", r.price);
    n->SetAttr(u"weight", r.weight);
  }
  auto q = select(&root);
  // A caret reverses the direction of that key. Prices sort as 1.5, 2, 2, 2, 10, the comma being
  // read as a decimal sign, and the three equal prices fall back to weight from high to low: c 3,
  // e 2, a 1.
  q->SortbyAttr(u"price,^weight", scFloat, true);
  EXPECT_EQ(tags(*q), u"dceab");
  // Descending flips both keys, so the caret now makes weight ascend within equal prices: a 1, e
  // 2, c 3.
  q->SortbyAttr(u"price,^weight", scFloat, false);
  EXPECT_EQ(tags(*q), u"baecd");
  q->SortbyAttr(u"price", scCaseSensitive, true);  // as text, "1,5" < "10" < "2"
  // Only the first two are compared, because a, c and e share the price "2" and their order is not
  // fixed by this key.
  EXPECT_EQ(tags(*q).substr(0, 2), u"db");

  // Sorting the children list itself reorders the document.
  root.Nodes()->SortbyAttr(u"weight", scCaseSensitive, false);
  String linked;
  // Walks the sibling links and not the indexes, so it fails if sorting moves entries without
  // relinking them.
  for (THtNode* n = root.GetNode(0); n; n = n->NextSibling()) linked += n->Tag();
  EXPECT_EQ(linked, u"dbcea");
}

TEST(NodeList, SortbyAttrReadsDates) {
  THtmlNode root;
  add(&root, u"a")->SetAttr(u"d", u"2021-03-05");
  add(&root, u"b");
  add(&root, u"c")->SetAttr(u"d", u"05.01.2020");
  auto q = select(&root);
  q->SortbyAttr(u"d", scDate, true);
  // A node without the attribute sorts before every date, and the two ways of writing a date can
  // be mixed in one sort.
  EXPECT_EQ(tags(*q), u"bca");
  add(&root, u"z")->SetAttr(u"d", u"not a date");
  // A missing date is allowed but unreadable text is not. The new selection is needed because q
  // was filled before z was added.
  EXPECT_THROW(select(&root)->SortbyAttr(u"d", scDate, true), EConvertError);
}

TEST(NodeList, SortElementsOrdersByScriptAndMovesSiblings) {
  // Both directions expect the same result: the order comes from the comparison alone. Ranks 0 to
  // 4 belong to d, b, e, a and c.
  for (bool asc : {true, false}) {
    THtmlNode root;
    int ranks[] = {3, 1, 4, 0, 2};
    for (int i = 0; i < 5; ++i) add(&root, String(1, char16_t(u'a' + i)))->SetAttrI(u"rank", ranks[i]);
    auto q = select(&root);
    q->SortElements(nullptr, asc);
    EXPECT_EQ(tags(*q), u"dbeac");
    // Unlike SortbyAttr on a query result, SortElements also moves the nodes in the document, so
    // the links must show the same order.
    String linked;
    for (THtNode* n = root.GetNode(0); n; n = n->NextSibling()) linked += n->Tag();
    EXPECT_EQ(linked, u"dbeac");
  }
}

TEST(NodeList, ReferenceCounting) {
  // The second argument turns on reference counting. Such a list has to live on the heap, because
  // the last reference deletes it.
  auto* counted = new THtNodeList(false, true);
  {
    IHtNodeList ref(counted);
    EXPECT_EQ(counted->RefCount(), 1);
    IHtNodeList copy = ref;
    EXPECT_EQ(counted->RefCount(), 2);
    try {
      // Free raises an exception while references exist and leaves the list intact, so the
      // references can still release it normally.
      counted->Free();
      FAIL() << "freed while referenced";
    } catch (const EInvalidPointer& e) {
      EXPECT_EQ(e.Message(), u"THtNodeList");
    }
  }  // the last reference frees the list (a leak would fail the sanitizer run)

  // Without counting, both calls return 0 and a reference never deletes the list, so it can be a
  // local variable.
  THtNodeList plain(false, false);
  EXPECT_EQ(plain._AddRef(), 0);
  EXPECT_EQ(plain._Release(), 0);
  {
    IHtNodeList ref(plain);
  }
  EXPECT_EQ(plain.RefCount(), 0);
  plain.Add(nullptr);  // still alive
  EXPECT_EQ(plain.Count(), 1);
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Work cached against a tree compares the change stamps: a batch of list
// changes must still move them past every value seen before or inside it.
TEST(TreeChangeBatch, StampsMoveAtTheFirstChangeAndWhenTheLastBatchCloses) {
  THtmlNode root;
  const uint64_t listsBefore = ChildListChangeStamp(), treeBefore = TreeChangeStamp();
  uint64_t listsInside = 0, treeInside = 0;
  {
    // The first change inside the batch has to move the stamps at once. Later ones may go unseen
    // until the outermost batch closes, so a value read in between must differ from the final one.
    TTreeChangeBatch outer;
    THtNode* a = root.AddChild(&THtmlNode::ClassType);
    EXPECT_NE(ChildListChangeStamp(), listsBefore);
    EXPECT_NE(TreeChangeStamp(), treeBefore);
    listsInside = ChildListChangeStamp();
    treeInside = TreeChangeStamp();
    {
      TTreeChangeBatch inner;
      THtNode* b = root.AddChild(&THtmlNode::ClassType);
      root.AddChild(&THtmlNode::ClassType);
      // Removes b, so the unnamed node becomes a's neighbour. With the node added after the inner
      // batch, the root ends with 3 children.
      root.GetNodes()->Delete(root.GetNodes()->IndexOf(b));
      EXPECT_EQ(a->NextSibling(), root.GetNode(1));  // links are kept at every change
    }
    root.AddChild(&THtmlNode::ClassType);
  }
  EXPECT_NE(ChildListChangeStamp(), listsInside);
  EXPECT_NE(TreeChangeStamp(), treeInside);
  EXPECT_EQ(root.GetCount(), 3);
  EXPECT_EQ(root.GetNode(2)->NextSibling(), nullptr);

  const uint64_t listsAfter = ChildListChangeStamp();
  { TTreeChangeBatch unused; }
  // A batch in which nothing changed leaves the stamp alone, so cached work stays valid.
  EXPECT_EQ(ChildListChangeStamp(), listsAfter);
  root.Parse(u"<p>one</p><p>two</p>");
  EXPECT_NE(ChildListChangeStamp(), listsAfter);
}

// A batch belongs to the thread that opened it (a parser is a local of the
// thread that parses): one held open on another thread, as the image
// loader's parse of a drawing holds it, leaves every change made here
// moving the stamps.
TEST(TreeChangeBatch, ABatchOnAnotherThreadLeavesThisThreadsChangesMovingTheStamps) {
  std::promise<void> opened, done;
  // The parser thread waits on this future, which keeps its batch open for as long as the checks
  // below run.
  std::shared_future<void> finish = done.get_future().share();
  std::thread parser([&] {
    THtmlNode own;
    TTreeChangeBatch batch;
    own.AddChild(&THtmlNode::ClassType);
    opened.set_value();
    finish.wait();
    own.AddChild(&THtmlNode::ClassType);
  });
  // Waits until the other batch is open and has already had its first change; before that the test
  // would prove nothing.
  opened.get_future().wait();
  THtmlNode root;
  // Several rounds are needed, because even within a batch the first change moves the stamps. The
  // checks use EXPECT so the loop always reaches join; an early return would destroy a running
  // thread object and end the program.
  for (int i = 0; i < 3; ++i) {
    const uint64_t tree = TreeChangeStamp(), lists = ChildListChangeStamp();
    root.AddChild(&THtmlNode::ClassType);
    EXPECT_NE(TreeChangeStamp(), tree) << i;
    EXPECT_NE(ChildListChangeStamp(), lists) << i;
  }
  // Has to come before join, since the parser thread does not finish until it is released.
  done.set_value();
  parser.join();
}

}  // namespace
}  // namespace ht
