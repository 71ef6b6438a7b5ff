// Element groups: naming, table operations, clamps and the stored form.
#include <gtest/gtest.h>

#include "cache/engine/cache_group_list.h"
#include "cache/engine/group_naming.h"
#include "cache_test_util.h"

using namespace KestrovTools;
using namespace cachetest;

// Covers the naming helpers for element groups, the group value type with its clamps, and the list
// that owns the groups, their selection and their stored form. The list finds groups by name, so
// much of this is about keeping names unique, whether groups are added, inserted or loaded. The
// selection is an index, with -1 for none, that has to follow its group when the list changes. The
// storage tests build records by hand with Record and pass them through LoadBytes, so a change to
// the layout must be made in Record as well.
TEST(GroupNaming, Identifiers) {
  // Digits are dropped only at the very start of the name: "12 Group-A 3" loses its 12, but "
  // 12abc" begins with a space and keeps it. Spaces, hyphens and letters outside ASCII go wherever
  // they stand, so a name can end up empty.
  const std::vector<std::pair<std::wstring, std::wstring>> table = {
      {L"12 Group-A 3", L"GroupA3"}, {L" 12abc", L"12abc"}, {L"Group001", L"Group001"},
      {L"123", L""},                 {L"\u00e4b c", L"bc"},  {L"", L""}};
  for (const auto& [name, id] : table) EXPECT_EQ(MakeIdentifier(name), id) << kv::ToUTF8(name);
}

TEST(GroupNaming, PaddedIntsAndTrailingNumbers) {
  // The width is a minimum: 1234 is not cut to three digits, and a zero or negative width adds no
  // padding.
  EXPECT_EQ(FormatPaddedInt(7, 3), L"007");
  EXPECT_EQ(FormatPaddedInt(1234, 3), L"1234");
  EXPECT_EQ(FormatPaddedInt(12, 0), L"12");
  EXPECT_EQ(FormatPaddedInt(5, -2), L"5");
  // A result of -1 means that there were no trailing digits, and a number too large for an int
  // stops at 2147483647.
  const std::vector<std::tuple<std::wstring, std::wstring, int>> table = {
      {L"Group001", L"Group", 1}, {L"123", L"", 123}, {L"abc", L"abc", -1},
      {L"", L"", -1},             {L"a99999999999999", L"a", 2147483647}};
  for (auto [name, rest, value] : table) {
    // SplitTrailingNumber strips the digits from its argument, so it gets a copy and the table's
    // name stays whole for the messages.
    std::wstring n = name;
    EXPECT_EQ(SplitTrailingNumber(n), value) << kv::ToUTF8(name);
    EXPECT_EQ(n, rest) << kv::ToUTF8(name);
  }
}

TEST(CacheGroupList, UniqueNames) {
  CacheGroupList l;
  ASSERT_TRUE(l.AddDefault());
  ASSERT_TRUE(l.AddDefault());
  EXPECT_EQ(l.GetGroup(0).GetName(), L"Group001");
  EXPECT_EQ(l.GetGroup(1).GetName(), L"Group002");
  EXPECT_EQ(l.GetSelected(), -1);
  // Deleting a group frees its number, so the next default group is Group002 again and not
  // Group003.
  ASSERT_TRUE(l.Delete(L"Group002"));
  l.AddDefault();
  EXPECT_EQ(l.GetGroup(1).GetName(), L"Group002");
  CacheGroupList full;
  // With 001 to 999 taken, the next name simply grows to four digits.
  for (int i = 1; i <= 999; ++i) full.Insert(CacheGroup(L"Group" + FormatPaddedInt(i, 3)));
  full.AddDefault();
  EXPECT_EQ(full.GetGroup(999).GetName(), L"Group1000");
  CacheGroupList empty;
  // An empty name is kept while nothing clashes with it; the second empty one gets the bare number
  // 001.
  EXPECT_EQ(empty.UniqueName(L""), L"");
  empty.Insert(CacheGroup(L""));
  empty.Insert(CacheGroup(L""));
  EXPECT_EQ(empty.GetGroup(0).GetName(), L"");
  EXPECT_EQ(empty.GetGroup(1).GetName(), L"001");
}

TEST(CacheGroup, DefaultsAndClamps) {
  CacheGroup g(L"g");
  EXPECT_TRUE(g.GetEnabled());
  EXPECT_EQ(g.GetMode(), kGroupHoldIn);
  EXPECT_EQ(g.GetMatID(), 0);
  EXPECT_TRUE(g.GetRespectActivation());
  EXPECT_FALSE(g.GetDeleteByDistance() || g.GetDeleteByAge());
  EXPECT_TRUE(g.Members().empty());
  // Modes are held to 0 to 5 and material ids to 0 to 98, with values outside moved to the nearer
  // end.
  const std::vector<std::pair<int, int>> modes = {{7, 5}, {-2, 0}, {3, 3}};
  for (auto [in, out] : modes) { g.SetMode(in); EXPECT_EQ(g.GetMode(), out) << in; }
  const std::vector<std::pair<int, int>> ids = {{0, 0}, {98, 98}, {150, 98}, {-1, 0}};
  for (auto [in, out] : ids) { g.SetMatID(in); EXPECT_EQ(g.GetMatID(), out) << in; }
  // Distance and age stop at zero, but a delay may be negative.
  g.SetDistance(-3);
  g.SetAge(-0.5f);
  g.SetDelay(-4);
  EXPECT_EQ(g.GetDistance(), 0.f);
  EXPECT_EQ(g.GetAge(), 0.f);
  EXPECT_EQ(g.GetDelay(), -4.f);
}

