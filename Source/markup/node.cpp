/*
 * Implements the generic node's links, child handling, document-order walks, tag and attribute
 * storage and text gathering, and on top of them the HTML node's moving, numbering and text
 * replacement. A child belongs to its parent's list, but the parent link is assigned here
 * separately, so code that adds or moves a node has to do both steps. Sibling links are only read
 * here: NextNode relies on the list having kept them right. The tag pointer, its folded hash and
 * the ownership flag always change together, and tag and content writes are reported through
 * NoteContentWrite.
 */
#include "markup/node.h"

#include <string>
#include <vector>

#include "markup/content_watch.h"
#include "markup/hash_dictionary.h"
#include "markup/known_tags.h"
#include "markup/node_list.h"

namespace ht {

const THtNodeClass THtNode::ClassType{"THtNode", nullptr, CreateInstance<THtNode, THtNode>};
const THtNodeClass THtmlNode::ClassType{"THtmlNode", &THtNode::ClassType,
                                        CreateInstance<THtmlNode, THtNode>};

namespace {
// Shared by nodes without a tag and by GetAttribute on a node without an attribute set, so both
// can return a reference. FOwnsTag stays false for it, which keeps it from being deleted.
const String kEmpty;
}  // namespace

// --- Construction -----------------------------------------------------------

THtNode::THtNode() : FTag(&kEmpty) {}

THtNode::~THtNode() {
  // Only a node's own copy is freed; the empty string and the known tag names are shared with
  // other nodes.
  if (FOwnsTag) delete FTag;
  if (!FNodes || FNodes->Count() == 0 || !FNodes->OwnsObjects()) return;
  // Ordinary trees free their children recursively, in index order, each
  // child while its own children still exist. Below a fixed depth the
  // subtree is taken apart without recursion instead, so that pathologically
  // deep trees cannot exhaust the stack: every node there loses its
  // children (which join the work list) before it is deleted.
  static thread_local int depth = 0;
  // The counter holds how many destructors are nested on this thread. When a root is deleted it
  // sees 0, so levels 0 to 255 recurse and a node with children at level 256 switches to the work
  // list.
  constexpr int kRecursiveDepth = 256;
  if (depth < kRecursiveDepth) {
    ++depth;
    // Freeing the list deletes the children, whose destructors read the raised depth; that is why
    // the reset stands between the two counter changes.
    FNodes.reset();
    --depth;
    return;
  }
  std::vector<THtNode*> work;
  auto takeChildren = [&work](THtNodeList& list) {
    // Pushed last to first, so that the first child is popped first.
    for (int32_t i = list.Count() - 1; i >= 0; --i) work.push_back(list.Get(i));
    // With ownership off, Clear only forgets the children; otherwise it would delete nodes the
    // work list still points at.
    list.SetOwnsObjects(false);
    list.Clear();
    list.SetOwnsObjects(true);
  };
  takeChildren(*FNodes);
  while (!work.empty()) {
    THtNode* n = work.back();
    work.pop_back();
    // Once its children are on the work list, the node's own destructor finds an empty list and
    // returns early, so the delete below goes no deeper.
    if (n->FNodes && n->FNodes->Count() > 0 && n->FNodes->OwnsObjects()) takeChildren(*n->FNodes);
    delete n;
  }
}

// --- Tag, content, links ----------------------------------------------------

void THtNode::SetTag(StringView Value) {
  // Value may be a view of the tag it replaces: the old one goes last.
  const String* old = FOwnsTag ? FTag : nullptr;
  bool lower = true;
  for (char16_t c : Value) lower = lower && !(c >= u'A' && c <= u'Z');
  if (Value.empty()) {
    FTag = &kEmpty;
    FOwnsTag = false;
    FTagHash = 0;
  } else if (lower) {
    // Only lower-case names are looked up among the shared strings. "div" can share one, while
    // "DIV" gets its own string in the other branch but the same hash as "div".
    FTagHash = HtTagHash(Value.data(), int32_t(Value.size()));
    const String* known = KnownTagName(Value, FTagHash);
    FTag = known ? known : new String(Value);
    FOwnsTag = !known;
  } else {
    const String folded = AsciiLowerCase(Value);
    FTagHash = HtTagHash(folded.data(), int32_t(folded.size()));
    FTag = new String(Value);
    FOwnsTag = true;
  }
  delete old;
  NoteContentWrite(this);
}

void THtNode::SetTag(StringView Value, int32_t FoldedHash, const String* Shared) {
  if (!Shared || Value.empty()) {
    SetTag(Value);
    return;
  }
  // Value is not read after this point, so it may be a view of the string freed here.
  if (FOwnsTag) delete FTag;
  FTag = Shared;
  FOwnsTag = false;
  FTagHash = FoldedHash;
  NoteContentWrite(this);
}

void THtNode::SetContent(StringView Value) {
  FContent = String(Value);
  NoteContentWrite(this);
}

void THtNode::SetParent(THtNode* Value) { FParent = Value; }

// --- Children ----------------------------------------------------------------

THtNodeList* THtNode::GetNodes() {
  if (!FNodes) {
    FNodes = std::make_unique<THtNodeList>(true, false);
    FNodes->Owner = this;
  }
  return FNodes.get();
}

int THtNode::GetCount() const { return FNodes ? FNodes->Count() : 0; }

THtNode* THtNode::GetNode(int Index) const { return FNodes ? FNodes->Get(Index) : nullptr; }

// Answers an unattached node that the caller must own. Both callers wrap it in a unique_ptr at
// once, so an exception before their final release does not leak it.
THtNode* THtNode::newChild(const THtNodeClass* NodeClass) {
  if (!NodeClass) throw Exception(u"Node class not assigned");
  std::unique_ptr<THtNode> node = NodeClass->Create();
  if (!node) throw Exception(u"Cannot create a node of the abstract class %s",
                             AsciiToString(NodeClass->ClassName()));
  return node.release();
}

THtNode* THtNode::AddChild(const THtNodeClass* NodeClass) {
  std::unique_ptr<THtNode> node(newChild(NodeClass));
  // An override of SetParent runs while the node is not yet in the children list.
  node->SetParent(this);
  GetNodes()->Add(node.get());
  return node.release();
}

THtNode* THtNode::CreateChild(const THtNodeClass* NodeClass) {
  std::unique_ptr<THtNode> node(newChild(NodeClass));
  node->FParent = this;
  GetNodes()->Add(node.get());
  return node.release();
}

THtNode* THtNode::AddNode(std::unique_ptr<THtNode> Node) {
  Node->FParent = this;
  GetNodes()->Add(Node.get());
  return Node.release();
}

void THtNode::DeleteChild(THtNode* E) {
  // A null E and a node without a list both give -1, so they raise the same exception as a
  // stranger.
  const int i = FNodes && E ? FNodes->IndexOf(E) : -1;
  if (i < 0) throw Exception(u"Child node not found");
  FNodes->Delete(i);
}

void THtNode::Exchange(THtNode* Node1, THtNode* Node2) {
  THtNodeList* list = GetNodes();
  list->Exchange(list->IndexOf(Node1), list->IndexOf(Node2));
}

// --- Navigation ---------------------------------------------------------------

THtNode* THtNode::PreviousSibling() const {
  const int i = NodeIndex();
  // A positive index proves that the parent and its list exist, as NodeIndex answers -1 without
  // them.
  return i > 0 ? FParent->FNodes->Get(i - 1) : nullptr;
}

THtNode* THtNode::NextNode() const {
  if (GetCount() > 0) return FNodes->Get(0);
  // The climb starts at this node itself. In a(b(c), d), c has no next sibling, so b is tried and
  // d is the answer. Nothing stops the climb at a subtree's top; a caller walking one subtree must
  // check for its end.
  for (const THtNode* n = this; n; n = n->FParent)
    if (n->FNextSibling) return n->FNextSibling;
  return nullptr;
}

THtNode* THtNode::PreviousNode() const {
  THtNode* prev = PreviousSibling();
  // The inverse of NextNode: the node before this one is the deepest last descendant of the
  // previous sibling or, for a first child, the parent.
  return prev ? prev->Last() : FParent;
}

THtNode* THtNode::Last() {
  THtNode* n = this;
  while (n->GetCount() > 0) n = n->FNodes->Get(n->FNodes->Count() - 1);
  return n;
}

THtNode* THtNode::LastChild() const {
  const int n = GetCount();
  return n > 0 ? FNodes->Get(n - 1) : nullptr;
}

THtNode* THtNode::LastChildTag() const {
  for (int i = GetCount() - 1; i >= 0; --i) {
    THtNode* child = FNodes->Get(i);
    // Unlike FirstChildTag, this accepts a "!" child.
    if (!child->Tag().empty()) return child;
  }
  return nullptr;
}

THtNode* THtNode::FirstChildTag() const {
  for (int i = 0, n = GetCount(); i < n; ++i) {
    THtNode* child = FNodes->Get(i);
    if (!child->Tag().empty() && child->Tag() != u"!") return child;
  }
  return nullptr;
}

THtNode* THtNode::Root() {
  THtNode* n = this;
  while (n->FParent) n = n->FParent;
  return n;
}

int THtNode::ChildIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  int result = 0;
  // Text siblings are passed over: among text, b, text, i the last has ChildIndex 1 but NodeIndex
  // 3.
  for (THtNode* sibling : *FParent->FNodes) {
    if (sibling == this) break;
    if (!sibling->Tag().empty()) ++result;
  }
  return result;
}

