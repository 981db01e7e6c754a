// Plain text from a node tree: GetInnerText (readable text with line breaks
// between blocks and tabs between cells), FastInnerText (a quick flat form
// that also shows link targets) and GetRawInnerText.
#include "markup/text_extract.h"

#include <utility>
#include <vector>

#include "markup/fast_string.h"
#include "markup/html_tag_sets.h"
#include "markup/node.h"
#include "markup/node_list.h"

namespace ht {

namespace {

const String kCrLf = u"\r\n";

// Comments, processing instructions, CDATA, script and style hold no text.
bool isNonContent(const THtNode& n) {
  switch (n.TagType) {
    case htScript:
    case htStyle:
    case htComment:
    case htDirective:
    case htCData:
      return true;
    default:
      return false;
  }
}


// Whether N is the first child of its parent that shows anything: blank
// untagged text before it does not count, any tagged node does.
bool leadsItsParent(const THtNode& n) {
  for (THtNode* sibling : *n.Parent()->ChildNodeList()) {
    if (sibling == &n) return true;
    if (sibling->Tag().empty() && IsBlankString(sibling->Content())) continue;
    return false;
  }
  return true;
}

THtmlNode* asHtml(THtNode& n) { return dynamic_cast<THtmlNode*>(&n); }

// The node's text before its children's.
String ownText(THtNode& n) {
  const String& tag = n.Tag();
  if (tag == u"br") return kCrLf;
  if (tag == u"a" || tag == u"img" || isNonContent(n)) return String();
  return n.Content();
}

// The node's text once its children's (in R) is in.
String finishText(THtNode& n, String r) {
  const String& tag = n.Tag();
  if (!HoldsNoRawText(n)) {
    if (!r.empty() && tagsets::IsInnerTextBlock(tag)) {
      THtNode* parent = n.Parent();
      if (parent && tagsets::IsInnerTextBlockParent(parent->Tag()) && leadsItsParent(n))
        r = String(TrimLeftBlanks(r));
      else
        r = kCrLf + String(TrimBlanks(r));
    }
    if ((tag == u"td" || tag == u"th") && n.Parent() && n.Parent()->LastChildTag() != &n) r += u'\t';
  }
  if (THtmlNode* h = asHtml(n)) h->FinishInnerText(r);
  return r;
}

// Post-order over the subtree with a stack of open nodes, each gathering
// its children's text.
String innerText(THtNode& Root) {
  struct TOpen {
    THtNode* Node;
    String Text;
    int Next;
  };
  std::vector<TOpen> open;
  // Either the node's whole text in Out (false), or the node opened (true).
  auto enter = [&](THtNode& n, String& Out) {
    if (THtmlNode* h = asHtml(n); h && h->OwnInnerText(Out)) return false;
    String r = ownText(n);
    const THtNodeList* nodes = n.ChildNodeList();
    if (HoldsNoRawText(n) || !nodes || nodes->Count() == 0) {
      Out = finishText(n, std::move(r));
      return false;
    }
    open.push_back({&n, std::move(r), 0});
    return true;
  };
  String out;
  if (!enter(Root, out)) return out;
  for (;;) {
    TOpen& top = open.back();
    const THtNodeList* nodes = top.Node->ChildNodeList();
    if (nodes && top.Next < nodes->Count()) {
      THtNode* child = nodes->Get(top.Next++);
      String piece;
      if (!enter(*child, piece)) open.back().Text += piece;
      continue;
    }
    String done = finishText(*top.Node, std::move(top.Text));
    open.pop_back();
    if (open.empty()) return done;
    open.back().Text += done;
  }
}

void fastInnerText(THtNode& Root, TFastString& FS) {
  // A node's part before its children, then (when it is closed) after.
  auto before = [&](THtNode& n) {
    const String& tag = n.Tag();
    if (tag == u"br") {
      FS.Add(kCrLf);
    } else if (tag == u"a") {
      // Links show where they lead.
      for (StringView attr : {StringView(u"href"), StringView(u"title")})
        if (n.HasAttribute(attr)) FS.AddChar(u' ').Add(n.GetAttribute(attr)).AddChar(u' ');
    } else if (tag == u"text") {
      FS.AddChar(u' ');
    } else if (!isNonContent(n) && tag != u"img") {
      FS.Add(n.Content());
    }
  };
  auto after = [&](THtNode& n) {
    if (tagsets::IsFastTextBlock(n.Tag())) FS.Add(kCrLf);
  };
  auto children = [](THtNode& n) -> const THtNodeList* {
    const THtNodeList* nodes = n.Tag() != u"head" ? n.ChildNodeList() : nullptr;
    return nodes && nodes->Count() > 0 ? nodes : nullptr;
  };
  std::vector<std::pair<THtNode*, int>> open;
  before(Root);
  if (!children(Root)) return after(Root);
  open.push_back({&Root, 0});
  while (!open.empty()) {
    auto& [node, next] = open.back();
    const THtNodeList* nodes = children(*node);
    if (nodes && next < nodes->Count()) {
      THtNode* child = nodes->Get(next++);
      before(*child);
      if (children(*child)) open.push_back({child, 0});
      else after(*child);
      continue;
    }
    after(*node);
    open.pop_back();
  }
}

String rawInnerText(THtNode& Root) {
  String r;
  // Pre-order: a node answering its own text, or holding none, is not
  // entered.
  auto enter = [&](THtNode& n) {
    String own;
    if (THtmlNode* h = asHtml(n); h && h->OwnRawInnerText(own)) {
      r += own;
      return false;
    }
    const THtNodeList* nodes = n.ChildNodeList();
    return !HoldsNoRawText(n) && nodes && nodes->Count() > 0;
  };
  if (THtmlNode* h = asHtml(Root); h && h->OwnRawInnerText(r)) return r;
  if (HoldsNoRawText(Root) || !Root.ChildNodeList()) return r;
  std::vector<std::pair<THtNode*, int>> open{{&Root, 0}};
  while (!open.empty()) {
    auto& [node, next] = open.back();
    const THtNodeList* nodes = node->ChildNodeList();
    if (nodes && next < nodes->Count()) {
      THtNode* child = nodes->Get(next++);
      if (enter(*child)) open.push_back({child, 0});
      continue;
    }
    open.pop_back();
  }
  return r;
}

}  // namespace

bool HoldsNoRawText(const THtNode& N) { return isNonContent(N) || N.Tag() == u"noscript"; }

String THtmlNode::GetInnerText() { return innerText(*this); }

void THtmlNode::FastInnerText(TFastString& FS) { fastInnerText(*this, FS); }

String THtmlNode::GetRawInnerText() { return rawInnerText(*this); }

String THtmlNode::HTMLtoText(StringView HTML) {
  THtmlNode node;
  node.Parse(String(HTML));
  return node.GetInnerText();
}

}  // namespace ht