TEST(CacheGroupList, SelectionFollowsDeleteAndMove) {
  CacheGroupList l;
  l.Add(L"A");
  l.Add(L"B");
  l.Add(L"C");
  // Add selects the group it makes, unlike AddDefault, which left the selection at -1 above.
  EXPECT_EQ(l.GetSelected(), 2);
  EXPECT_FALSE(l.Add(L"B"));
  EXPECT_FALSE(l.Add(L""));
  // Removing A moves C from index 2 to 1, and the selected index must move with it.
  ASSERT_TRUE(l.Delete(L"A"));
  EXPECT_EQ(l.GetSelected(), 1);  // C is still selected
  EXPECT_TRUE(l.Move(L"C", -1));
  EXPECT_EQ(l.GetGroup(0).GetName(), L"C");
  EXPECT_EQ(l.GetSelected(), 0);
  // A move that hits either end of the list still returns true. Only a zero step or an unknown
  // name is refused.
  EXPECT_TRUE(l.Move(L"C", -1));  // first group up: nothing changes
  EXPECT_TRUE(l.Move(L"B", 1));
  EXPECT_EQ(l.GetGroup(1).GetName(), L"B");
  EXPECT_FALSE(l.Move(L"B", 0));
  EXPECT_FALSE(l.Move(L"X", 1));
  // C was the selected group, so deleting it clears the selection instead of passing it to B.
  ASSERT_TRUE(l.Delete(L"C"));
  EXPECT_EQ(l.GetSelected(), -1);
  EXPECT_FALSE(l.Rename(L"B", L"B"));
  EXPECT_TRUE(l.Rename(L"B", L"12 Group-A 3"));
  EXPECT_EQ(l.GetGroup(0).GetSafeName(), L"GroupA3");
  EXPECT_FALSE(l.Select(1));
  EXPECT_TRUE(l.Select(0));
  // The result tells whether the selection changed, so selecting the same group twice gives false,
  // as does a second Deselect.
  EXPECT_FALSE(l.Select(0));
  EXPECT_TRUE(l.Deselect());
  EXPECT_FALSE(l.Deselect());
}

TEST(CacheGroupList, MembersAcrossGroups) {
  CacheGroupList l;
  l.Add(L"A");
  l.Add(L"B");
  l.SetElements(L"B", {2, 3}, false);
  // With true as the last argument, the elements are taken away from the other groups: A claims 2,
  // which leaves B with only 3. With false, groups may overlap.
  ASSERT_TRUE(l.SetElements(L"A", {1, 2}, true));
  EXPECT_EQ(l.Find(L"B").Members(), (ElementSet{3}));
  l.SetElements(L"B", {1, 3}, false);
  // The named group wins: B keeps 1 and 3, and A loses 1.
  ASSERT_TRUE(l.MakeElementsUnique(L"B"));
  EXPECT_EQ(l.Find(L"A").Members(), (ElementSet{2}));
  EXPECT_FALSE(l.SetElements(L"Z", {}, true));
  CacheGroup g(L"t");
  g.Members() = {0, 2, 5, 9};
  // The argument is an element count, so indices 0 to 2 stay. Negative indices go as well.
  g.TrimElements(3);
  EXPECT_EQ(g.Members(), (ElementSet{0, 2}));
  g.Members() = {4, 7, -3};
  g.TrimElements(3);
  EXPECT_TRUE(g.Members().empty());
}

TEST(CacheGroupList, AssignClampsTheSelection) {
  CacheGroupList l;
  std::vector<CacheGroup> snapshot = {CacheGroup(L"A"), CacheGroup(L"B")};
  l.Assign(snapshot, 1);
  EXPECT_EQ(l.GetSelected(), 1);
  // Two groups make 1 the last index, so 9 becomes 1, while anything below -1 becomes -1.
  l.Assign(snapshot, 9);
  EXPECT_EQ(l.GetSelected(), 1);
  l.Assign(snapshot, -5);
  EXPECT_EQ(l.GetSelected(), -1);
}

namespace {

Bytes Saved(const CacheGroupList& l) {
  ISave s;
  EXPECT_EQ(l.Save(s), IO_OK);
  return s.Bytes();
}

IOResult LoadBytes(CacheGroupList& l, const Bytes& b, bool* incompatible = nullptr) {
  ILoad in(b);
  return l.Load(in, incompatible);
}

// One stored group record, field by field.
void Record(ByteBuilder& b, int32_t version, const char* name, std::vector<int32_t> members, int32_t mode,
            int32_t matID, float distance = 0) {
  // The name is stored as a length and its bytes, with no terminator. The delay of 2.5 and the age
  // of 1.5 are fixed here, and StoredBytesOfOneGroup sets the same values on its group.
  b.i32(version).i32(int32_t(std::strlen(name))).str(name).i32(int32_t(members.size()));
  for (int32_t m : members) b.i32(m);
  b.i32(mode).u8(1).f32(2.5f).i32(matID).u8(0).f32(distance).f32(1.5f);
}

}  // namespace

