// The document's layout pass: boxes built into the document's own flow,
// sized and laid out from the root down, out-of-flow boxes placed, and the
// document's size taken from the result.
#include <algorithm>
#include <cmath>

#include "css/element_style.h"
#include "css/styled_element_link.h"
#include "document/document.h"
#include "layout/flow.h"
#include "layout/layout_internal.h"
#include "platform/rtl/numeric.h"

namespace ht {

namespace {

bool styleLengthPx(const TStyledHTMLNode* N, bool Width, int& Px) {
  auto* facts = N ? (N->Style() ? N->Style()->AsElementStyleFacts() : nullptr) : nullptr;
  if (!facts) return false;
  const TMeasure m = Width ? facts->Style().Width() : facts->Style().Height();
  if (m.GetAuto()) return false;
  Px = m.ToIntPixels();
  return true;
}

float flowContentHeight(const TFlow& F) { return F.FHeight; }

}  // namespace

void THtDocument::ReachScrollArea(const TScrollReach& R) {
  FLayoutReach.Add(R);
  // The box that widened or lengthened the area last is remembered: while
  // it lies outside a box laid out again on its own, the extent stands.
  if (R.RightBy && R.Right > ContentWidth) {
    ContentWidth = R.Right;
    FWidestBox = R.RightBy;
    FWidestAt = R.Right;
  }
  if (R.BottomBy && R.Bottom > ContentHeight) {
    ContentHeight = R.Bottom;
    FLowestBox = R.BottomBy;
    FLowestAt = R.Bottom;
  }
}

void THtDocument::LayoutPass() {
  if (!FDocFlow) FDocFlow = std::make_unique<TFlow>(this);
  else FDocFlow->Reset();
  // The last pass may have grown them by margins collapsing through.
  TakeStyleMargins();
  int w = ClientWidth;
  if (int sw = 0; styleLengthPx(this, true, sw)) w = sw;
  InnerWidth = float(w) - OuterDeltaX() - InnerDeltaX();
  OuterRect = TRectF{0, 0, float(w), float(ClientHeight)};
  CalcRects();
  Container = this;
  LayoutDepth() = 0;
  // Placement lists the fixed and filtered boxes of this pass.
  ScrollRepaintList.clear();
  FWidestBox = FLowestBox = nullptr;
  FWidestAt = FLowestAt = 0;
  if (!FIncrementalLayout) {
    FExtentUncovered = false;
    FUncoveredBoxes.clear();
  }
  FLayoutReach = TScrollReach{};
  FReachBox = nullptr;
  const uint64_t epoch = BoxPrepareEpoch = NextBoxPrepareEpoch();
  CalcBoxes(FDocFlow.get());
  // The root is made ready as box building made every box below it ready
  // after its build: a root whose flow went on from its last child (the
  // document as its own body, a block appended to it) has the children it
  // kept ready as they stand.
  const bool ready = PrepareBuiltBox();
  BoxPrepareEpoch = 0;
  if (!ready) BeforeLayoutPass(epoch);
  if (THtLineBlock* run = FirstRun()) {
    run->Left = 0;
    run->Top = 0;
  }
  CalcLayout();
  FRootRectBeforeSize = OuterRect;
  PlaceOutOfFlowElements();
  SettleDocumentSize();
}

void THtDocument::SettleDocumentSize() {
  OuterRect = FRootRectBeforeSize;
  DocumentWidth = int(std::lround(CalcWidth()));
  DocumentHeight = int(std::lround(CalcHeight()));
  if (SelfFlow) {
    DocumentWidth = std::max(DocumentWidth, CeilPx(float(SelfFlow->ContentWidth) + InnerDeltaX() + OuterDeltaX()));
    DocumentHeight = std::max(DocumentHeight, CeilPx(flowContentHeight(*SelfFlow) + InnerDeltaY() + OuterDeltaY()));
  }
  DocumentWidth = std::max(DocumentWidth, int(std::lround(ContentWidth)));

  float right = OuterRect.Right, bottom = OuterRect.Bottom;
  int bodyPx = 0;
  const bool bodyHeight = BodyElement && styleLengthPx(BodyElement, false, bodyPx);
  if (ContentHeight > CalcHeight() && !bodyHeight) {
    bottom = std::max(bottom, ContentHeight);
    DocumentHeight = std::max(DocumentHeight, int(std::lround(bottom - OuterRect.Top)));
  }
  if (bodyHeight) bottom = float(bodyPx);
  if (int bodyW = 0; BodyElement && styleLengthPx(BodyElement, true, bodyW)) right = float(bodyW);
  OuterRect = TRectF{0, 0, right, std::max(bottom, float(ClientHeight))};
  CalcRects();
  FRawContentHeight = ContentHeight;
  ContentHeight += InnerDeltaY() + OuterDeltaY();
}

}  // namespace ht
