// A long generated article of about Bytes bytes: numbered sections of a
// heading, paragraphs with inline markup, a list and a small table. Shared
// by the benchmarks that time a long page's first screen.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

inline std::string LongArticle(size_t Bytes) {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=utf-8><title>A long article</title><style>"
      "body{font:16px/1.5 serif;margin:2em auto;max-width:60em}h2{font-size:1.4em}"
      "table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px}</style></head><body>\n";
  const std::string para =
      "<p>The quick brown fox jumps over the lazy dog, and then it <em>runs</em> back across the "
      "<a href='#top'>field</a> where the <strong>farmer</strong> keeps his sheep; nobody knows why it "
      "does so every morning, but the dog has long stopped caring about it.</p>\n";
  std::string section = para + para + "<ul><li>First point of the section</li><li>Second, with <code>code</code></li>"
                        "<li>Third and last point</li></ul>\n" + para +
                        "<table><tr><th>Name</th><th>Count</th><th>Share</th></tr>"
                        "<tr><td>Apples</td><td>12</td><td>40%</td></tr><tr><td>Pears</td><td>9</td><td>30%</td></tr>"
                        "<tr><td>Plums</td><td>9</td><td>30%</td></tr></table>\n";
  for (int i = 1; html.size() < Bytes; ++i) html += "<h2>Section " + std::to_string(i) + "</h2>\n" + section;
  return html + "</body></html>\n";
}

}  // namespace bench
