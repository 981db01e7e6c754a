/*
 * Hands a parser's attribute set to a node by move, and parses bare attribute text by wrapping it
 * in a tag first.
 */
#include "markup/content_watch.h"
#include "markup/html_parser.h"
#include "markup/node.h"

namespace ht {

void THtmlNode::ParseAttributes(THtmlParser& HP) {
  if (!HP.Attributes) return;
  FAttributes = std::move(HP.Attributes);
  FAttributes->Owner = this;
  NoteContentWrite(this);
}

void THtmlNode::ParseAttributes(StringView s) {
  THtmlParser parser(u"<x " + String(s) + u"/>", false);
  if (parser.NextItem()) ParseAttributes(parser);
}

}  // namespace ht
