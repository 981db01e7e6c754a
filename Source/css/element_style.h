#pragma once
// TBaseElementStyle: the computed style of one styled node. It keeps the
// declarations that won the cascade (not owned: they belong to their
// sheets), a few fields computed while they are applied, the background,
// the transitions and the keyframe animation, and the values saved before a
// restyle from which StyleChanged decides between nothing, a repaint and a
// new layout. Every other part of the engine reads style through the typed
// accessors below, by property id.
//
// The style reaches its node only through IStyledElement, which the styled
// node implements; this header knows nothing else of it.
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "css/css_animation.h"
#include "css/css_keywords.h"
#include "css/css_value.h"
#include "css/element_background.h"
#include "css/element_shadow.h"
#include "css/font_style.h"
#include "css/measure.h"
#include "css/property_registry.h"
#include "css/style_maps.h"
#include "css/transform.h"
#include "markup/node_pool.h"
#include "platform/rtl/geometry.h"

namespace ht {

class TBaseElementStyle;

// What computed style asks of the node it belongs to.
class IStyledElement {
 public:
  virtual TBaseElementStyle* ElementStyle() const = 0;
  virtual IStyledElement* StyleParent() const = 0;     // null at the root
  virtual IStyledElement* StyleContainer() const = 0;  // the containing block's node, or null
  virtual StringView StyleTag() const = 0;             // lower case
  virtual bool IsQuirksMode() const = 0;
  // Addresses of the node's inner size fields: percentage bases that layout
  // fills later, so they must stay valid as long as the node.
  virtual const float* InnerWidthRef() const = 0;
  virtual const float* InnerHeightRef() const = 0;
  // The paddings and borders around the inner size, across and down: with
  // it the border box, the base of a percentage corner radius.
  virtual float BorderBoxEdges(bool Vertical) const { (void)Vertical; return 0; }
  virtual const float* RootWidthRef() const = 0;
  virtual const float* RootHeightRef() const = 0;
  virtual uint32_t SizeFlags() const = 0;
  virtual uint32_t DefaultTextColor() const = 0;
  virtual uint32_t DefaultBorderColor() const = 0;
  virtual const String& DefaultFontName() const = 0;
  virtual THAlign DefaultTextAlign() const = 0;
  // The border width that table layout gave the node's side (0 top .. 3 left).
  virtual float NodeBorderWidth(int Side) const = 0;
  virtual float DeviceScale() const = 0;
  virtual bool Viewport(float& Width, float& Height, float& Scale) const = 0;
  virtual void StyleChanged(bool Recursive) = 0;
  virtual void SetCounter(StringView Name, int32_t Value) = 0;
  virtual void IncrementCounter(StringView Name, int32_t By) = 0;
  // Every property some style of the node's document has set (the set only
  // grows), or null: a property no style sets is inherited from nobody, so
  // its look-up need not walk up a deep tree.
  virtual const TCSSproperties* DocumentProperties() const { return nullptr; }
  // Records what a style of the node has just set.
  virtual void NoteProperties(const TCSSproperties&) {}

 protected:
  ~IStyledElement() = default;
};

#define HT_CSS_GENERAL_PROPERTY_VALUES(X) X(cgBorder) X(cgMargin) X(cgPadding) X(cgBackground)
HT_ENUM(TCSSGeneralProperty, uint8_t, HT_CSS_GENERAL_PROPERTY_VALUES);
using TCSSGeneralProperties = uint8_t;  // one bit per TCSSGeneralProperty
constexpr TCSSGeneralProperties GeneralBit(TCSSGeneralProperty g) { return TCSSGeneralProperties(1u << g); }


// A value saved before a restyle.
struct TCSSPropValueRec {
  PCSSValue Value = nullptr;
  union {
    float AsFloat = 0;  // a length in pixels, a number
    uint32_t AsCardinal;  // a colour, an ordinal, a checksum
  } Number;
  float Length = 0;          // a length's own value before conversion
  uint32_t Checksum = 0;     // of the tokens of a string or a calc() length
  TMeasureUnit Unit = muNone;  // ... and its unit: 2px and 2% differ
  bool Auto = false;           // ... or auto
  TCSSPropRec* PropRec = nullptr;
};

struct TCSSColumnRule {
  TMeasure Width;
  uint32_t Color = 0;
  TLineStyle Style = lsNone;
};

class TBaseElementStyle : public TMeasureContext {
 public:
  // Every element has one, made as the element is parsed: from the pool,
  // beside the nodes, instead of one heap call each.
  HT_NODE_POOL_OPERATORS
  TBaseElementStyle();
  virtual ~TBaseElementStyle();
  TBaseElementStyle(const TBaseElementStyle&) = delete;
  TBaseElementStyle& operator=(const TBaseElementStyle&) = delete;

