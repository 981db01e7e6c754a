/*
 * Implements the XML flavour of the node tree: building and copying nodes, reading and writing
 * values by name or path, and handling attributes and processing instructions. New elements come
 * from newChildElement, which Add, GetCreateNode and, through Add, XPathSet rely on. Children are
 * held as raw pointers in the node list, so ownership crosses between that list and unique_ptr
 * when nodes are inserted or extracted. An element's text may sit in its own content or in
 * untagged children, and the value methods look at both. Walks over whole subtrees use explicit
 * work lists instead of recursion, so depth does not exhaust the call stack.
 */
#include "markup/xml_node.h"

#include <utility>

#include "markup/xpath.h"

namespace ht {

const THtNodeClass THtXMLNode::ClassType{"THtXMLNode", &THtNode::ClassType, CreateInstance<THtXMLNode, THtNode>};

THtXMLNode::THtXMLNode() = default;

THtXMLNode::THtXMLNode(const String& XML) { ParseXML(XML); }

THtXMLNode::~THtXMLNode() { ProcessingInstructins.reset(); }

std::unique_ptr<THtXMLNode> THtXMLNode::CreateWithTag(const String& XML, THtObject* ATagObject) {
  auto node = std::make_unique<THtXMLNode>();
  // Set before parsing, so the object is already in place while ParseXML runs.
  node->TagObject = ATagObject;
  node->ParseXML(XML);
  return node;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromName(StringView AName, StringView AValue, THtXMLNode* AParent) {
  auto node = std::make_unique<THtXMLNode>();
  node->SetTag(AName);
  node->TagType = htIdent;
  node->SetContent(AValue);
  // Only the back link is set: the node is not entered in AParent's child list, and the caller
  // owns it.
  node->FParent = AParent;
  return node;
}

// Every name gets the same class. An override must return a class derived from THtXMLNode, because
// newChildElement casts the created child without a check.
const THtNodeClass* THtXMLNode::GetElementClass(StringView, THtNode*) { return &ClassType; }

// --- Children ------------------------------------------------------------------

THtXMLNode* THtXMLNode::newChildElement(StringView AName) {
  auto* child = static_cast<THtXMLNode*>(CreateChild(GetElementClass(AName, nullptr)));
  child->SetTag(AName);
  child->TagType = htIdent;
  return child;
}

// Creates one new element per path part and returns the deepest. Existing children are not reused:
// calling it twice with "a/b" gives two "a" elements, each with its own "b". GetCreateNode is the
// variant that reuses them.
THtXMLNode* THtXMLNode::Add(StringView AName) {
  THtXMLNode* node = this;
  size_t start = 0;
  for (;;) {
    const size_t slash = AName.find(u'/', start);
    const StringView part = AName.substr(start, slash == StringView::npos ? StringView::npos : slash - start);
    node = node->newChildElement(part);
    if (slash == StringView::npos) return node;
    start = slash + 1;
  }
}

THtXMLNode* THtXMLNode::AddNode(std::unique_ptr<THtXMLNode> Node) {
  return static_cast<THtXMLNode*>(THtNode::AddNode(std::move(Node)));
}

THtXMLNode* THtXMLNode::InsertNode(int Index, std::unique_ptr<THtXMLNode> Node) {
  // An index equal to the count is allowed and appends. The check comes before the node is
  // touched, so on a throw Node still owns it and frees it.
  if (Index < 0 || Index > GetCount()) throw EHtXML(u"Node index %d out of range", Index);
  Node->FParent = this;
  GetNodes()->Insert(Index, Node.get());
  // The list has the pointer by now, so the unique_ptr must let go of it.
  return Node.release();
}

void THtXMLNode::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) throw EHtXML(u"Node index %d out of range", Index);
  FNodes->Delete(Index);
}

// Hands a direct child back to the caller, who then owns it. A null node, or one that is not in
// this list, gives null and changes nothing.
std::unique_ptr<THtXMLNode> THtXMLNode::Extract(THtXMLNode* Node) {
  if (!FNodes || !Node || FNodes->IndexOf(Node) < 0) return nullptr;
  FNodes->Extract(Node);
  Node->FParent = nullptr;
  return std::unique_ptr<THtXMLNode>(Node);
}

THtXMLNode* THtXMLNode::GetNode(int Index) const {
  if (!FNodes || Index < 0 || Index >= FNodes->Count()) throw EHtXML(u"Node index %d out of range", Index);
  return static_cast<THtXMLNode*>(FNodes->Get(Index));
}

