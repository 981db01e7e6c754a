#pragma once
// The z-index levels of a stacking context's content, ascending without
// duplicates. Only stacking contexts have levels, and a long page has
// hundreds of thousands of elements that are none: the list is made on
// first use, so those hold one pointer where a vector took three.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ht {

class TZLevels {
 public:
  bool empty() const { return !FList || FList->empty(); }
  size_t size() const { return FList ? FList->size() : 0; }
  int32_t operator[](size_t Index) const { return (*FList)[Index]; }
  const int32_t* begin() const { return FList ? FList->data() : nullptr; }
  const int32_t* end() const { return FList ? FList->data() + FList->size() : nullptr; }
  // Level placed before Where (a position between begin and end).
  void insert(const int32_t* Where, int32_t Level) {
    const size_t at = size_t(Where - begin());
    list().insert(list().begin() + std::ptrdiff_t(at), Level);
  }
  void assign(size_t Count, int32_t Level) { list().assign(Count, Level); }
  operator const std::vector<int32_t>&() const {
    static const std::vector<int32_t> none;
    return FList ? *FList : none;
  }

 private:
  std::vector<int32_t>& list() {
    if (!FList) FList = std::make_unique<std::vector<int32_t>>();
    return *FList;
  }
  std::unique_ptr<std::vector<int32_t>> FList;
};

}  // namespace ht
