/*
 * Runs edits on an object list, an ID list and a string list, and compares the results, the order
 * kept and the objects destroyed. Ownership is watched through a log: a dying Tracked writes its
 * id there, so the log shows who was freed and in what order. Each log is declared before the
 * lists and objects that write to it, because destructors at the end of a scope still need it.
 * Failing calls go through one helper that checks both the exception type and its text, and a long
 * random run compares the object list with a plain vector.
 */
#include "markup/object_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ht {
namespace {

// An object that records its own destruction in a shared log.
class Tracked : public THtObject {
 public:
  Tracked(int id, std::vector<int>* log) : Id(id), log_(log) {}
  ~Tracked() override { log_->push_back(Id); }
  int Id;

 private:
  // Borrowed, so the vector must outlive each object that points to it.
  std::vector<int>* log_;
};

// Runs f and returns the text of the E it throws. E has to be named at the call because no
// argument reveals it, while F is deduced. An exception of an unrelated type passes through and
// fails the test, so a match proves the type as well as the text.
template <class E, class F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  // Differs from the messages the tests expect, so a call that throws nothing fails the
  // comparison.
  return "<no exception>";
}

// ---------------------------------------------------------------------------
// THtObjectList

TEST(ObjectList, OwningListFreesWhatLeavesExceptExtracted) {
  std::vector<int> freed;
  {
    THtObjectListOf<Tracked> list(true);
    Tracked* items[6];
    for (int i = 0; i < 6; ++i) list.Add(items[i] = new Tracked(i, &freed));
    list.Delete(1);                           // frees 1
    // Remove returns the index the item had. Deleting index 1 left 0, 2, 3, 4, 5, so item 2 now
    // stands at 1.
    EXPECT_EQ(list.Remove(items[2]), 1);      // frees 2
    // Extract gives the pointer back without destroying the object. The second call finds no such
    // item and returns null.
    EXPECT_EQ(list.Extract(items[3]), items[3]);
    EXPECT_EQ(list.Extract(items[3]), nullptr);
    // The list held 0, 4, 5 at this point, so Put replaces item 0 and leaves 9, 4, 5.
    list.Put(0, new Tracked(9, &freed));      // frees 0
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 0}));
    delete items[3];                          // extracted: ours to free
    // Deleting the extracted item logged a 3, which must not count in the check of Clear.
    freed.clear();
    list.Add(new Tracked(7, &freed));
    list.Clear();                             // index order: 9, 4, 5, 7
    EXPECT_EQ(freed, (std::vector<int>{9, 4, 5, 7}));
    EXPECT_EQ(list.Count(), 0);
    list.Add(new Tracked(8, &freed));
  }
  EXPECT_EQ(freed.back(), 8);  // the destructor frees what is left
}

TEST(ObjectList, NonOwningListFreesNothing) {
  std::vector<int> freed;
  // Both live on the stack, so a list that freed them would destroy them twice. The log is checked
  // while they are still alive and must be empty.
  Tracked a(1, &freed), b(2, &freed);
  {
    THtObjectList list(false);
    list.Add(&a);
    list.Add(&b);
    // Delete, Put, Clear and the destructor are the places where an owning list frees. After this
    // call b is at index 0, Put replaces it with a, and the last Add leaves an item for the
    // destructor.
    list.Delete(0);
    list.Put(0, &a);
    list.Clear();
    list.Add(&b);
  }
  EXPECT_TRUE(freed.empty());
}