namespace {

// Creates an empty node of the model's own runtime class, so copies of derived nodes stay derived.
// If that class does not yield an XML node, a plain one is made and the first object is freed by
// its unique_ptr.
std::unique_ptr<THtXMLNode> newOfClass(const THtXMLNode& model) {
  std::unique_ptr<THtNode> made = model.ClassRefOf()->Create();
  if (auto* xml = dynamic_cast<THtXMLNode*>(made.get())) {
    made.release();
    return std::unique_ptr<THtXMLNode>(xml);
  }
  return std::make_unique<THtXMLNode>();
}

}  // namespace

std::unique_ptr<THtXMLNode> THtXMLNode::Clone() const {
  auto copyOne = [](const THtXMLNode& src, THtXMLNode& dst) {
    dst.SetTag(src.Tag());
    dst.FContent = src.FContent;
    if (src.FAttributes) {
      dst.CreateAttributes();
      for (int i = 0; i < src.FAttributes->Count; ++i)
        dst.FAttributes->SetAttribute(src.FAttributes->GetName(i), src.FAttributes->GetValue(i));
    }
    // A source with an empty child list gets a copy with an empty list too, not one without a
    // list.
    if (src.FNodes) dst.GetNodes();
  };
  std::unique_ptr<THtXMLNode> root = newOfClass(*this);
  copyOne(*this, *root);
  // An explicit work list: trees built by code may be deeper than the stack.
  std::vector<std::pair<const THtXMLNode*, THtXMLNode*>> work{{this, root.get()}};
  while (!work.empty()) {
    // Each copy is attached to its parent before it is queued, so the order in which the work list
    // is emptied does not affect the order of siblings.
    auto [src, dst] = work.back();
    work.pop_back();
    for (int i = 0; i < src->GetCount(); ++i) {
      const auto* child = static_cast<const THtXMLNode*>(src->FNodes->Get(i));
      THtXMLNode* copy = dst->AddNode(newOfClass(*child));
      copyOne(*child, *copy);
      if (child->GetCount() > 0) work.emplace_back(child, copy);
    }
  }
  return root;
}

// Replaces children, attributes and tag with those of Source. Source must not be this node, since
// the old children and attributes are dropped before Source is read.
void THtXMLNode::Assign(const THtXMLNode& Source) {
  if (FNodes) FNodes->Clear();
  FAttributes.reset();
  CopyAttributesFrom(&Source);
  for (int i = 0; i < Source.GetCount(); ++i) {
    const auto* child = static_cast<const THtXMLNode*>(Source.FNodes->Get(i));
    std::unique_ptr<THtXMLNode> copy = newOfClass(*child);
    if (child->Tag().empty()) {
      // Parsing would drop a lone text run; keep it as it is.
      copy->TagType = child->TagType;
      copy->FContent = child->FContent;
    } else {
      // Tagged children are copied by writing them out as markup and parsing it again, unlike
      // Clone, which copies the fields node by node.
      copy->ParseXML(child->Code());
    }
    AddNode(std::move(copy));
  }
  SetTag(Source.Tag());
}

void THtXMLNode::SortbyAttr(StringView AttrName, bool Asc) {
  if (FNodes) FNodes->SortbyAttr(AttrName, scCaseSensitive, Asc);
}

// --- Look-ups and values ----------------------------------------------------------

THtXMLNode* THtXMLNode::NodebyName(StringView NodeName) const {
  return static_cast<THtXMLNode*>(THtNode::NodebyName(NodeName));
}

THtXMLNode* THtXMLNode::NodebyAttr(StringView AttrName, StringView AttrValue) const {
  return static_cast<THtXMLNode*>(THtNode::NodebyAttr(AttrName, AttrValue));
}

// A missing node and a node with an empty value both give an empty string.
String THtXMLNode::SafeNodeValue(StringView NodeName) const {
  const THtXMLNode* node = NodebyName(NodeName);
  return node ? node->GetValue() : String();
}

// Follows the path through direct children, taking the first with an equal tag and creating what
// is missing. If "a" exists without a "b", the path "a/b/c" reuses "a", adds "b" and "c", and
// returns "c".
THtXMLNode* THtXMLNode::GetCreateNode(StringView NodeName) {
  THtXMLNode* node = this;
  size_t start = 0;
  for (;;) {
    const size_t slash = NodeName.find(u'/', start);
    const StringView part = NodeName.substr(start, slash == StringView::npos ? StringView::npos : slash - start);
    THtXMLNode* next = nullptr;
    for (int i = 0; i < node->GetCount() && !next; ++i)
      if (node->FNodes->Get(i)->Tag() == part) next = static_cast<THtXMLNode*>(node->FNodes->Get(i));
    node = next ? next : node->newChildElement(part);
    if (slash == StringView::npos) return node;
    start = slash + 1;
  }
}