  // Every element has one, so the wide fields come first and the narrow
  // ones share the tail: no padding between them.
  IStyledElement* FElement = nullptr;  // not owned
  std::unique_ptr<TElementBackground> FBackground;
  // The winning declarations, heaviest first; from the pool, as the style
  // itself is.
  std::vector<PCSSValue, TNodePoolAllocator<PCSSValue>> FProps;
  // Winning declarations whose var() calls were substituted: FProps points
  // at these copies. The previous load's copies stay alive until the next
  // load, as the values saved for change detection still point at them.
  // Made with the first substitution: most elements meet no var().
  // Also the custom properties the element's rules declare: the winning
  // declaration of each, sorted by the hash of its name (a site's root
  // declares hundreds, and var() asks for them by name).
  // Each holds its computed value, worked out once where it is declared
  // and read from there by the elements below, which inherit it.
  struct TCustomProperty {
    uint32_t Hash;
    PCSSValue Value;
    // The computed value: the declared tokens, those with their var()
    // calls substituted (in Own), or the parent's ("inherit"); null when
    // it is invalid at computed-value time ("initial", a cycle, a var()
    // that gives nothing), which hides an ancestor's value too.
    const TCSSTokens* Tokens = nullptr;
    std::shared_ptr<const TCSSTokens> Own;
    uint64_t TokensHash = 0;  // CSSTokensHash of Tokens, once HasHash
    bool HasHash = false;
    enum : uint8_t { kPending, kResolving, kResolved } State = kPending;
  };
  static uint64_t tokensHash(const TCustomProperty& P);
  struct TSubstitutions {
    // Shared with the other elements whose variables give the same tokens.
    std::vector<std::shared_ptr<TCSSValue>> Now, Before;
    std::vector<TCustomProperty> Custom;
    // Tokens read working out Custom, all of them together: the bound of
    // one substitution holds for the element's whole set.
    size_t CustomWork = 0;
  };
  std::unique_ptr<TSubstitutions> FSubstituted;
  std::vector<TCSSPropValueRec> FLastProps;
  // Property name as written -> transition; sorted, at most one per name.
  std::unique_ptr<std::map<String, std::unique_ptr<TCSSTransition>>> Transitions;
  std::unique_ptr<TCSSAnimation> Animation;
  TCSSproperties PropertySet;
  // The properties FProps may hold (those deleted since may stay): a
  // property not among them is known missing without a scan, as most
  // look-ups of a layout pass are.
  TCSSproperties FOwnPropSet;
  float IntFontSize = 0;  // font size in pixels before zoom; set by the node after each load
  // What a relative font size (%, em) of an element without parent is
  // taken of: its own size would compound with every style pass.
  float RootBaseFontSize = float(DefaultFontSizePx);
  int32_t ZIndex = 0;
  float Zoom = 1;
  float CalculatedOpacity = 0;
  uint32_t CurrentPC = 0;
  TCSSGeneralProperties GeneralProps = 0;
  TCSSGeneralProperties RelativeProps = 0;
  TDisplayStyle fDisplay = dsInline;
  TElementPosition fPosition = epStatic;
  uint8_t Clear = 0;  // 0 none, 1 left, 2 right, 3 both
  // A table or row display laid out as a block (by no table element): the
  // box still starts a formatting context of its own, as a table does.
  bool TableAsBlock = false;
  // An inline-level display made a block because the box floats or is
  // absolute: its static place is on a line, where an inline box stands.
  bool BlockifiedInline = false;
  THtFontStyles CalculatedTextStyle;
  TWhiteSpace WhiteSpace = wsNormal;
  TCSSWordBreak CalculatedWordBreak = wbNormal;
  TCSSDirection CalculatedDirection = cdLTR;
  TCSSVisibility Visibility = cvVisible;