TEST(CacheGroupList, StoredBytesOfOneGroup) {
  CacheGroupList l;
  l.Add(L"abcd");
  CacheGroup& g = l.Find(L"abcd");
  // The members are given out of order but stored ascending, as the expected record lists them.
  g.Members() = {3, 1};
  g.SetMode(kGroupOffset);
  g.SetDelay(2.5f);
  g.SetMatID(7);
  g.SetRespectActivation(false);
  g.SetDistance(0);
  g.SetAge(1.5f);
  ByteBuilder b;
  b.i32(1);
  Record(b, 5, "abcd", {1, 3}, kGroupOffset, 7);
  // That is 4 bytes for the group count, 34 for the fixed fields, 4 for the name and 8 for two
  // members, 50 in all.
  EXPECT_EQ(b.size(), 4u + 34 + 4 + 8);
  EXPECT_EQ(Saved(l), b.b);
  CacheGroupList back;
  ASSERT_EQ(LoadBytes(back, b.b), IO_OK);
  // The selection is not part of the stored bytes, so a loaded list starts with none.
  EXPECT_EQ(back.GetSelected(), -1);
  EXPECT_EQ(back.GetGroup(0).Members(), (ElementSet{1, 3}));
  EXPECT_EQ(back.GetGroup(0).GetMatID(), 7);
  EXPECT_EQ(back.GetGroup(0).GetAge(), 1.5f);
}

TEST(CacheGroupList, LoadClampsAndDropsDuplicates) {
  ByteBuilder b;
  b.i32(4);
  // This record is out of range in several fields, and loading brings it into range: mode 17
  // becomes 5, material 500 becomes 98, distance -2 becomes 0 and member -4 is dropped.
  Record(b, 5, "A", {0, -4, 2}, 17, 500, -2.f);
  // The second "A" is dropped whole, which makes three groups out of four records. Its version 6
  // does not stop the load.
  Record(b, 6, "A", {9}, 1, 0);
  Record(b, 5, "", {}, 1, 0);
  Record(b, 5, "", {}, 1, 0);
  CacheGroupList l;
  ASSERT_EQ(LoadBytes(l, b.b), IO_OK);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.GetGroup(0).GetMode(), 5);
  EXPECT_EQ(l.GetGroup(0).GetMatID(), 98);
  EXPECT_EQ(l.GetGroup(0).GetDistance(), 0.f);
  EXPECT_EQ(l.GetGroup(0).Members(), (ElementSet{0, 2}));  // no negative element
  EXPECT_EQ(l.GetGroup(1).GetName(), L"");
  EXPECT_EQ(l.GetGroup(2).GetName(), L"001");
}

TEST(CacheGroupList, OldVersionLoadsNoGroupAtAll) {
  ByteBuilder b;
  b.i32(2);
  Record(b, 5, "A", {}, 1, 0);
  Record(b, 4, "B", {}, 1, 0);
  CacheGroupList l;
  // The list starts with a group to show that a refused load also removes what was there before.
  l.AddDefault();
  bool incompatible = false;
  // The first record is good, but one record of version 4 is enough to reject them all.
  EXPECT_EQ(LoadBytes(l, b.b, &incompatible), IO_END);
  EXPECT_TRUE(incompatible);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_STREQ(kGroupsIncompatibleCaption, L"Kestrov Cache - Loading Groups");
}

TEST(CacheGroupList, DamagedRecordsAreBoundedByTheChunk) {
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
  };
  ByteBuilder good;
  good.i32(1);
  Record(good, 5, "abc", {1, 2}, 1, 0);
  // The offsets follow from the layout: the group count is at 0, the version at 4, the name length
  // at 8 and the three name bytes at 12, so the member count is at 15.
  const std::vector<Case> cases = {
      {"negative name length", 8, -1}, {"huge name length", 8, 0x7FFFFFF0},
      {"negative member count", 15, -2}, {"huge member count", 15, 0x40000000},
      {"huge group count", 0, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    Bytes b = good.b;
    std::memcpy(b.data() + c.offset, &c.value, 4);
    CacheGroupList l;
    EXPECT_EQ(LoadBytes(l, b), IO_ERROR) << c.what;
    EXPECT_EQ(l.Count(), 0) << c.what;
  }
  // Every shorter prefix, including the empty one, must fail without leaving a partly read group
  // in the list. Which error code comes back is left open.
  for (size_t n = 0; n < good.size(); ++n) {
    CacheGroupList l;
    EXPECT_NE(LoadBytes(l, Bytes(good.b.begin(), good.b.begin() + long(n))), IO_OK) << n;
    EXPECT_EQ(l.Count(), 0) << n;
  }
}