// Joins the node's own content with its untagged direct children and skips tagged ones: for an
// element holding "x", a child element with "y", then "z", the value is "xz", while TextContent
// gives "xyz".
String THtXMLNode::GetValue() const {
  if (Tag().empty() || !FNodes) return FContent;
  String result = FContent;
  for (int i = 0; i < FNodes->Count(); ++i) {
    const THtNode* child = FNodes->Get(i);
    if (child->Tag().empty()) result += child->Content();
  }
  return result;
}

String THtXMLNode::TextContent() {
  // Each tagged node's content, then its children in order: the contents of
  // untagged children and the text content of tagged ones.
  String result;
  std::vector<const THtNode*> work{this};
  while (!work.empty()) {
    const THtNode* n = work.back();
    work.pop_back();
    result += n->Content();
    if (n != this && n->Tag().empty()) continue;
    // Pushed last to first, so that the stack yields the children in document order.
    for (int i = n->GetCount() - 1; i >= 0; --i) work.push_back(n->ChildNodeList()->Get(i));
  }
  return result;
}

// Writes where the text already is: if the node's own content is empty, the first untagged child
// takes the value and later ones keep theirs. Otherwise, or with no such child, the node's own
// content is set.
void THtXMLNode::SetValue(StringView Value) {
  if (!Tag().empty() && FContent.empty() && GetCount() > 0) {
    for (int i = 0; i < FNodes->Count(); ++i) {
      THtNode* child = FNodes->Get(i);
      if (child->Tag().empty()) {
        child->SetContent(Value);
        return;
      }
    }
  }
  SetContent(Value);
}

// Splits at the first colon, as Prefix does: "a:b:c" has the prefix "a" and the local name "b:c".
String THtXMLNode::LocalName() const {
  const size_t colon = Tag().find(u':');
  return colon == String::npos ? Tag() : Tag().substr(colon + 1);
}

String THtXMLNode::Prefix() const {
  const size_t colon = Tag().find(u':');
  return colon == String::npos ? String() : Tag().substr(0, colon);
}

String THtXMLNode::GetNode1(StringView Name) { return XPathValue(this, Name, nullptr); }

namespace {

// Applies a parsed path to a node, setting the value at its end. Path steps recurse through apply,
// while the descent into the tree within one step uses its own stack.
struct TXPathSetter {
  TXPathProcessor& xp;
  StringView value;
  int nesting = 0;  // one level per step; absurdly long paths stop setting

  static void setAttr(THtXMLNode* N, StringView name, StringView v) {
    if (!N->Attributes()) N->CreateAttributes();
    N->Attributes()->SetAttribute(name, v);
  }

  void apply(const TXPathNode& PN, THtXMLNode* N) {
    if (nesting >= 1000) return;
    ++nesting;
    applyStep(PN, N);
    --nesting;
  }

  void applyStep(const TXPathNode& PN, THtXMLNode* N) {
    switch (PN.Kind) {
      case xkAttr:
        // An attribute ends the path: any step after it is not followed.
        setAttr(N, PN.Tag, value);
        return;
      case xkParent: {
        THtXMLNode* P = N->XMLParent();
        if (!P) return;
        if (PN.Next)
          apply(*PN.Next, P);
        else
          P->SetValue(value);
        return;
      }
      case xkCurrent:
        return;
      case xkTag:
      case xkAsterisk:
        break;
    }
    // With "//" each child's subtree is handled before the child itself;
    // the descent is iterative, so deep trees built by code are safe.
    struct Frame {
      // One frame scans the children of node. pending is a child already fetched but not yet
      // tested, which lets its subtree frame finish first; matched blocks the creation of a new
      // element, and stopped ends the scan.
      THtXMLNode* node;
      int next;
      THtXMLNode* pending;
      bool matched;
      bool stopped;
    };
    std::vector<Frame> stack{{N, 0, nullptr, false, false}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (THtXMLNode* C = f.pending) {
        f.pending = nullptr;
        if ((PN.Kind == xkAsterisk || C->Tag() == PN.Tag) && xp.CheckConditions(PN, C)) {
          f.matched = true;
          if (PN.Next) {
            // With further steps the scan goes on, so "a/b" sets a "b" under every matching "a";
            // only the last step stops at its first match.
            apply(*PN.Next, C);
          } else {
            C->SetValue(value);
            f.stopped = !PN.All;  // without "//" only the first match is set
          }
        }
        continue;
      }
      if (!f.stopped && f.next < f.node->GetCount()) {
        auto* C = static_cast<THtXMLNode*>(f.node->ChildNodeList()->Get(f.next++));
        // Must be set before the push below, which may move the frames and leave f dangling.
        f.pending = C;
        if (PN.All) stack.push_back({C, 0, nullptr, false, false});
        continue;
      }
      // Copied because pop_back destroys the frame that f refers to.
      const Frame done = f;
      stack.pop_back();
      // Only a plain tag step without conditions creates what it did not find. On a node without
      // children, "a/b" adds "a", then the next step adds "b" and sets its value; "*" or a step
      // with a condition adds nothing.
      if (done.matched || PN.Kind != xkTag || !PN.Conditions.empty() || PN.Tag.empty()) continue;
      THtXMLNode* C = done.node->Add(PN.Tag);
      if (PN.Next)
        apply(*PN.Next, C);
      else
        C->SetValue(value);
    }
  }
};

}  // namespace

