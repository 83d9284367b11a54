/*
 * Unit tests of the foundation containers. They cover the hashed tables' bucket count choice and
 * text hash, the collating order, and the singly linked stack and queue lists with their
 * little-endian stream form. They also cover unique hash tables keyed by strings and by module
 * name with a qualifier. Tests that make BRString objects run in ContainersTest, which resets the
 * string module before each test and frees the string table after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/brstring.h"
#include "foundation/collate.h"
#include "foundation/tahash.h"
#include "foundation/talist.h"

namespace tsw {
namespace {

class ContainersTest : public ::testing::Test {
protected:
  void SetUp() override { ResetStringModule(); }
  void TearDown() override { FreeStringTable(); }
};

// Each request maps to the smallest listed count at or above it: 14 passes 13 and gets 31, and
// 1021 gets 2039. Above 65521 the request comes back unchanged, as 65530 shows.
TEST(TaBucketCountTest, TakesTheFirstPrimeNotBelowTheRequest) {
  struct Case {
    uint16_t request, buckets;
  } cases[] = {{0, 13},     {13, 13},     {14, 31},     {100, 127},   {500, 503},
               {1021, 2039}, {2000, 2039}, {32720, 65521}, {65521, 65521}, {65530, 65530}};
  for (const Case &c : cases)
    EXPECT_EQ(TaBucketCount(c.request), c.buckets) << c.request;
  // The twelfth prime of the list is 32719, not 32749.
  EXPECT_EQ(TaBucketCount(32719), 32719);
}

TEST(TaTextHashTest, ShiftsAndXorsSixteenBits) {
  // Each byte is folded in as h = (h << 2) ^ byte. For "abc": 0x61, then 0x184 ^ 0x62 = 0x1E6,
  // then 0x798 ^ 0x63 = 0x7FB.
  EXPECT_EQ(TaTextHash("abc"), 0x07FB);
  EXPECT_EQ(TaTextHash(""), 0);
  // Bytes are taken as unsigned; the top bits fall off at 16.
  EXPECT_EQ(TaTextHash("\x80\x80"), 0x0280);
  EXPECT_EQ(TaTextHash("zzzzzzzzz"), ((TaTextHash("zzzzzzzz") << 2) ^ 'z') & 0xFFFF);
}

TEST(CollateTextTest, IgnoresCaseFirstThenPutsLowerCaseFirst) {
  // Case is ignored first, so "a" comes before "B". Lower case goes first only between texts equal
  // but for case, which puts "Main" after "main".
  EXPECT_LT(CollateText("a", "B"), 0);
  EXPECT_LT(CollateText("a", "A"), 0);
  EXPECT_LT(CollateText("A", "b"), 0);
  EXPECT_LT(CollateText("ab", "abc"), 0);
  EXPECT_EQ(CollateText("Main", "Main"), 0);
  EXPECT_GT(CollateText("Main", "main"), 0);
}

struct Item {
  int value = 0;
  // Item streams its value as a little-endian 16-bit word. Read sets value even when the read
  // fails.
  bool Write(std::ostream &out) const {
    TaWriteU16(out, uint16_t(value));
    return true;
  }
  bool Read(std::istream &in) {
    uint16_t v = 0;
    bool ok = TaReadU16(in, v);
    value = v;
    return ok;
  }
};

template <class List> std::vector<int> Values(const List &list) {
  std::vector<int> values;
  // Lists the items in the order ForEach visits them.
  list.ForEach([&](Item *item) { values.push_back(item->value); });
  return values;
}

TEST(TaListTest, StackAndQueueKeepTheirOrder) {
  Item a{1}, b{2}, c{3};
  Ta1LIFO<Item> stack;
  Ta1FIFO<Item> queue;
  for (Item *item : {&a, &b, &c}) {
    stack.Add(item);
    queue.Add(item);
  }
  // The stack adds at its head and the queue at its tail. Get takes from the head and lowers the
  // count.
  EXPECT_EQ(Values(stack), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(Values(queue), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(stack.Get(), &c);
  EXPECT_EQ(queue.Get(), &a);
  EXPECT_EQ(queue.Count(), 2u);
}

TEST(TaListTest, EmptyListGivesNullAndStaysEmpty) {
  Ta1FIFO<Item> queue;
  EXPECT_EQ(queue.Get(), nullptr);
  EXPECT_EQ(queue.Pop(), nullptr);
  EXPECT_EQ(queue.Peek(), nullptr);
  EXPECT_EQ(queue.Count(), 0u);
}

TEST(TaListTest, QueueEmptiedByGetStartsAgainAtHeadAndTail) {
  Item a{1}, b{2};
  Ta1FIFO<Item> queue;
  queue.AddTail(&a);
  // AddTail after the queue has been emptied must set both head and tail, which Peek and PeekTail
  // check.
  EXPECT_EQ(queue.Get(), &a);
  queue.AddTail(&b);
  EXPECT_EQ(queue.Peek(), &b);
  EXPECT_EQ(queue.PeekTail(), &b);
  EXPECT_EQ(queue.Count(), 1u);
}

TEST(TaListTest, RemoveIfUnlinksMatchesAndKeepsTheTail) {
  Ta1FIFO<Item> queue;
  for (int v : {1, 2, 3, 4})
    queue.AddTail(new Item{v});
  // RemoveIf returns how many items it unlinked, here the ones holding 2 and 4.
  EXPECT_EQ(queue.RemoveIf([](Item *item) { return item->value % 2 == 0; }, true), 2);
  EXPECT_EQ(Values(queue), (std::vector<int>{1, 3}));
  queue.AddTail(new Item{5}); // the tail moved back to 3 when 4 went
  EXPECT_EQ(Values(queue), (std::vector<int>{1, 3, 5}));
  queue.Clear(true);
  EXPECT_EQ(queue.Count(), 0u);
}

std::string Bytes(const std::string &s) {
  std::string hex;
  char buf[4];
  for (unsigned char c : s) {
    // Each byte becomes two hex digits and a space; buf holds those three characters and the
    // terminator.
    snprintf(buf, sizeof buf, "%02x ", c);
    hex += buf;
  }
  return hex;
}

TEST_F(ContainersTest, TextListStreamFormIsCountThenLengthCountedTexts) {
  Ta1FIFO<BRString> names;
  names.AddTail(new BRString("ab"));
  names.AddTail(new BRString(""));
  std::ostringstream out;
  ASSERT_TRUE(names.Write(out));
  // The count 2 as a little-endian word, then each text as its length (terminating zero included)
  // and its bytes: 03 00 61 62 00 for "ab", and 01 00 00 for the empty text.
  EXPECT_EQ(Bytes(out.str()), "02 00 03 00 61 62 00 01 00 00 ");
  names.Clear(true);
}

TEST_F(ContainersTest, StackReadsBackReversedAndQueueInOrder) {
  std::ostringstream out;
  {
    Ta1FIFO<BRString> names;
    for (const char *n : {"x", "y", "z"})
      names.AddTail(new BRString(n));
    names.Write(out);
    names.Clear(true);
  }
  // The same bytes are read into each kind of list. The stack gives them back reversed because
  // each element read goes to its head.
  auto read = [&](Ta1L<BRString> &list) {
    std::istringstream in(out.str());
    EXPECT_TRUE(list.Read(in));
    std::string texts;
    list.ForEach([&](BRString *s) { texts += s->Text(); });
    list.Clear(true);
    return texts;
  };
  Ta1LIFO<BRString> stack;
  Ta1FIFO<BRString> queue;
  EXPECT_EQ(read(stack), "zyx");
  EXPECT_EQ(read(queue), "xyz");
}

TEST_F(ContainersTest, TruncatedStreamKeepsWholeElementsAndFails) {
  // The count says 3 and "a" reads whole, but the next text claims length 5 with only 'b' behind
  // it. Read fails and keeps the one complete element.
  const char bytes[] = {3, 0, 2, 0, 'a', 0, 5, 0, 'b'};
  std::istringstream in(std::string(bytes, sizeof bytes));
  Ta1FIFO<BRString> names;
  EXPECT_FALSE(names.Read(in));
  ASSERT_EQ(names.Count(), 1u);
  EXPECT_STREQ(names.Peek()->Text(), "a");
  names.Clear(true);
}

TEST(TaStreamTest, MalformedTextIsRefused) {
  // A length of 0 leaves no room for the terminating zero, and "ab" given length 2 lacks one; both
  // are refused.
  for (std::string bytes : {std::string("\0\0", 2), std::string("\2\0ab", 4)}) {
    std::istringstream in(bytes);
    std::string text;
    EXPECT_FALSE(TaReadText(in, text)) << Bytes(bytes);
  }
}

struct Rec {
  int n = 0;
};

TEST_F(ContainersTest, UniqueTableRefusesADuplicateAndDropsEmptyBuckets) {
  // A request of 500 gets the bucket count 503.
  TaDUniqueHash<BRString, Rec> labels(500);
  EXPECT_EQ(labels.BucketCount(), 503);
  Rec r1{1}, r2{2};
  BRString name("main");
  // Insert gives 1 for a new key and 0 for a key already present, leaving the first record in
  // place.
  EXPECT_EQ(labels.Insert(name, &r1), 1);
  EXPECT_EQ(labels.Insert(BRString("main"), &r2), 0);
  EXPECT_EQ(labels.Count(), 1);
  EXPECT_EQ(labels.Find(name)->value, &r1);

  uint16_t bucket = labels.BucketIndex(name);
  EXPECT_TRUE(labels.BucketInUse(bucket));
  EXPECT_EQ(labels.Remove(name), &r1);
  // Removing the only key of a bucket leaves the bucket unused; inserting again puts it back in
  // use.
  EXPECT_FALSE(labels.BucketInUse(bucket));
  EXPECT_EQ(labels.Remove(name), nullptr);
  EXPECT_EQ(labels.Insert(name, &r2), 1);
  EXPECT_TRUE(labels.BucketInUse(bucket));
  labels.Flush(false);
  EXPECT_EQ(labels.Count(), 0);
}

TEST_F(ContainersTest, ForEachWalksBucketsInIndexOrderAndKeysInOrder) {
  // With 13 buckets many names share a bucket; within one, keys are in
  // collating order.
  TaDUniqueHash<BRString, Rec> table(13);
  std::vector<BRString> names;
  // The names include pairs that differ only in case, which collating order tells apart.
  for (const char *n : {"beta", "Alpha", "alpha", "gamma", "delta", "b", "B", "zz", "Zz"}) {
    names.emplace_back(n);
    table.InsertKey(names.back());
  }
  struct Visit {
    int bucket;
    std::string key;
  };
  std::vector<Visit> visits;
  table.ForEach([&](TaPAssoc<BRString, Rec> *entry) {
    visits.push_back({table.BucketIndex(entry->key), std::string(entry->key.View())});
  });
  // Every key once: the checks of order below hold for any walk that
  // leaves keys out, so the walk is first held to the whole table.
  std::vector<std::string> walked, inserted;
  for (const Visit &visit : visits)
    walked.push_back(visit.key);
  for (const BRString &name : names)
    inserted.emplace_back(name.View());
  std::sort(walked.begin(), walked.end());
  std::sort(inserted.begin(), inserted.end());
  ASSERT_EQ(walked, inserted);
  bool bucketShared = false;
  for (size_t i = 1; i < visits.size(); ++i) {
    EXPECT_GE(visits[i].bucket, visits[i - 1].bucket) << visits[i].key;
    if (visits[i].bucket == visits[i - 1].bucket) {
      bucketShared = true;
      EXPECT_LT(CollateText(visits[i - 1].key, visits[i].key), 0) << visits[i - 1].key << " before " << visits[i].key;
    }
  }
  EXPECT_TRUE(bucketShared) << "the names no longer share a bucket: the order within one goes untested";
}

TEST_F(ContainersTest, SortedBucketOfOwnedTextsUsesByteOrder) {
  Ta1LSorted<BRSZ, Rec> bucket;
  bucket.Insert(BRSZ("a"), nullptr);
  bucket.Insert(BRSZ("B"), nullptr);
  bucket.Insert(BRSZ("C"), nullptr);
  std::string order;
  bucket.ForEach([&](TaPAssoc<BRSZ, Rec> *e) { order += e->key.Text(); });
  // BRSZ keys compare by bytes, so 'B' (0x42) and 'C' come before 'a' (0x61), unlike with
  // CollateText. A repeated key is refused with nullptr.
  EXPECT_EQ(order, "BCa");
  EXPECT_EQ(bucket.Insert(BRSZ("a"), nullptr), nullptr);
}

TEST_F(ContainersTest, ModuleNameQualifierZeroMatchesAny) {
  TaDUniqueHash<ModName, Rec> index(1021);
  // A request of 1021 gets 2039, as in the bucket count cases.
  EXPECT_EQ(index.BucketCount(), 2039);
  Rec r{7};
  BRString name("printf");
  EXPECT_EQ(index.Insert(ModName{name, 5}, &r), 1);
  // A lookup with qualifier 0 finds the name under any qualifier; a nonzero qualifier must match.
  EXPECT_EQ(index.Find(ModName{name, 0})->value, &r);
  EXPECT_EQ(index.Find(ModName{name, 5})->value, &r);
  EXPECT_EQ(index.Find(ModName{name, 6}), nullptr);
  // Another qualifier of the same name is a key of its own.
  EXPECT_EQ(index.Insert(ModName{name, 6}, &r), 1);
  EXPECT_NE(index.Find(ModName{name, 6}), nullptr);
  // Qualifier 0 matches the entries already present, so this insert is refused.
  EXPECT_EQ(index.Insert(ModName{name, 0}, &r), 0);
}

TEST_F(ContainersTest, NamedRecordListStreamsKeyThenRecord) {
  Ta1L<TaPAssoc<BRString, Item>> *list = new Ta1LIFO<TaPAssoc<BRString, Item>>();
  Item item{0x1234};
  list->Push(new TaPAssoc<BRString, Item>(BRString("L1"), &item));
  std::ostringstream out;
  ASSERT_TRUE(list->Write(out));
  // The count 1, the key "L1" as 03 00 4c 31 00, then the record's value 0x1234 as 34 12.
  EXPECT_EQ(Bytes(out.str()), "01 00 03 00 4c 31 00 34 12 ");
  list->Clear(true); // destroys the entry, not the item
  delete list;

  Ta1LIFO<TaPAssoc<BRString, Item>> back;
  std::istringstream in(out.str());
  // Reading builds a new entry and a new Item through Item::Read, so the test deletes both the
  // value and the entry.
  ASSERT_TRUE(back.Read(in));
  TaPAssoc<BRString, Item> *entry = back.Pop();
  EXPECT_STREQ(entry->key.Text(), "L1");
  EXPECT_EQ(entry->value->value, 0x1234);
  delete entry->value;
  delete entry;
}

} // namespace
} // namespace tsw