int THtNode::NodeIndex() const {
  if (!FParent || !FParent->FNodes) return -1;
  return FParent->FNodes->IndexOf(this);
}

int THtNode::TagIndex() const {
  if (!FParent || !FParent->FNodes) return 0;
  int result = 0;
  for (THtNode* sibling : *FParent->FNodes) {
    if (sibling == this) break;
    // For an untagged node this counts the earlier untagged siblings, since empty tags compare
    // equal.
    if (sibling->Tag() == Tag()) ++result;
  }
  return result;
}

int THtNode::Countof(StringView ATag) const {
  int result = 0;
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (FNodes->Get(i)->Tag() == ATag) ++result;
  return result;
}

bool THtNode::HasAsParent(const THtNode* E) const {
  for (const THtNode* n = FParent; n; n = n->FParent)
    if (n == E) return true;
  return false;
}

bool THtNode::HasParentTag(StringView ATag) const { return UpTo(ATag) != nullptr; }

THtNode* THtNode::UpTo(StringView ATag) const {
  // Starts at the parent, so the node's own tag is never a match.
  for (THtNode* n = FParent; n; n = n->FParent)
    if (n->Tag() == ATag) return n;
  return nullptr;
}

THtNode* THtNode::UpTo(std::initializer_list<StringView> ATags) const {
  // The nearest ancestor wins, whatever the order of the names in ATags.
  for (THtNode* n = FParent; n; n = n->FParent)
    for (StringView tag : ATags)
      if (n->Tag() == tag) return n;
  return nullptr;
}