void THtXMLNode::XPathSet(StringView APath, StringView AValue) {
  TXPathProcessor xp(APath);
  xp.Current = nullptr;  // "current" steps do nothing here
  if (PXPathNode first = xp.First()) TXPathSetter{xp, AValue}.apply(*first, this);
}

// Strips the prefix from the tags of all descendants, so "a:b" becomes "b". The walk starts at the
// children: this node's own tag and the attributes stay as they are.
void THtXMLNode::RemoveNamespaces() {
  std::vector<THtNode*> work;
  auto pushChildren = [&work](const THtNode* n) {
    for (int i = n->GetCount() - 1; i >= 0; --i) work.push_back(n->ChildNodeList()->Get(i));
  };
  pushChildren(this);
  while (!work.empty()) {
    THtNode* n = work.back();
    work.pop_back();
    const size_t colon = n->Tag().find(u':');
    if (colon != String::npos) n->SetTag(String(n->Tag().substr(colon + 1)));
    pushChildren(n);
  }
}

// --- Attributes and processing instructions ----------------------------------------

void THtXMLNode::CreateAttributes() {
  // Any set already held is replaced and its attributes are lost, so callers that may have one
  // test FAttributes first.
  FAttributes = std::make_unique<THtAttributes>(true);
  FAttributes->Owner = this;
}

void THtXMLNode::LowerAttributes() {
  if (!FAttributes) return;
  // Lower-casing changes the sort order, so the set is rebuilt.
  std::vector<THtAttribute> entries(FAttributes->List.begin(), FAttributes->List.begin() + FAttributes->Count);
  FAttributes->Clear();
  for (const THtAttribute& a : entries) FAttributes->SetAttribute(AsciiLowerCase(a.Name), a.Value);
}

void THtXMLNode::CopyAttributesFrom(const THtXMLNode* XN) {
  // A null source, or one without attributes, leaves the present attributes untouched; otherwise
  // they are replaced, not merged.
  if (!XN || !XN->FAttributes || XN->FAttributes->Count == 0) return;
  if (!FAttributes)
    CreateAttributes();
  else
    FAttributes->Clear();
  for (int i = 0; i < XN->FAttributes->Count; ++i)
    FAttributes->SetAttribute(XN->FAttributes->GetName(i), XN->FAttributes->GetValue(i));
}

void THtXMLNode::AddProcessingInstruction(StringView PI) {
  if (!ProcessingInstructins) ProcessingInstructins = std::make_unique<std::vector<String>>();
  ProcessingInstructins->emplace_back(PI);
}

// Wraps the first instruction of that name as an empty element and lets the XML parser read its
// attributes. One that fails to parse gives an empty string, and later instructions of the same
// name are not tried.
String THtXMLNode::GetPIAttribute(StringView PIName, StringView AttrName) const {
  if (!ProcessingInstructins) return String();
  for (const String& pi : *ProcessingInstructins) {
    // The size test comes first so that the unit after the name can be read. Requiring a space
    // there keeps "xml" from matching "xml-stylesheet".
    if (pi.size() <= PIName.size() || StringView(pi).substr(0, PIName.size()) != PIName || pi[PIName.size()] != u' ')
      continue;
    try {
      THtXMLNode element(u"<" + pi + u"/>");
      return element.GetAttribute(AttrName);
    } catch (const Exception&) {
      return String();
    }
  }
  return String();
}

}  // namespace ht
