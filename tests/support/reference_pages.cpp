/*
 * Builds random markup whose elements refer to one another by id, and random steps to run on it.
 * ReferencePage joins several results of ReferencePiece under one style sheet, handing a single id
 * counter through them. ReferenceSteps draws raw numbers that whoever runs the steps reduces to
 * the elements present, and DescribeSteps prints them as source text. All randomness comes from
 * the caller's generator, so the order of draws decides the page and the steps.
 */
#include "support/reference_pages.h"

#include <iterator>
#include <sstream>

namespace ht::testing {

// Wraps into the pool, so any number gives a valid name: 30 gives e6.
std::string RefId(uint32_t N) { return "e" + std::to_string(N % kRefIds); }

// Each case writes one self-contained fragment. Next is advanced for every id given out, so the
// caller can go on numbering in the next piece. Adding, removing or reordering a draw changes all
// that follows from the same seed.
std::string ReferencePiece(std::mt19937& Rng, int& Next) {
  // A plain remainder instead of a standard distribution, because the output of mt19937 is fixed
  // by the standard while that of distributions differs between libraries.
  auto pick = [&](int N) { return int(Rng() % uint32_t(N)); };
  // Wraps after e23, so a page with more than 24 ids repeats some: five pieces of the pattern kind
  // alone ask for 45.
  auto id = [&] { return "e" + std::to_string(Next++ % kRefIds); };
  auto ref = [&] { return RefId(Rng()); };
  std::ostringstream s;
  switch (pick(10)) {
    case 0: {  // a drawing: definitions, clipped and filled shapes, uses
      s << "<svg id=" << id() << " width=120 height=60><defs>";
      // The target is any id of the pool, so a clip path can use itself, its own ancestor, or an
      // id that no element has.
      s << "<clipPath id=" << id() << "><rect width=40 height=30 /><use href=#" << ref() << " /></clipPath>";
      s << "<linearGradient id=" << id() << " href=#" << ref()
        << "><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue /></linearGradient>";
      s << "</defs><g id=" << id() << " clip-path='url(#" << ref() << ")'><rect id=" << id()
        << " x=5 y=5 width=50 height=40 fill='url(#" << ref() << ")' clip-path='url(#" << ref() << ")' />";
      s << "<circle id=" << id() << " cx=30 cy=30 r=20 /></g>";
      s << "<use id=" << id() << " href=#" << ref() << " x=" << pick(60) << " />";
      s << "<clipPath id=" << id() << "><g><circle cx=20 cy=20 r=15 /></g></clipPath></svg>";
      break;
    }
    case 1:  // a label for a control elsewhere, and a control in it
      s << "<label id=" << id() << " for=" << ref() << " title=hint>Email me <input id=" << id()
        << " type=checkbox></label><input id=" << id() << " type=radio name=r>";
      break;
    case 2:  // a form and controls that name it from outside
      s << "<form id=" << id() << "><input id=" << id() << " value=x></form><input form=" << ref() << " id=" << id()
        << " type=checkbox><button form=" << ref() << " id=" << id() << ">Go</button>";
      break;
    case 3:  // anchors to ids, one of them positioned
      s << "<p id=" << id() << "><a id=" << id() << " href=#" << ref() << ">to " << ref() << "</a> <a href=#"
        << ref() << " style='position:relative;top:2px'>b</a></p>";
      break;
    case 4:  // a flex row of cards with hover styles
      // The card class gets its padding and hover rule from the sheet in ReferencePage; the
      // missing option end tags are left for the parser to supply.
      s << "<div id=" << id() << " style='display:flex'><div id=" << id() << " class=card>one</div><div id=" << id()
        << " class=card title=tip>two<select id=" << id() << "><option>a<option>b</select></div></div>";
      break;
    case 5:  // a table with check boxes and a text area
      s << "<table id=" << id() << "><tr><td><input id=" << id() << " type=checkbox><td><textarea id=" << id()
        << ">t</textarea></table>";
      break;
    case 6:  // patterns, one by href, shapes filled with them, masked and marked
      // Patterns and gradients may name any id in their href, themselves included, so chains of
      // references can close into loops or end at an element of another kind.
      s << "<svg id=" << id() << " width=80 height=40><pattern id=" << id() << " width=8 height=8><image id=" << id()
        << " width=8 height=8 href='data:image/gif;base64,R0lGODlhAQABAIAAAP8AAP///ywAAAAAAQABAAACAkQBADs=' />"
        << "</pattern><pattern id=" << id() << " href=#" << ref() << " /><radialGradient id=" << id() << " href=#"
        << ref() << " /><mask id=" << id() << "><rect width=20 height=20 fill=white /></mask><marker id=" << id()
        << "><circle r=2 /></marker><rect id=" << id() << " width=30 height=30 fill='url(#" << ref() << ")' mask='url(#"
        << ref() << ")' /><path id=" << id() << " d='M40 5 L70 30' stroke=black marker-end='url(#" << ref()
        << ")' fill='url(#" << ref() << ")' /></svg>";
      break;
    case 7:  // a text field and a list that a label and the keys reach
      s << "<div id=" << id() << " style='display:flex;gap:4px'><label for=" << ref() << " id=" << id()
        << ">Name</label><input id=" << id() << " value=ab style='flex:1'><select id=" << id()
        << " size=2><option>x<option>y</select></div>";
      break;
    case 8:  // a scroll box holding moving, animated and footnoted text; a running header
      // Classes t and an take their transition and animation from the sheet in ReferencePage.
      s << "<div id=" << id() << " style='overflow:auto;height:30px'><p id=" << id()
        << " class=t>one</p><p id=" << id() << " class=an>two <span id=" << id()
        << " style='float:footnote'>note</span></p><p>three</p></div><div id=" << id()
        << " style='position:running(heading)'>head</div>";
      break;
    // Reached by 9 alone, since pick(10) gives 0 to 9.
    default:  // a break before a block, for paging
      s << "<div id=" << id() << " style='page-break-before:always'>page <span id=" << id() << ">s</span></div>";
      break;
  }
  return s.str();
}

std::string ReferencePage(std::mt19937& Rng) {
  int next = 0;
  std::string body;
  // Gives 2 to 5 pieces.
  const int pieces = 2 + int(Rng() % 4);
  // One counter runs through all pieces, so ids repeat only after the pool has been used up.
  for (int i = 0; i < pieces; ++i) body += ReferencePiece(Rng, next);
  return "<html><head><style>body{margin:0} .card{padding:4px;border:1px solid} .card:hover{background:#ccc}"
         " a:hover{color:red} label:hover{outline:1px solid} input:focus{outline:2px solid blue}"
         " :active{color:green} .t{transition:background 1s} .t:hover{background:red}"
         " @keyframes k{from{color:red}to{color:blue}} .an{animation:k 1s infinite}</style></head><body>" +
         body + "</body></html>";
}

std::vector<TStep> ReferenceSteps(std::mt19937& Rng) {
  // Gives 4 to 15 steps.
  std::vector<TStep> steps(4 + Rng() % 12);
  // Values in braces are evaluated left to right, so kind, A and B are drawn in that order on
  // every compiler. A and B stay unreduced because the number of elements to choose from changes
  // as steps run.
  for (TStep& s : steps) s = {uint32_t(Rng() % rsCount), uint32_t(Rng()), uint32_t(Rng())};
  return steps;
}

namespace {
// Indexed by TRefStep, so the order must follow the enum; the assertion below catches a missing
// name but not two swapped ones.
const char* const kStepNames[] = {"rsDelete",  "rsMove",  "rsClip", "rsInner", "rsPointer", "rsClick", "rsPaint",
                                  "rsPress",   "rsRelease", "rsFocus", "rsKey",  "rsDrag",  "rsWheel", "rsAdopt"};
static_assert(std::size(kStepNames) == rsCount);
}  // namespace

std::string DescribeSteps(const std::vector<TStep>& Steps) {
  std::ostringstream s;
  s << "{";
  for (size_t i = 0; i < Steps.size(); ++i)
    s << (i ? ", " : "") << "{" << kStepNames[Steps[i].Kind % rsCount] << ", " << Steps[i].A << "u, " << Steps[i].B
      << "u}";
  s << "}";
  return s.str();
}

}  // namespace ht::testing