TEST(ObjectList, BadIndexRaisesListError) {
  THtObjectList list(false);
  THtObject a;
  list.Add(&a);
  EXPECT_EQ(messageOf<EListError>([&] { list.Get(1); }), "List index out of bounds (1)");
  EXPECT_EQ(messageOf<EListError>([&] { list.Get(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(messageOf<EListError>([&] { list.Delete(5); }), "List index out of bounds (5)");
  // An insert may use any index up to Count(), which appends. With one item, 1 would be accepted
  // and 2 is the first bad index.
  EXPECT_EQ(messageOf<EListError>([&] { list.Insert(2, &a); }), "List index out of bounds (2)");
  // The message names the bad index of the two, not the valid 0.
  EXPECT_EQ(messageOf<EListError>([&] { list.Exchange(0, 3); }), "List index out of bounds (3)");
  THtObjectList empty(false);
  // The last index of an empty list is Count() - 1, which is the -1 in the message.
  EXPECT_EQ(messageOf<EListError>([&] { empty.Last(); }), "List index out of bounds (-1)");
  // None of the refused calls changed the list.
  EXPECT_EQ(list.Count(), 1);
}

TEST(ObjectList, TypedListIteratesSortsAndMoves) {
  std::vector<int> freed;
  THtObjectListOf<Tracked> list(true);
  for (int id : {3, 1, 2, 1}) list.Add(new Tracked(id, &freed));
  // The first of the two items with id 1, kept to tell it from its equal after the sort.
  Tracked* firstOne = list[1];
  // The comparator returns a negative, zero or positive number. Subtracting is fine for these
  // small ids, but would overflow for values far apart.
  list.Sort([](const Tracked* a, const Tracked* b) { return a->Id - b->Id; });
  std::vector<int> ids;
  for (Tracked* t : list) ids.push_back(t->Id);
  EXPECT_EQ(ids, (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(list.First(), firstOne);  // stable
  // From 1, 1, 2, 3 the move gives 3, 1, 1, 2. The exchange then swaps the two equal items, which
  // puts firstOne at index 2.
  list.Move(3, 0);
  list.Exchange(1, 2);
  EXPECT_EQ(list.First()->Id, 3);
  EXPECT_EQ(list.IndexOf(firstOne), 2);
  // Sorting and moving keep the items in the list, so even an owning list frees nothing.
  EXPECT_TRUE(freed.empty());
}

// Edits that move from place to place, each checked against a vector doing
// the same: the list's free room wanders with the edits, and every way of
// reading the items (by index, as an array, by search) must still give the
// same order.
TEST(ObjectList, EditsAtWanderingPlacesKeepTheOrderEveryReadSees) {
  std::vector<int> freed;
  std::vector<Tracked*> model;
  std::vector<int> expected;
  {
    THtObjectListOf<Tracked> list(true);
    // The fixed seed repeats the same edits on each run, so a reported step can be reached again.
    std::mt19937 rng(11);
    int next = 0;
    // Compares the count, each index and one random search. It returns void, as the ASSERT macros
    // require of the function they are used in.
    auto expectSame = [&](int step) {
      ASSERT_EQ(list.Count(), int(model.size())) << "step " << step;
      for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list[i], model[size_t(i)]) << "step " << step << " index " << i;
      // An empty model has nothing to search for, and its size would be a zero divisor below.
      if (!model.empty()) {
        Tracked* probe = model[rng() % model.size()];
        ASSERT_EQ(list.IndexOf(probe), int(std::find(model.begin(), model.end(), probe) - model.begin()));
      }
    };
    for (int step = 0; step < 3000; ++step) {
      const int n = int(model.size());
      const unsigned op = rng() % 10;
      // Four of ten operations insert and three remove, so the list grows slowly. Below two items
      // it always inserts, so the branches that remove leave at least one item.
      if (op < 4 || n < 2) {
        // Runs of inserts at one place, as a script adding after one node.
        const int at = (step / 50) % (n + 1);
        // The place stays put for 50 steps and then shifts by one: steps 100 to 149 insert at 2
        // once the list has two items.
        auto* t = new Tracked(next++, &freed);
        list.Insert(at, t);
        model.insert(model.begin() + at, t);
      } else if (op < 6) {
        const int at = int(rng() % unsigned(n));
        // The list destroys the item here. The model then holds a dangling pointer, which it
        // erases without reading through it.
        list.Delete(at);
        model.erase(model.begin() + at);
      } else if (op == 6) {
        Tracked* t = model[rng() % unsigned(n)];
        EXPECT_EQ(list.Extract(t), t);
        model.erase(std::find(model.begin(), model.end(), t));
        // The list gave up ownership, and the pointer had to stay valid until the model had been
        // searched for it.
        delete t;
      } else if (op == 7) {
        // The target index counts after the item has been taken out. Moving 0 to 2 in a, b, c
        // gives b, c, a, which the model gets by erasing first and inserting second.
        const int from = int(rng() % unsigned(n)), to = int(rng() % unsigned(n));
        list.Move(from, to);
        Tracked* t = model[size_t(from)];
        model.erase(model.begin() + from);
        model.insert(model.begin() + to, t);
      } else if (op == 8) {
        const int a = int(rng() % unsigned(n)), b = int(rng() % unsigned(n));
        list.Exchange(a, b);
        std::swap(model[size_t(a)], model[size_t(b)]);
      } else {
        // The array view: the items in order, and unchanged by asking twice.
        THtObject* const* items = list.List();
        ASSERT_EQ(std::vector<THtObject*>(items, items + n), std::vector<THtObject*>(model.begin(), model.end()));
        EXPECT_EQ(list.List(), items);
      }
      expectSame(step);
    }
    // Whatever the free room's place, an owning list frees in index order.
    list.Insert(1, new Tracked(-1, &freed));
    expected.clear();
    for (int i = 0; i < list.Count(); ++i) expected.push_back(list[i]->Id);
    // Drops what the loop logged, so that the log holds just what the destructor frees. The
    // expected ids had to be read earlier, while the items were alive.
    freed.clear();
  }
  EXPECT_EQ(freed, expected);
}

// A list of one item keeps it in the list itself, and moves it in and out
// of an array as the room changes: the item must read the same every way
// after each change, wherever the free room stood.
TEST(ObjectList, OneItemReadsTheSameThroughEveryChangeOfRoom) {
  std::vector<int> freed;
  {
    THtObjectListOf<Tracked> list(true);
    // Reads the single item by index, by search and through the iterator, and names the preceding
    // change if one of them differs.
    auto expectOnly = [&](Tracked* t, const char* after) {
      ASSERT_EQ(list.Count(), 1) << after;
      EXPECT_EQ(list[0], t) << after;
      EXPECT_EQ(list.IndexOf(t), 0) << after;
      EXPECT_EQ(*list.begin(), t) << after;
    };
    auto* a = new Tracked(1, &freed);
    list.Add(a);
    expectOnly(a, "first add");
    auto* b = new Tracked(2, &freed);
    list.Add(b);
    list.Delete(0);  // the room now stands before b
    // Leaves room for just the item that remains, which stands behind the gap and must be carried
    // over from there.
    list.SetCapacity(1);
    expectOnly(b, "shrink with the room in front");
    auto* c = new Tracked(3, &freed);
    // A second item no longer fits the room for one, so the list has to grow again with c in front
    // of b.
    list.Insert(0, c);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(list[1], b);
    list.Delete(1);  // the room now stands after c
    list.SetCapacity(1);
    expectOnly(c, "shrink with the room behind");
    // With one item the sole valid order is index 0 staying at 0.
    const int32_t order[] = {0};
    list.Permute(order);
    expectOnly(c, "permute");
    auto* d = new Tracked(4, &freed);
    list.Put(0, d);
    expectOnly(d, "put");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    auto* e = new Tracked(5, &freed);
    list.Add(e);
    expectOnly(e, "add after clear");
    // Items 1 and 2 went through Delete, 3 through Put and 4 through Clear. Item 5 is left for the
    // destructor.
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 4}));
  }
  EXPECT_EQ(freed, (std::vector<int>{1, 2, 3, 4, 5}));
}

// ---------------------------------------------------------------------------
// TIDList

std::vector<int32_t> idsOf(const TIDList& list) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(list.Get(i));
  return ids;
}

TEST(IDList, NewListIsSortedAndKeepsEqualIdsInAddOrder) {
  TIDList list;
  EXPECT_TRUE(list.Sorted());
  // The policy reads dupIgnore, yet equal IDs are kept, unlike in the string list below. An ID is
  // refused under dupError.
  EXPECT_EQ(list.Duplicates(), dupIgnore);
  // Just addresses to tell the entries apart; the list does not own them.
  int first5 = 0, second5 = 0;
  // Add returns the place the item took in sorted order: 5 goes to 0, 3 goes before it to 0, the
  // second 5 goes to 2, and 1 goes to the front.
  EXPECT_EQ(list.AddObject(5, &first5), 0);
  EXPECT_EQ(list.Add(3), 0);
  EXPECT_EQ(list.AddObject(5, &second5), 2);
  EXPECT_EQ(list.Add(1), 0);
  EXPECT_EQ(idsOf(list), (std::vector<int32_t>{1, 3, 5, 5}));
  EXPECT_EQ(list.GetObject(2), &first5);
  EXPECT_EQ(list.GetObject(3), &second5);
  EXPECT_EQ(list.GetTag(3), 0u);
  // An equal ID in the middle goes after all its equals.
  list.Add(4);
  list.Add(4);
  EXPECT_EQ(list.AddObject(4, &first5), 4);
  EXPECT_EQ(list.AddObject(3, &second5), 2);
  EXPECT_EQ(idsOf(list), (std::vector<int32_t>{1, 3, 3, 4, 4, 4, 5, 5}));
  // second5 now hangs on the new 3 at index 2 and on the last 5 at index 7. The search returns the
  // lower one.
  EXPECT_EQ(list.IndexOfObject(&second5), 2);
  EXPECT_EQ(list.IndexOf(6), -1);
  EXPECT_EQ(list.IndexOf(4), 3);
}

TEST(IDList, FindReportsFirstEqualOrInsertionPoint) {
  TIDList list;
  for (int32_t id : {1, 3, 3, 3, 7}) list.Add(id);
  struct Case {
    int32_t id;
    bool found;
    int32_t index;
  };
  for (const Case& c : {Case{3, true, 1}, Case{4, false, 4}, Case{0, false, 0}, Case{8, false, 5},
                        Case{7, true, 4}, Case{1, true, 0}}) {
    // A value Find cannot return, which proves that the index is written on a miss too. For 4 that
    // is index 4, just before the 7, and for 8 it is 5, the count.
    int32_t index = -99;
    EXPECT_EQ(list.Find(c.id, index), c.found) << c.id;
    EXPECT_EQ(index, c.index) << c.id;
  }
  TIDList empty;
  int32_t index = -99;
  EXPECT_FALSE(empty.Find(3, index));
  EXPECT_EQ(index, 0);
}

TEST(IDList, SignedAddUnsignedSortAndFindCardinal) {
  TIDList list;
  // Unsorted, Add appends, so item i stays at index i for PutTag.
  list.SetSorted(false);
  int objects[4];
  int32_t ids[] = {5, -1, 0, int32_t(0x80000000)};
  for (int i = 0; i < 4; ++i) {
    list.AddObject(ids[i], &objects[i]);
    list.PutTag(i, uint32_t(100 + i));
  }
  list.SetSorted(true);  // sorts unsigned: 0, 5, 0x80000000, -1
  EXPECT_EQ(idsOf(list), (std::vector<int32_t>{0, 5, int32_t(0x80000000), -1}));
  EXPECT_EQ(list.GetObject(3), &objects[1]);
  EXPECT_EQ(list.GetTag(3), 101u);  // the tag travels with its item
  int32_t index = -99;
  EXPECT_TRUE(list.FindCardinal(0xFFFFFFFFu, index));
  EXPECT_EQ(index, 3);
  // As unsigned values 6 lies between 5 and 0x80000000, so the insertion point is 2.
  EXPECT_FALSE(list.FindCardinal(6, index));
  EXPECT_EQ(index, 2);
}

TEST(IDList, ErrorsCarryFixedTextsAndLeaveListUnchanged) {
  TIDList sorted;
  TIDList unsorted;
  unsorted.SetSorted(false);
  unsorted.Add(7);
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  // The first two cases pass a valid value to a sorted list that is still empty. Put reports the
  // sorted error although index 0 does not exist, so that check comes before the index check.
  const Case cases[] = {
      {"Put on sorted, index missing", [&] { sorted.Put(0, 9); }, "SSortedListError"},
      {"Insert on sorted", [&] { sorted.Insert(0, 9); }, "SSortedListError"},
      {"Get empty", [&] { sorted.Get(0); }, "SListIndexError"},
      {"GetObject", [&] { sorted.GetObject(-1); }, "SListIndexError"},
      {"PutObject", [&] { unsorted.PutObject(1, nullptr); }, "SListIndexError"},
      {"Delete", [&] { unsorted.Delete(1); }, "SListIndexError"},
      {"Put bad index", [&] { unsorted.Put(1, 3); }, "SListIndexError"},
      {"Insert past end", [&] { unsorted.Insert(2, 3); }, "SListIndexError"},
      {"Exchange bad index", [&] { unsorted.Exchange(0, 1); }, "SListIndexError"},
  };
  for (const Case& c : cases) EXPECT_EQ(messageOf<EStringListError>(c.call), c.message) << c.what;

  sorted.Add(1);
  sorted.Add(2);
  // Both indexes are valid now, so the refusal comes from the sort order alone.
  EXPECT_EQ(messageOf<EStringListError>([&] { sorted.Exchange(0, 1); }), "SSortedListError");
  sorted.SetDuplicates(dupError);
  EXPECT_EQ(messageOf<EStringListError>([&] { sorted.Add(2); }), "SDuplicateString");
  EXPECT_EQ(messageOf<EStringListError>([&] { sorted.Add(1); }), "SDuplicateString");
  EXPECT_EQ(idsOf(sorted), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(idsOf(unsorted), (std::vector<int32_t>{7}));
  // Inserting at the count appends, giving 7, 3. The exchange gives 3, 7, and Put turns the 3 into
  // 4.
  unsorted.Insert(1, 3);
  unsorted.Exchange(0, 1);
  unsorted.Put(0, 4);
  EXPECT_EQ(idsOf(unsorted), (std::vector<int32_t>{4, 7}));
}

TEST(IDList, GrowthStepsAndClearKeepsMemory) {
  TIDList list;
  std::vector<int32_t> capacities;
  for (int32_t i = 0; i < 100; ++i) {
    list.Add(i);
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  // Room grows by 4 up to 12, then by 16 up to 76, then by a quarter rounded down: 76 + 19 = 95
  // and 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  const TIDItem* memory = list.List();
  list.Clear();
  list.Add(3);
  EXPECT_EQ(list.Capacity(), 118);
  // The same address as before Clear shows that the block was reused and not allocated again.
  EXPECT_EQ(list.List(), memory);
  EXPECT_EQ(TIDList(10).Capacity(), 10);
}

TEST(IDList, FreeObjectsFreesEveryObjectInIndexOrder) {
  std::vector<int> freed;
  TIDList list;
  list.AddObject(2, new Tracked(2, &freed));
  list.AddObject(1, new Tracked(1, &freed));
  // The list also takes addresses of plain ints, so the caller names the type to destroy. Clear
  // then drops the dangling pointers.
  list.FreeObjects<Tracked>();
  list.Clear();
  EXPECT_EQ(freed, (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------
// TFastStringList

std::vector<std::u16string> stringsOf(const TFastStringList& list) {
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

TEST(FastStringList, CaseInsensitiveFindGivesFirstEqualButFindPCharIsOrdinal) {
  TFastStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (const char16_t* s : {u"width", u"Opacity", u"color", u"OPACITY", u"z"}) list.Add(s);
  // The later OPACITY stands in front of its equal Opacity, whereas the ID list puts a new equal
  // last.
  EXPECT_EQ(stringsOf(list), (std::vector<std::u16string>{u"color", u"OPACITY", u"Opacity", u"width", u"z"}));
  int32_t index = -1;
  EXPECT_TRUE(list.Find(u"opacity", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(u"opacityx", index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOf(u"WIDTH"), 3);

  const std::u16string probe = u"opacity";
  index = -7;
  EXPECT_FALSE(list.FindPChar(probe.data(), int32_t(probe.size()), index));
  EXPECT_EQ(index, -7);  // untouched on a miss
  const std::u16string exact = u"Opacity!";
  // The length is passed separately, so 7 units of the longer text match Opacity. With 8 the
  // exclamation mark counts and nothing matches.
  EXPECT_TRUE(list.FindPChar(exact.data(), 7, index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.FindPChar(exact.data(), 8, index));
}

TEST(FastStringList, DuplicatesPolicyAndCaseSensitivity) {
  TFastStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.Add(u"b"), 0);
  EXPECT_EQ(list.Add(u"a"), 0);
  EXPECT_EQ(list.Add(u"B"), 1);  // dupIgnore: the existing index
  EXPECT_EQ(list.Count(), 2);
  list.SetDuplicates(dupError);
  EXPECT_EQ(messageOf<EStringListError>([&] { list.Add(u"A"); }), "String list does not allow duplicates");
  // B and b are different strings from here on, so the next Add succeeds even under dupError.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.Add(u"B"), 0);  // ordinal: "B" < "a" < "b"
  EXPECT_EQ(stringsOf(list), (std::vector<std::u16string>{u"B", u"a", u"b"}));
  EXPECT_EQ(messageOf<EStringListError>([&] { list.Insert(0, u"x"); }), "Operation not allowed on sorted list");
  // Index errors come as EListError, while breaches of the sort or duplicate rules come as
  // EStringListError.
  EXPECT_EQ(messageOf<EListError>([&] { list.Get(3); }), "List index out of bounds (3)");
  EXPECT_EQ(messageOf<EListError>([&] { list.Delete(-1); }), "List index out of bounds (-1)");
}

TEST(FastStringList, OwnedObjectsAreFreedOnlyByDestructorOrFreeListObjects) {
  std::vector<int> freed;
  auto* kept = new Tracked(1, &freed);
  {
    TFastStringList list;
    list.OwnsObjects = true;
    list.AddObject(u"one", kept);
    list.AddObject(u"two", new Tracked(2, &freed));
    list.AddObject(u"three", new Tracked(3, &freed));
    // Drops the entry for kept without destroying it, so the test must delete it later.
    list.Delete(0);  // not freed by Delete
    EXPECT_TRUE(freed.empty());
  }
  EXPECT_EQ(freed, (std::vector<int>{2, 3}));
  delete kept;
  TFastStringList list;
  list.AddObject(u"x", new Tracked(4, &freed));
  // OwnsObjects was not set on this list: the call frees the objects regardless and empties the
  // list too.
  list.FreeListObjects();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(freed.back(), 4);
}

}  // namespace
}  // namespace ht
