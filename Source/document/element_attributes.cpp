// What an element does with its attributes when the parser hands them
// over: style, link and script elements feed the document, the body's link
// colour becomes a rule, and every attribute passes through the
// presentational mapping. Also the element's event entry points.
#include "css/styled_element_link.h"
#include "document/document.h"
#include "document/script_adapter.h"
#include "markup/str_utils.h"
#include "markup/url_utils.h"
#include "platform/rtl/code_pages.h"

namespace ht {

namespace {


// Style text inside an HTML comment or a CDATA section: only markers that
// are really there are dropped.
StringView unwrapStyleText(StringView s) {
  if (s.starts_with(u"<!--")) {
    s.remove_prefix(4);
    if (s.ends_with(u"-->")) s.remove_suffix(3);
  } else if (s.starts_with(u"<![CDATA[")) {
    s.remove_prefix(9);
    if (s.ends_with(u"]]>")) s.remove_suffix(3);
  }
  return s;
}

// One CSS value: nothing that would end the declaration or the rule.
bool isOneValue(StringView v) {
  if (TrimBlanks(v).empty()) return false;
  for (char16_t c : v)
    if (c == u';' || c == u'{' || c == u'}' || c == u'<' || c == u'/' || c == u'\\') return false;
  return true;
}

// A linked sheet arrives decoded byte for byte in the ANSI code page unless
// a byte-order mark said otherwise. Its own @charset, or else the page's
// encoding, tells whether those bytes were UTF-8.
String linkedSheetText(const String& Text, bool PageUtf8) {
  std::string bytes;
  if (!AnsiBytesOf(Text, bytes)) return Text;
  bool utf8 = PageUtf8;
  constexpr StringView rule = u"@charset \"";
  if (StringView(Text).substr(0, rule.size()) == rule) {
    const size_t end = Text.find(u'"', rule.size());
    if (end != String::npos) utf8 = SameTextAscii(StringView(Text).substr(rule.size(), end - rule.size()), u"utf-8");
  }
  return utf8 && LooksLikeUtf8(bytes) ? Utf8ToString(bytes) : Text;
}

}  // namespace

void TElement::ParseAttributes(THtmlParser& HP) {
  if (Tag() == u"xbody" && Container != this && Document && Document != this) {
    // The attributes of a second body belong to the document.
    Document->ParseAttributes(HP);
    return;
  }
  THtmlNode::ParseAttributes(HP);
  THtDocument* doc = Document;
  // A template's content is inert: its sheets and scripts do nothing
  // until a script would stamp a copy of it out, which no page here does.
  if (doc && (Tag() == u"style" || Tag() == u"script" || Tag() == u"link"))
    for (const THtNode* n = Parent(); doc && n; n = n->Parent() == n ? nullptr : n->Parent())
      if (n->Tag() == u"template") doc = nullptr;
  if (doc && Tag() == u"style") {
    const String type = GetAttribute(u"type");
    if (type.empty() || SameTextAscii(type, u"text/css")) {
      const String text(unwrapStyleText(TrimBlanks(Content())));
      // A sheet for other media (print, a narrow screen) applies only where
      // its query matches, on screen and on paper alike.
      String media(TrimBlanks(GetAttribute(u"media")));
      if (SameTextAscii(media, u"all")) media.clear();
      doc->ParseStyles(text, media);
    }
  } else if (doc && Tag() == u"script") {
    const String src = GetAttribute(u"src");
    const String code = src.empty() ? Content() : doc->GetURL(src, this);
    if (!code.empty())
      if (THtScriptAdapter* adapter = doc->ScriptAdapter()) adapter->AddScript(code, GetAttribute(u"type"));
  }
  const THtAttributes* a = Attributes();
  if (!a || a->Count == 0) return;
  if (doc && Tag() == u"link" && (GetAttribute(u"type") == u"text/css" || GetAttribute(u"rel") == u"stylesheet")) {
    bool skip = false;
    const String media = GetAttribute(u"media");
    if (!media.empty() && !SameTextAscii(media, u"all")) {
      TCSSMedia m = cmAll;
      if (EnumFromKeyword(media, u"cm", m) && m != doc->Media) skip = true;
    }
    const String href = GetAttribute(u"href");
    if (!skip && !href.empty() && !GetAttribute(u"rel").starts_with(u"alternate")) {
      // The sheet's address stays relative to the document, as its
      // imports and images are then fetched.
      doc->LoadStyleSheet(href, linkedSheetText(doc->GetURL(href, this), doc->Encoding == heUTF8));
    }
  }
  MapAttributes();
}

void TElement::ParseAttributesString(StringView s) {
  THtmlParser hp(u"<p " + String(s) + u"/>", false);
  hp.NextItem();
  ParseAttributes(hp);
}

void TElement::ParseAttribute(StringView Param, StringView Value) {
  TStyledHTMLNode::ParseAttribute(Param, Value);
  if (Document && Document->FLaidOut && !SameTextAscii(Param, u"class") && !SameTextAscii(Param, u"style") &&
      !SameTextAscii(Param, u"id"))
    Document->FAttributeEdited = true;
  if (Tag() == u"body" && SameTextAscii(Param, u"link") && Document && Document->Styles && isOneValue(Value))
    Document->Styles->Parse(u"a {color: " + String(TrimBlanks(Value)) + u";}", -1, false);
}

// --- Events ----------------------------------------------------------------------------------

void TElement::RunImmediateEvent(StringView Event) {
  THtDocument* doc = Document;
  if (!doc || doc->Event.PropagationStopped()) return;
  THtScriptAdapter* adapter = doc->ScriptAdapter();
  if (!adapter) return;
  const String name(Event);
  const String handler = GetAttribute(u"on" + name);
  if (!handler.empty()) adapter->Run(this, name, handler);
  if (const TElementListeners* listeners = Listeners())
    for (const auto& [event, function] : *listeners)
      if (event == name) {
        adapter->RunFunction(this, function, {});
        break;
      }
}

void TElement::AddEventListener(StringView Event, THtObject* AHandler) {
  rare().Listeners.emplace_back(String(Event), AHandler);
}

void TElement::SetPseudoClass(TCSSPseudoClass PClass, bool Add, bool Recursive) {
  if (auto* facts = ElementStyleFactsOf(Style()); facts && OwnsStyle())
    facts->Style().ApplyPseudoClass(PClass, Add);
  if (!Recursive) return;
  for (int i = 0; i < Count(); ++i)
    if (auto* e = dynamic_cast<TElement*>(GetNode(i))) e->SetPseudoClass(PClass, Add, true);
}

}  // namespace ht