String THtNode::Path() const {
  std::vector<const String*> tags;
  for (const THtNode* n = this; n; n = n->FParent) tags.push_back(&n->Tag());
  String result;
  // The tags were gathered from this node upwards, so they are joined backwards. An untagged node
  // adds an empty last part: text in a p gives "html/body/p/".
  for (size_t i = tags.size(); i-- > 0;) {
    result += *tags[i];
    if (i > 0) result += u'/';
  }
  return result;
}

// --- Attributes -------------------------------------------------------------------

void THtNode::CreateAttributes() {
  FAttributes = std::make_unique<THtAttributes>(false);
  FAttributes->Owner = this;
}

// The qualified call bypasses virtual dispatch, so a subclass's SetAttribute does not run.
void THtNode::SetAttr(StringView Name, StringView Value) { THtNode::SetAttribute(Name, Value); }

bool THtNode::SetAttribute(StringView Name, StringView Value) {
  if (!FAttributes) {
    // An absent attribute already reads as empty, so no set is made for it and nothing counts as
    // changed.
    if (Value.empty()) return false;
    CreateAttributes();
    FAttributes->Add(Name, Value);
    return true;
  }
  return FAttributes->SetAttribute(Name, Value);
}

const String& THtNode::GetAttribute(StringView Name) const {
  return FAttributes ? FAttributes->GetAttribute(Name) : kEmpty;
}

bool THtNode::HasAttribute(StringView Name) const {
  return FAttributes && FAttributes->Indexof(Name) >= 0;
}