  TDisplayStyle Display() const { return fDisplay; }
  void SetDisplay(TDisplayStyle Value) { fDisplay = Value; }
  TElementPosition Position() const { return fPosition; }
  void SetPosition(TElementPosition Value) { fPosition = Value; }
  bool IsSet(TCSSProperty Id) const { return PropertySet.test(Id); }
  // Whether this is an element's computed style (TElementStyle or a class
  // of its own), told without a dynamic_cast: the paint walk finds the
  // style of every element it passes through this.
  bool IsElementStyle() const { return FElementStyle; }

  // Storage and reads.
  PCSSValue FindOwnProp(TCSSProperty PropID) const;
  PCSSValue FindProp(TCSSProperty PropID, bool AInherited) const;
  void GetMeasure(TCSSProperty PropID, TMeasure& M, const float* Parent, bool AInherited, bool ATransitions) const;
  bool GetColorProp(TCSSProperty PropID, uint32_t& Res, bool AInherit, bool ATransitions) const;
  bool GetNumberProp(TCSSProperty PropID, float& Res, bool AInherit, bool ATransitions) const;
  const float* GetPropParent(const TCSSPropRec& Prop) const;
  uint32_t GetLastColorProp(TCSSProperty PropID, bool AInherit) const;
  bool GetLastNumberProp(TCSSProperty PropID, float& Res, bool AInherit) const;
  TElementBackground& Background();

  // Cascade and state.
  void LoadProps(const TCSSWeightList& List, bool Append);
  void UpdateGeneralProps();
  void DeleteProps(const TCSSproperties& Props);
  bool ApplyPseudoClass(TCSSPseudoClass PClass, bool Add);
  void SaveLastProps();
  bool StyleChanged(bool& NeedRecalc, bool& NeedRepaint) const;
  void SetLastPropValue(StringView PropName, double AValue);

  virtual void ApplyProp(PCSSValue Value, TCSSTokenSequence& Seq);
  virtual bool IsSameStyle(TBaseElementStyle& Other, bool Force);
  virtual void ResolveVariables(TCSSTokenSequence& Seq);
  // The tokens of the custom property Name ("--x") the element declares
  // or inherits, or null when it has none.
  virtual const TCSSTokens* VariableTokens(StringView Name) const;
  // The winning declaration of the custom property Name ("--x") among the
  // element's own rules, or null; inherited values are the caller's walk.
  PCSSValue OwnCustomProperty(StringView Name) const { return ownCustomProperty(CustomPropertyHash(Name), Name); }
  static uint32_t CustomPropertyHash(StringView Name);
  virtual void Inherit(const TBaseElementStyle& s);
  virtual void Reset();
  virtual String FontFamily() const;

  // Transitions and animations.
  void ApplyTransition(TCSSTokenSequence& Seq);
  void ApplyAnimation(TCSSTokenSequence& Seq);
  TCSSAnimation& EnsureAnimation();
  bool GetTransitionColor(TCSSProperty PropID, uint32_t& Res) const;
  bool GetTransitionValue(TCSSProperty PropID, float& Res) const;
  bool GetTransitionMeasure(TCSSProperty PropID, TMeasure& M) const;

