// Reading XML text, XML files and JSON text into THtXMLNode trees.
#include <string>

#include "markup/file_utils.h"
#include "markup/json_parser.h"
#include "markup/str_utils.h"
#include "markup/xml_node.h"
#include "platform/rtl/code_pages.h"

namespace ht {

namespace {

bool isTextItem(const THtmlParser& hp) {
  return hp.Tag.empty() && (hp.TagType == htIdent || hp.TagType == htSpace || hp.TagType == htString);
}

// The nesting counter of the reader, kept balanced when a level raises.
class TDepthGuard {
 public:
  explicit TDepthGuard(int& level) : level_(level) {
    if (++level_ > THtXMLNode::MaxDepth) {
      // A constructor that throws gets no destructor call, so the count is taken back here by
      // hand. Level 1024 still passes and 1025 raises.
      --level_;
      throw EHtXML(u"XML contains too many nested nodes");
    }
  }
  ~TDepthGuard() { --level_; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  int& level_;
};

String utf16Text(const std::string& bytes, size_t from, bool bigEndian) {
  String text;
  text.reserve((bytes.size() - from) / 2);
  // An odd last byte has no partner and is dropped. The bytes 3C 00 give U+003C in little-endian
  // order, as do 00 3C in big-endian order.
  for (size_t i = from; i + 1 < bytes.size(); i += 2) {
    const auto b0 = uint8_t(bytes[i]), b1 = uint8_t(bytes[i + 1]);
    text.push_back(bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0));
  }
  return text;
}

}  // namespace

void THtXMLNode::ParseXML(const String& XML) {
  THtmlParser hp(XML, true, TTextHold::InPlace);
  hp.SetCaseSensitive(true);
  hp.FStackLevel = 0;
  while (hp.NextItem()) {
    if (hp.TagType == htIdent && !hp.Tag.empty() && !hp.IsCloseTag) {
      InternalParse(hp);
      return;
    }
    if (hp.TagType == htDirective) AddProcessingInstruction(hp.Value);
  }
}

// Tag, type and attributes must be taken over before the next NextItem call moves the reader on.
// Each tagged child is read by a recursive call that consumes its own end tag too, so this loop
// continues with the next sibling.
void THtXMLNode::InternalParse(THtmlParser& Parser) {
  THtmlParser& hp = Parser;
  SetTag(hp.Tag);
  TagType = hp.TagType;
  if (hp.Attributes && hp.Attributes->Count > 0) {
    FAttributes = std::move(hp.Attributes);
    FAttributes->CaseSensitive = true;
    FAttributes->Owner = this;
  }
  FPreserveSpace = GetAttribute(u"xml:space") == u"preserve";
  // A self-closing tag ends here without taking a nesting level, so such an element is still
  // accepted inside 1024 open ones.
  if (hp.TagClosed) return;
  TDepthGuard depth(hp.FStackLevel);
  for (;;) {
    // The closing tag's "<" is where the cursor stands before it is read.
    const int itemPos = hp.Tokenizer->Parser->Pos();
    if (!hp.NextItem()) return;  // the end of the text closes the element
    if (hp.IsCloseTag) {
      if (hp.Tag == Tag()) return;
      throw EHtXML(u"Tag order error: /%s expected, /%s found at position %d", Tag(), hp.Tag, itemPos);
    }
    if (isTextItem(hp)) {
      // Blank runs are added to the content wherever they occur and make no text nodes. With
      // xml:space set to preserve they are treated like other text and keep their place among the
      // children.
      if (!FPreserveSpace && IsBlankString(hp.Value)) {
        FContent += hp.Value;
        continue;
      }
      // Only text ahead of the first child becomes content. For the sequence "one", element b,
      // "two", the content is "one", and "two" becomes an untagged child after b, which keeps the
      // order.
      if (GetCount() == 0 && FContent.empty()) {
        FContent = hp.Value;
        continue;
      }
    }
    auto* child = static_cast<THtXMLNode*>(CreateChild(GetElementClass(hp.Tag, nullptr)));
    child->TagType = hp.TagType;
    if (hp.TagType == htDirective && hp.Value.rfind(u"xml ", 0) == 0 &&
        AsciiLowerCase(hp.Value).find(u"utf-8") != String::npos)
      hp.ChangeEncoding(heUTF8, 0);
    if (!hp.Tag.empty())
      child->InternalParse(hp);
    else
      child->SetContent(hp.Value);
  }
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateFromFile(StringView FileName, THtmlEncoding Encoding) {
  const std::string bytes = LoadFileToRawString(FileName);
  if (bytes.size() < 3) throw EHtXML(u"Incorrect XML file %s", FileName);
  const auto b0 = uint8_t(bytes[0]), b1 = uint8_t(bytes[1]), b2 = uint8_t(bytes[2]);
  String text;
  const bool utf8Mark = b0 == 0xEF && b1 == 0xBB && b2 == 0xBF;
  // A requested heUTF8 wins over the UTF-16 marks, and the UTF-8 mark wins over a requested
  // heUTF16. Three bytes are skipped only when the mark is really there.
  if (Encoding == heUTF8 || utf8Mark)
    text = Utf8ToString(std::string_view(bytes).substr(utf8Mark ? 3 : 0));
  else if (b0 == 0xFF && b1 == 0xFE)
    text = utf16Text(bytes, 2, false);
  else if (b0 == 0xFE && b1 == 0xFF)
    text = utf16Text(bytes, 2, true);  // the mark says big-endian
  else if (Encoding == heUTF16 || b0 == 0)
    text = utf16Text(bytes, 0, false);
  else
    text = AnsiToString(bytes);
  return std::make_unique<THtXMLNode>(text);
}

// --- JSON -------------------------------------------------------------------------

namespace {

[[noreturn]] void tokenExpected() { throw EHtJSONParserException(u"Incorrect JSON, token expected."); }

bool isScalar(THtJSONTokenType t) { return t == jtValue || t == jtString || t == jtNumber; }

}  // namespace

std::unique_ptr<THtXMLNode> THtXMLNode::CreatefromJSON(const String& JSON) {
  THtJSONParser jp(JSON);
  if (!jp.Tokenizer || !jp.Tokenizer->NextNSToken()) throw EHtJSONParserException(u"JSON is empty");
  auto node = std::make_unique<THtXMLNode>();
  int depth = 0;
  node->fillFromJSON(jp, depth);
  if (jp.Tokenizer->NextNSToken()) throw EHtJSONParserException(u"JSON is not terminated properly");
  // The last character above the space is checked in the source text itself, so a text ending in a
  // comma, colon or opening bracket is refused whatever the tokenizer made of it.
  size_t end = JSON.size();
  while (end > 0 && JSON[end - 1] < 0x21) --end;
  if (end > 0 && String(u",{[:").find(JSON[end - 1]) != String::npos)
    throw EHtJSONParserException(u"JSON is not terminated properly");
  return node;
}

void THtXMLNode::fillFromJSON(THtJSONParser& Parser, int& Depth) {
  THtJSONTokenizer& tk = *Parser.Tokenizer;
  // t refers to the tokenizer's live token and changes with each NextNSToken, which is why the
  // array flag is read before advancing. On return from an array or object the token stands on its
  // closing bracket, and the caller steps past it.
  const THtJSONToken& t = tk.Token;
  FIsArray = t.TokenType == jtArrayStart;
  // Only a scalar at the top level comes here, as scalar items and members are stored by the level
  // above.
  if (isScalar(t.TokenType)) {
    SetValue(t.Text);
    return;
  }
  if (t.TokenType != jtArrayStart && t.TokenType != jtObjectStart) tokenExpected();
  const bool isArray = FIsArray;
  if (!tk.NextNSToken()) tokenExpected();
  // Tested before counting, with 0 for the outermost level, so 1025 nested levels pass.
  if (Depth > 1024) throw EHtJSONParserException(u"JSON contains too many nested nodes");
  ++Depth;
  // Members keep the name given by the parent: in {"a":[1]} the root becomes "object" and the
  // array becomes "a", holding one "value" child.
  if (Tag().empty()) {
    SetTag(isArray ? u"array" : u"object");
    TagType = htIdent;
  }
  if (isArray) {
    if (t.TokenType != jtArrayEnd) {
      for (;;) {
        if (isScalar(t.TokenType))
          newChildElement(u"value")->SetValue(t.Text);
        else if (t.TokenType == jtObjectStart)
          newChildElement(u"object")->fillFromJSON(Parser, Depth);
        else if (t.TokenType == jtArrayStart)
          newChildElement(u"array")->fillFromJSON(Parser, Depth);
        else
          tokenExpected();
        if (!tk.NextNSToken()) tokenExpected();
        if (t.TokenType == jtArrayEnd) break;
        // After a comma the loop needs another item, so [1,] fails at its closing bracket.
        if (t.TokenType != jtComma || !tk.NextNSToken()) tokenExpected();
      }
    }
  } else if (t.TokenType != jtObjectEnd) {
    // An object may have any number of members: its set is filled in bulk.
    struct TEndBulk {
      // The destructor ends bulk mode when an error is raised too. The set may still be null if no
      // member was a scalar.
      THtXMLNode& N;
      ~TEndBulk() {
        if (N.FAttributes) N.FAttributes->EndBulk();
      }
    } endBulk{*this};
    for (;;) {
      if (t.TokenType != jtIdent && t.TokenType != jtString) tokenExpected();
      const THtJSONTokenType kind = Parser.NextNameValue();
      if (kind == jtObjectStart || kind == jtArrayStart) {
        Add(Parser.Name)->fillFromJSON(Parser, Depth);
      } else {
        if (!FAttributes) CreateAttributes();
        if (!FAttributes->InBulk()) FAttributes->BeginBulk();
        FAttributes->SetAttribute(Parser.Name, t.Text);
      }
      if (!tk.NextNSToken()) tokenExpected();
      if (t.TokenType == jtObjectEnd) break;
      if (t.TokenType != jtComma) tokenExpected();
      if (!tk.NextNSToken() || t.TokenType == jtObjectEnd)
        throw EHtJSONParserException(u"Name/Value expected after comma");
    }
  }
  --Depth;
}

}  // namespace ht