bool THtNode::HasAttributeValue(StringView Name, StringView Value) const {
  int i;
  if (FAttributes && FAttributes->Find(Name, i)) return FAttributes->GetValue(i) == Value;
  return Value.empty();
}

void THtNode::CopyAttributesFrom(const THtNode* Source) {
  const THtAttributes* attrs = Source ? Source->FAttributes.get() : nullptr;
  // Copying a node onto itself stops here, so the loop below never writes to the set it is
  // reading.
  if (!attrs || attrs == FAttributes.get()) return;
  // This merges: attributes that only this node has stay.
  for (int i = 0; i < attrs->Count; ++i) SetAttr(attrs->GetName(i), attrs->GetValue(i));
}

// --- Text -----------------------------------------------------------------------------

String THtNode::TextContent() {
  // Depth-first in document order with an explicit stack: a tagged node adds
  // its content and then its children; an untagged one only its content.
  String result = FContent;
  std::vector<THtNode*> work;
  auto pushChildren = [&work](const THtNode* n) {
    // Last child first, so that the first child is popped next and its whole subtree is read
    // before its siblings.
    for (int32_t i = n->GetCount() - 1; i >= 0; --i) work.push_back(n->FNodes->Get(i));
  };
  pushChildren(this);
  while (!work.empty()) {
    THtNode* n = work.back();
    work.pop_back();
    if (n->Tag().empty()) {
      result += n->FContent;
    } else if (n->HasOwnTextContent()) {
      // The only recursive step: such a node supplies its subtree's text itself, so its children
      // must not be pushed as well.
      result += n->TextContent();
    } else {
      result += n->FContent;
      pushChildren(n);
    }
  }
  return result;
}

// --- Class and script hooks -------------------------------------------------------

const THtNodeClass* THtNode::GetElementClass(StringView Tag, THtNode* ARoot) {
  if (ARoot) return ARoot->GetElementClass(Tag, nullptr);
  // The root has no parent, so in this version the call made on it ends at ClassRefOf; an override
  // in the root's class answers instead.
  if (FParent) return Root()->GetElementClass(Tag, nullptr);
  return ClassRefOf();
}

void THtNode::CallScriptFunction(THtScriptFunction*) {}

int THtNode::CallScriptCompare(THtScriptFunction*, THtNode*) { return 0; }

std::unique_ptr<THtNodeList> THtNode::GetJQueryList(StringView, bool) { return nullptr; }

// --- THtmlNode -------------------------------------------------------------------------

THtmlNode::THtmlNode() = default;

THtmlNode::THtmlNode(StringView ATag) {
  SetTag(ATag);
  if (!ATag.empty()) TagType = htIdent;
}

// The cast is unchecked, here and in HtmlParent: it holds only in trees whose nodes all derive
// from THtmlNode.
THtmlNode* THtmlNode::Node(int Index) const { return static_cast<THtmlNode*>(GetNode(Index)); }

THtmlNode* THtmlNode::HtmlParent() const { return static_cast<THtmlNode*>(FParent); }

void THtmlNode::MoveNode(THtNode* OldNode, THtNode* NewNode) {
  THtNodeList* list = GetNodes();
  list->Move(list->IndexOf(OldNode), list->IndexOf(NewNode));
}

void THtmlNode::MoveChildrento(THtNode* E, int Index) {
  // Only a direct child can take its siblings: a deeper node would end up
  // holding one of its own ancestors.
  if (!E || E->Parent() != this || !FNodes || FNodes->IndexOf(E) < 0)
    throw Exception(u"Child node not found");
  THtNodeList* target = E->GetNodes();
  if (Index < 0) Index = target->Count();
  // Checked before the first move, so a bad index leaves every child where it was.
  if (Index > target->Count()) throw EListError(u"List index out of bounds (%d)", Index);
  // The index advances only past E, because each removal shifts the next child into place. From x,
  // E, y first x goes, then E is skipped, then y goes.
  for (int i = 0; i < FNodes->Count();) {
    THtNode* child = FNodes->Get(i);
    if (child == E) {
      ++i;
      continue;
    }
    // Taken out before it is inserted, so that the child never stands in two owning lists.
    FNodes->RemoveItem(child);
    child->SetParent(E);
    target->Insert(Index++, child);
  }
}