  // Typed accessors (unset defaults noted where not the enumeration's first).
  TFloat Float() const;
  TCSSJustifyContent JustifyContent() const;
  TCSSAppearance Appearance() const;
  TElementResize Resize() const;
  TCSSTableLayout TableLayout() const;
  TCSSTextDecorationStyle TextDecorationStyle() const;
  TCSSTextOverflow TextOverflow() const;
  TBackgroundAttachment BackgroundAttachment() const;
  TBackgroundOrigin BackgroundOrigin() const;
  TBackgroundRepeat BackgroundRepeat() const;
  TCSSFlexDirection FlexDirection() const;
  TCSSFlexWrap FlexWrap() const;
  TCSSPageBreak PageBreakBefore() const;
  TCSSPageBreak PageBreakAfter() const;
  TCSSDraggable Draggable() const;
  TCSSAlignItems AlignItems() const;
  TCSSAlignItems AlignSelf() const;  // aiInherit when unset
  TCSSBreakAfter BreakAfter() const;
  TCSSPointerEvents PointerEvents() const;
  TCSSWordBreak WordBreak() const;
  TCSSWordWrap WordWrap() const;
  TCSSWritingMode WritingMode() const;
  TCSSHyphens Hyphens() const;
  TBorderCollapse BorderCollapse() const;
  TCSSDirection Direction() const;
  TCSSCursor Cursor() const;
  TListStyleType ListStyleType() const;  // lstDisk when unset
  TCSSListStylePosition ListStylePosition() const;
  TCSSTextTransform TextTransform() const;
  TCSSPageBreak PageBreakInside() const;
  TCSSTextDecorationLine TextDecorationLine() const;
  TBoxSizing BoxSizing() const;
  TVAlign VerticalAlign() const;
  THAlign TextAlign() const;
  bool ContentEditable() const;
  TElementOverflow OverflowX() const;
  TElementOverflow OverflowY() const;
  THtFontStyles TextStyle() const { return CalculatedTextStyle; }
  THtFontStyles FontStyle() const;
  uint32_t TextColor() const;
  uint32_t TextDecorationColor() const;
  // The same, for a caller that has read TextColor() already.
  uint32_t TextDecorationColor(uint32_t Text) const;
  uint32_t BackgroundColor() const;
  bool BackgroundPresent() const;
  float Opacity() const;
  bool NoShadow() const;
  bool NoTextShadow() const;
  float FlexGrow() const;
  float FlexShrink() const;
  int32_t ColumnCount() const;
  int32_t TransitionDelay() const;
  TMeasure Left() const;
  TMeasure Right() const;
  TMeasure Top() const;
  TMeasure Bottom() const;
  TMeasure Width() const;
  TMeasure Height() const;
  TMeasure MinWidth() const;
  TMeasure MaxWidth() const;
  TMeasure MinHeight() const;
  TMeasure MaxHeight() const;
  TMeasure FlexBasis() const;
  TMeasure TextIndent() const;
  TMeasure TabInterval() const;
  TMeasure ColumnWidth() const;
  TMeasure ColumnGap() const;
  // A flex container's gap between its lines (Row) or between the items of
  // a row: "normal" or nothing is 0, not the em of ColumnGap.
  TMeasure FlexGap(bool Row) const;
  TMeasure LetterSpacing() const;
  TMeasure WordSpacing() const;
  TMeasure BackgroundPositionX() const;
  TMeasure BackgroundPositionY() const;
  // Both refer percentages to the element's own inner height. X is the
  // first value; Y the second when it is a length, else the first.
  TMeasure BorderSpacingX() const;
  TMeasure BorderSpacingY() const;
  TMeasure MarginTop() const;
  TMeasure MarginRight() const;
  TMeasure MarginBottom() const;
  TMeasure MarginLeft() const;
  float MarginTopPx() const;
  float MarginRightPx() const;
  float MarginBottomPx() const;
  float MarginLeftPx() const;
  TMeasure PaddingTop() const;
  TMeasure PaddingRight() const;
  TMeasure PaddingBottom() const;
  TMeasure PaddingLeft() const;
  float PaddingTopPx() const;
  float PaddingRightPx() const;
  float PaddingBottomPx() const;
  float PaddingLeftPx() const;
  // Sides: 0 top, 1 right, 2 bottom, 3 left.
  uint32_t GetBorderColor(int Side) const;
  TLineStyle GetBorderStyle(int Side) const;
  TMeasure GetBorderWidth(int Side) const;
  uint32_t BorderTopColor() const { return GetBorderColor(0); }
  uint32_t BorderRightColor() const { return GetBorderColor(1); }
  uint32_t BorderBottomColor() const { return GetBorderColor(2); }
  uint32_t BorderLeftColor() const { return GetBorderColor(3); }
  TLineStyle BorderTopStyle() const { return GetBorderStyle(0); }
  TLineStyle BorderRightStyle() const { return GetBorderStyle(1); }
  TLineStyle BorderBottomStyle() const { return GetBorderStyle(2); }
  TLineStyle BorderLeftStyle() const { return GetBorderStyle(3); }
  TMeasure BorderSideWidth(int Side) const;
  TMeasure BorderTopWidth() const { return BorderSideWidth(0); }
  TMeasure BorderRightWidth() const { return BorderSideWidth(1); }
  TMeasure BorderBottomWidth() const { return BorderSideWidth(2); }
  TMeasure BorderLeftWidth() const { return BorderSideWidth(3); }
  float BorderSideWidthPx(int Side) const;
  float BorderTopWidthPx() const { return BorderSideWidthPx(0); }
  float BorderRightWidthPx() const { return BorderSideWidthPx(1); }
  float BorderBottomWidthPx() const { return BorderSideWidthPx(2); }
  float BorderLeftWidthPx() const { return BorderSideWidthPx(3); }
  bool BorderPresent() const;
  // Whether the four sides can be drawn as one: same style, same pixel
  // width and same colour (always true without a border).
  bool BorderOneStyle() const;
  void BorderRadius(TMeasure& RX, TMeasure& RY) const;
  void BorderTopLeftRadius(TMeasure& RX, TMeasure& RY) const;
  void BorderTopRightRadius(TMeasure& RX, TMeasure& RY) const;
  void BorderBottomLeftRadius(TMeasure& RX, TMeasure& RY) const;
  void BorderBottomRightRadius(TMeasure& RX, TMeasure& RY) const;
  // Whether every corner's radii, in whole pixels, are RX and RY.
  bool BorderOneRadius(int32_t RX, int32_t RY) const;
  void MaxBorderRadiusXY(float& RX, float& RY) const;
  int32_t MaxBorderRadius() const;
  uint32_t OutlineColor() const;
  TLineStyle OutlineStyle() const;
  float OutlineWidthPx() const;
  TElementShadow BoxShadow() const;
  TElementShadow TextShadow() const;
  TCSSColumnRule ColumnRule() const;
  PCSSValue BoxReflect() const;
  PCSSValue Filter() const;
  PCSSValue TabStops() const;
  TMeasure FontSize() const;
  TMeasure LineHeight() const;
  int32_t Page() const;
  String PageSize() const;
  String RunningBlock() const;
  TRect ScaleRect(const TRect& R) const;
  // The transform and its origin; with UseTransitions the running
  // "transform.x" ... "transform.rx" transitions replace their parts.
  void GetTransform(TTransform& T, bool UseTransitions) const;
  bool HasTransform() const;

