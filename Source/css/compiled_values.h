#pragma once
// The longhands a rule compiles to (TCSSSection::CompiledValues). Most
// declarations are longhands already and compile to themselves: those are
// referred to by their place among the rule's declared values rather than
// copied, since a copy of a value is a copy of every token and name in it and
// a large sheet holds tens of thousands of them. Only the longhands made from
// a shorthand are values of their own. Walking the list yields TCSSValue
// references either way.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "css/css_value.h"

namespace ht {

class TCSSCompiledValues {
 public:
  // Declared is the rule's list of declared values; it must outlive this
  // list. Values may be appended to it at will, but one referred to here
  // must not be removed or moved before the list is rebuilt.
  explicit TCSSCompiledValues(TCSSValues& Declared) : fDeclared(&Declared) {}
  TCSSCompiledValues(const TCSSCompiledValues&) = delete;
  TCSSCompiledValues& operator=(const TCSSCompiledValues&) = delete;

  template <class V, class L>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TCSSValue;
    using difference_type = std::ptrdiff_t;
    using pointer = V*;
    using reference = V&;
    Iterator(L* List, size_t Index) : fList(List), fIndex(Index) {}
    V& operator*() const { return fList->at(fIndex); }
    V* operator->() const { return &fList->at(fIndex); }
    Iterator& operator++() {
      ++fIndex;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++fIndex;
      return before;
    }
    bool operator==(const Iterator& Other) const { return fIndex == Other.fIndex; }

   private:
    L* fList;
    size_t fIndex;
  };
  using iterator = Iterator<TCSSValue, TCSSCompiledValues>;
  using const_iterator = Iterator<const TCSSValue, const TCSSCompiledValues>;

  size_t size() const { return fCount; }
  bool empty() const { return fCount == 0; }
  TCSSValue& at(size_t I) { return item(fItems[I]); }
  const TCSSValue& at(size_t I) const { return const_cast<TCSSCompiledValues*>(this)->item(fItems[I]); }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, fCount}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, fCount}; }

  void clear() {
    fCount = 0;
    fOwn.clear();
  }
  // Room for N entries, of which Own are values of the list's own.
  void reserve(size_t N, size_t Own = 0) {
    if (N > fCapacity) grow(N);
    fOwn.reserve(Own);
  }
  // Appends the declared value at Index as it stands.
  void AddDeclared(size_t Index) { push(uint32_t(Index)); }
  // Appends a value of the list's own.
  void AddOwn(TCSSValue&& V) {
    push(uint32_t(fOwn.size()) | kOwn);
    fOwn.push_back(std::move(V));
  }
  // Drops the entries from N on: a shorthand found invalid after some of
  // its parts went in.
  void truncate(size_t N) {
    while (fCount > N)
      if (fItems[--fCount] & kOwn) fOwn.pop_back();
  }

 private:
  static constexpr uint32_t kOwn = 0x80000000u;
  // Most rules compile to a handful of longhands: their entries need no
  // allocation of their own.
  static constexpr size_t kInline = 8;
  TCSSValue& item(uint32_t E) { return E & kOwn ? fOwn[E & ~kOwn] : (*fDeclared)[E]; }
  void push(uint32_t E) {
    if (fCount == fCapacity) grow(fCapacity * 2);
    fItems[fCount++] = E;
  }
  void grow(size_t N) {
    auto more = std::make_unique<uint32_t[]>(N);
    std::copy(fItems, fItems + fCount, more.get());
    fSpill = std::move(more);
    fItems = fSpill.get();
    fCapacity = N;
  }

  TCSSValues* fDeclared;
  // Each entry: an index into the declared values, or with kOwn set one
  // into fOwn. Indexes rather than addresses, so that either vector may grow.
  // fItems is fInline until more entries are needed, then fSpill (the list
  // is never copied or moved, so the address stays valid).
  uint32_t* fItems = fInline;
  size_t fCount = 0;
  size_t fCapacity = kInline;
  uint32_t fInline[kInline];
  std::unique_ptr<uint32_t[]> fSpill;
  TCSSValues fOwn;
};

}  // namespace ht
