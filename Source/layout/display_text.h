#pragma once
// TDisplayText: a text element's content as shown. Most texts show their
// content as it is (no text-transform applies), and a copy of every text
// of a long page took as much memory again as the texts themselves: such a
// text's display text is its own content, seen through a pointer. Only a
// transformed text owns a string of its own. Whether the string is owned
// sits in the pointer's lowest bit, free as strings are aligned.
#include <cassert>
#include <cstdint>

#include "platform/rtl/string.h"

namespace ht {

class TDisplayText {
 public:
  TDisplayText() = default;
  TDisplayText(const TDisplayText&) = delete;
  TDisplayText& operator=(const TDisplayText&) = delete;
  ~TDisplayText() { reset(); }

  // Shows Content itself, which must outlive this view or be shown anew
  // (the text element's own content does).
  void Share(const String& Content) {
    reset();
    FBits = reinterpret_cast<uintptr_t>(&Content);
    assert((FBits & kOwned) == 0);
  }
  // Shows a string of its own.
  void Own(String Text) {
    auto* s = new String(std::move(Text));
    reset();
    FBits = reinterpret_cast<uintptr_t>(s) | kOwned;
  }
  // Keeps what it shows now, as a string of its own, when it shows a
  // content about to change: the runs made from it stay true to it until
  // the text is prepared again.
  void Detach() {
    if (FBits && !(FBits & kOwned)) Own(Text());
  }
  bool Shared() const { return FBits && !(FBits & kOwned); }

  const String& Text() const { return FBits ? *reinterpret_cast<const String*>(FBits & ~kOwned) : noText(); }
  operator const String&() const { return Text(); }
  operator StringView() const { return Text(); }
  size_t size() const { return Text().size(); }
  bool empty() const { return Text().empty(); }
  char16_t operator[](size_t I) const { return Text()[I]; }
  friend bool operator==(const TDisplayText& A, StringView B) { return StringView(A.Text()) == B; }

 private:
  static constexpr uintptr_t kOwned = 1;
  static const String& noText() {
    static const String none;
    return none;
  }
  void reset() {
    if (FBits & kOwned) delete reinterpret_cast<String*>(FBits & ~kOwned);
    FBits = 0;
  }
  uintptr_t FBits = 0;
};

}  // namespace ht