  // TMeasureContext.
  float MeasureZoom() const override { return Zoom; }
  int MeasureFontSize() const override;
  bool MeasureRootFontSize(int& Px) const override;
  bool MeasureViewport(float& Width, float& Height, float& DeviceScale) const override;

 protected:
  bool FElementStyle = false;  // set by TElementStyle
  const TBaseElementStyle* parentStyle() const;
  // While it lives, the var() calls of this style's load ask the custom
  // properties of its scopes gathered once (see VariableTokens).
  class TCustomScopeLoad {
   public:
    explicit TCustomScopeLoad(const TBaseElementStyle& Style);
    ~TCustomScopeLoad();
    TCustomScopeLoad(const TCustomScopeLoad&) = delete;
    TCustomScopeLoad& operator=(const TCustomScopeLoad&) = delete;

   private:
    const TBaseElementStyle* FSaved;
  };
  // Keeps the winning declaration of each custom property of List and
  // works out its computed value.
  void loadCustomProperties(const TCSSWeightList& List);
  PCSSValue ownCustomProperty(uint32_t Hash, StringView Name) const;
  TCustomProperty* ownCustomEntry(uint32_t Hash, StringView Name) const;
  // The custom property Name this style declares or inherits, its value
  // worked out; null when no style up to the root declares it.
  const TCustomProperty* customProperty(StringView Name) const;
  // P's computed value, worked out on first use.
  const TCSSTokens* resolvedTokens(TCustomProperty& P) const;
  // Works out every custom property of this style's own, each after those
  // its value names; those in a cycle are invalid.
  void resolveOwnCustomProperties();
  // The "font-family" declaration that gives this style its family: its
  // own or the nearest ancestor's, passing over "inherit" (which takes the
  // parent's family); null when none is found.
  PCSSValue fontFamilyDeclaration() const;
  // No style of the document sets Id: an inherited look-up of it finds
  // nothing above this style either.
  bool noStyleSets(TCSSProperty Id) const;
  // The value a winning declaration takes part in the cascade with: V
  // itself, a copy with its var() calls substituted, or null when it leaves
  // the property as if undeclared ("unset", or a var() without a value).
  PCSSValue cascadedValue(PCSSValue V);
  // V with its var() calls substituted for this style, null when invalid;
  // Uses receives the variables read.
  std::shared_ptr<TCSSValue> substitutedValue(PCSSValue V, std::vector<TCSSVariableUse>& Uses) const;
  // Keeps Value alive with this load's values and answers it.
  PCSSValue keepSubstituted(std::shared_ptr<TCSSValue> Value);
  // What V's rule kept of V substituted for variables that give the same
  // tokens here; false when it kept none such.
  bool findSubstituted(PCSSValue V, std::shared_ptr<TCSSValue>& Value) const;
  // Keeps V substituted (Value, null when invalid) with the variables it
  // read, for the next elements.
  static void keepSubstitutedFor(PCSSValue V, std::vector<TCSSVariableUse> Uses, std::shared_ptr<TCSSValue> Value);
  // Out receives In with its var() calls replaced; false when the value is
  // invalid at computed-value time: a var() without a value or fallback, a
  // substitution longer than kMaxSubstitutedTokens (variables that repeat
  // one another grow it exponentially, and so do the tokens read on the
  // way: kMaxSubstitutionWork) or var() calls nested deeper than
  // kMaxNesting in one another's fallbacks.
  bool substituteVariables(const TCSSTokens& In, TCSSTokens& Out, std::vector<String>& Resolving,
                           std::vector<TCSSVariableUse>* Uses = nullptr) const;
  // Whether the uses recorded when a value was substituted give the same
  // tokens for this style.
  bool sameVariables(const std::vector<TCSSVariableUse>& Uses) const;
  static constexpr size_t kMaxSubstitutedTokens = 1 << 16;
 public:
  // var() calls replaced so far on this thread (by a custom property's
  // value or a fallback): the work of the style passes, which tests count.
  static uint64_t& VarSubstitutionCount();
 protected:
  static constexpr size_t kMaxSubstitutionWork = 1 << 22;
  static constexpr int kMaxNesting = 256;
  struct TSubstitution {
    TCSSTokens& Out;
    std::vector<String>& Resolving;
    size_t Work = 0;       // tokens read so far
    int Nesting = 0;       // substitutions open: variables and fallbacks
    bool TooLong = false;  // a bound was passed
    // When set, receives each variable asked for and what it gave.
    std::vector<TCSSVariableUse>* Uses = nullptr;
  };
  // The tokens In[Begin, End), read in place.
  bool substituteRange(const TCSSTokens& In, size_t Begin, size_t End, TSubstitution& Sub) const;
  const TCSSTransition* findTransition(TCSSProperty PropID) const;
  uint32_t readColor(PCSSValue Value) const;
  void applyFontWeight(PCSSValue Value, TCSSTokenSequence& Seq);
  void applyWhiteSpace(PCSSValue Value);
  void applyDisplay(PCSSValue Value);
  void applyBackground(PCSSValue Value, TCSSTokenSequence& Seq);
  int ownOrdinal(TCSSProperty Id, int Default) const;
  int inheritedOrdinal(TCSSProperty Id, int Default) const;
  TMeasure length(TCSSProperty Id, const float* Base, bool Inherited) const;
  float pixelShortcut(TCSSProperty Id, TCSSGeneralProperty Group) const;
  TMeasure marginOrPadding(TCSSProperty Id, bool Zero) const;
  TMeasure paddingSide(TCSSProperty Id, int Side) const;
  void cornerRadius(TCSSProperty Corner, int Corner4, TMeasure& RX, TMeasure& RY) const;
  void radiusOfBorderBox(TMeasure& M, bool Vertical) const;
  bool anyRadiusSet() const;
  const float* ownW() const;
  const float* ownH() const;
  const float* contW() const;
  const float* contH() const;
  const float* widthLimitBase() const;
  // Points Seq at V's tokens, with currentColor reading this style's colour.
  void initValueSequence(TCSSTokenSequence& Seq, TCSSValue& V) const;
};

}  // namespace ht
