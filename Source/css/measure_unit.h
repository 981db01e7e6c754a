#pragma once
// The units a CSS length, time or angle is written in. The order is stored in
// compiled values; muNone is a bare number.
#include <cstdint>

#include "platform/rtl/enum_table.h"

namespace ht {

#define HT_MEASURE_UNIT_VALUES(X) \
  X(muPX)                         \
  X(muPercent)                    \
  X(muIN)                         \
  X(muMM)                         \
  X(muPt)                         \
  X(muCM)                         \
  X(muEM)                         \
  X(muEX)                         \
  X(muPC)                         \
  X(muMS)                         \
  X(muS)                          \
  X(muREM)                        \
  X(muVW)                         \
  X(muVH)                         \
  X(muDeg)                        \
  X(muNone)                       \
  X(muVMin)                       \
  X(muVMax)
HT_ENUM(TMeasureUnit, uint8_t, HT_MEASURE_UNIT_VALUES);

// The unit's CSS text ("px", "%", ...; empty for muNone).
StringView MeasureUnitText(TMeasureUnit Unit);

// The unit a dimension's unit text names, ASCII case ignored; false for a
// text that names no unit this engine reads (the declaration holding it is
// then dropped, as a browser drops one of a unit it does not know). The
// small, large and dynamic viewport units (svh, lvw, dvmin...) are the
// plain ones: the viewport here has no toolbars that come and go. vi and
// vb are vw and vh, text running horizontally.
bool MeasureUnitOf(StringView Text, TMeasureUnit& Unit);

}  // namespace ht