void THtmlNode::MoveChildrentoParent(bool ABefore) {
  if (!FParent || GetCount() == 0) return;
  THtNodeList* siblings = FParent->GetNodes();
  int at = siblings->IndexOf(this);
  if (at < 0) throw Exception(u"Child node not found");
  if (!ABefore) ++at;
  // With the parent holding a, this, b and children x, y, ABefore starts at index 1 and gives a,
  // x, y, this, b; otherwise the start is 2 and the result a, this, x, y, b.
  for (THtNode* child : *FNodes) {
    child->SetParent(FParent);
    siblings->Insert(at++, child);
  }
  // The parent's list owns the children now; clearing with ownership on would delete them.
  FNodes->SetOwnsObjects(false);
  FNodes->Clear();
  FNodes->SetOwnsObjects(true);
}

int THtmlNode::AbsoluteTagIndex() {
  int result = 0;
  THtNode* n = Root();
  // The count rises after each step, so the root itself is never counted. In html(head, text,
  // body), head is 1 and body 2.
  while (n && n != this) {
    n = n->NextNode();
    if (n && !n->Tag().empty()) ++result;
  }
  return result;
}

void THtmlNode::EnumerateElements() {
  int number = 0;
  for (THtNode* n = this; n; n = n->NextNode()) {
    // Skipped items take no number, so the "_id" values run on without gaps.
    if (n->Tag().empty() || n->TagType == htComment || n->TagType == htDirective) continue;
    const String text = AsciiToString(std::to_string(number));
    n->SetAttr(u"_id", text);
    // Such an element also gets the number as its "id", unless it already has a non-empty one.
    if (SameTextAscii(n->Tag(), u"datapacket") && n->GetAttribute(u"id").empty())
      n->SetAttr(u"id", text);
    ++number;
  }
}

THtmlNode* THtmlNode::FindNode(StringView NodeName) const {
  return static_cast<THtmlNode*>(THtNode::FindNode(NodeName));
}

void THtmlNode::SetStyleClass(StringView Value) {
  if (!Value.empty())
    SetAttribute(u"class", Value);
  else if (FAttributes)
    FAttributes->ClearAttr(u"class");
}

void THtmlNode::SetSelfStyle(StringView Value) { SetAttribute(u"style", Value); }

void THtmlNode::SetInnerText(StringView Text) {
  const String Value(Text);  // Text may be a view of a child deleted below
  const int keep = GetCount() > 0 && FNodes->Get(0)->Tag().empty() ? 1 : 0;
  // Deleting from the end keeps the remaining indexes valid; a kept text child at index 0 is never
  // reached.
  for (int i = GetCount() - 1; i >= keep; --i) FNodes->Delete(i);
  // A node whose children are never text (a drawing's root) keeps none,
  // as a parse of the same text in it would.
  const THtNodeClass* textClass = keep ? nullptr : GetElementClass(u"", nullptr);
  // The old children are already gone here, so a node that takes no text ends up empty.
  if (!keep && !textClass) return;
  THtNode* text = keep ? FNodes->Get(0) : AddChild(textClass);
  text->TagType = htString;  // the kind parsed text nodes have
  text->SetContent(Value);
}

void THtmlNode::CSS(StringView) {}
void THtmlNode::AddClass(StringView) {}
void THtmlNode::RemoveClass(StringView) {}
bool THtmlNode::HasClass(StringView) { return false; }

void THtmlNode::ToggleClass(StringView CSSClass) {
  if (HasClass(CSSClass))
    RemoveClass(CSSClass);
  else
    AddClass(CSSClass);
}

bool THtmlNode::IsQuirksMode() { return true; }

namespace {
// Being local to the function, the callback is constructed on first use, whichever static
// initialiser asks first.
TThemeColorProc& themeColorProc() {
  static TThemeColorProc proc;
  return proc;
}
}  // namespace

void THtmlNode::SetThemeColorPrc(TThemeColorProc Proc) { themeColorProc() = std::move(Proc); }

// The reference is to the live callback, so a later SetThemeColorPrc changes what a holder of it
// sees.
const TThemeColorProc& THtmlNode::ThemeColorPrc() { return themeColorProc(); }

}  // namespace ht
