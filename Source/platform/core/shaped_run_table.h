#pragma once
// One generation of a face's shaped-run cache: open addressing with linear
// probing over a power-of-two array of slots, each holding its key's full
// hash beside the key and the run. A look-up reads one slot and, on a hash
// match, the key: the node-based map it replaces walked a bucket list and
// divided by a prime at every step, and was the largest cost of measuring
// a page's words once they were all shaped.
//
// Keys are never removed one by one; the cache drops a whole generation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rtl/string.h"

namespace ht::core {

template <class TValue>
class TShapedRunTable {
 public:
  // The value stored under Key (whose hash is Hash), or null.
  const TValue* Find(uint64_t Hash, StringView Key) const {
    if (FSlots.empty()) return nullptr;
    Hash = nonZero(Hash);
    const size_t mask = FSlots.size() - 1;
    for (size_t i = size_t(Hash) & mask;; i = (i + 1) & mask) {
      const TSlot& s = FSlots[i];
      if (s.Hash == 0) return nullptr;
      if (s.Hash == Hash && StringView(s.Key) == Key) return &s.Value;
    }
  }

  // Stores Value under Key unless the key is there already (another thread
  // may have shaped the same run meanwhile): the first value stays.
  void Add(uint64_t Hash, StringView Key, TValue Value) {
    if ((FCount + 1) * 2 > FSlots.size()) grow();
    Hash = nonZero(Hash);
    const size_t mask = FSlots.size() - 1;
    for (size_t i = size_t(Hash) & mask;; i = (i + 1) & mask) {
      TSlot& s = FSlots[i];
      if (s.Hash == 0) {
        s.Hash = Hash;
        s.Key.assign(Key);
        s.Value = std::move(Value);
        ++FCount;
        return;
      }
      if (s.Hash == Hash && StringView(s.Key) == Key) return;
    }
  }

  size_t Count() const { return FCount; }
  // Empties the table; its slots stay for the next generation.
  void Clear() {
    for (TSlot& s : FSlots) s = TSlot();
    FCount = 0;
  }
  void Swap(TShapedRunTable& Other) {
    FSlots.swap(Other.FSlots);
    std::swap(FCount, Other.FCount);
  }

 private:
  struct TSlot {
    uint64_t Hash = 0;  // 0: empty
    String Key;
    TValue Value;
  };
  // 0 marks an empty slot: a key that hashes to it is stored as 1.
  static uint64_t nonZero(uint64_t Hash) { return Hash ? Hash : 1; }

  void grow() {
    std::vector<TSlot> old(FSlots.empty() ? 64 : FSlots.size() * 2);
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (TSlot& s : old) {
      if (s.Hash == 0) continue;
      size_t i = size_t(s.Hash) & mask;
      while (FSlots[i].Hash != 0) i = (i + 1) & mask;
      FSlots[i] = std::move(s);
    }
  }

  std::vector<TSlot> FSlots;
  size_t FCount = 0;
};

}  // namespace ht::core
