#pragma once
// The longhands a rule compiles to (TCSSSection::CompiledValues). Most
// declarations are longhands already and compile to themselves: those are
// referred to by their place among the rule's declared values rather than
// copied, since a copy of a value is a copy of every token and name in it and
// a large sheet holds tens of thousands of them. Only the longhands made from
// a shorthand are values of their own. Walking the list yields TCSSValue
// references either way.
#include <cstddef>
#include <cstdint>
#include <iterator>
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

  size_t size() const { return fItems.size(); }
  bool empty() const { return fItems.empty(); }
  TCSSValue& at(size_t I) { return item(fItems[I]); }
  const TCSSValue& at(size_t I) const { return const_cast<TCSSCompiledValues*>(this)->item(fItems[I]); }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, fItems.size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, fItems.size()}; }

  void clear() {
    fItems.clear();
    fOwn.clear();
  }
  void reserve(size_t N) { fItems.reserve(N); }
  // Appends the declared value at Index as it stands.
  void AddDeclared(size_t Index) { fItems.push_back(uint32_t(Index)); }
  // Appends a value of the list's own.
  void AddOwn(TCSSValue&& V) {
    fItems.push_back(uint32_t(fOwn.size()) | kOwn);
    fOwn.push_back(std::move(V));
  }

 private:
  static constexpr uint32_t kOwn = 0x80000000u;
  TCSSValue& item(uint32_t E) { return E & kOwn ? fOwn[E & ~kOwn] : (*fDeclared)[E]; }

  TCSSValues* fDeclared;
  // Each entry: an index into the declared values, or with kOwn set one
  // into fOwn. Indexes rather than addresses, so that either vector may grow.
  std::vector<uint32_t> fItems;
  TCSSValues fOwn;
};

}  // namespace ht
