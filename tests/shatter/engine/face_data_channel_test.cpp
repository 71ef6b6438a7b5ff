/*
 * Checks a list of per-face records that has to follow the edits made to a mesh's faces: creating,
 * cloning, deleting, copying, merging and appending. The table starts from a channel of numbered
 * records, runs one operation and compares the return value and the whole list, so a refused
 * operation is also shown to change nothing. The separate tests cover the class check on
 * appending, cloning, and access by index.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "shatter/engine/face_data_channel.h"

namespace {

// The number goes into several fields, so a record that lands in the wrong place shows up. R(5)
// holds 5, 5 % 4 = 1, the fixed triple and 5 again.
FaceRecord R(uint32_t t) { return FaceRecord{t, int32_t(t % 4), {1, 2, 3}, int32_t(t)}; }
// Differs from R(0) although both start with 0, because the other fields default to -1; a new
// record can't be mistaken for the first numbered one.
const FaceRecord D{};

// A channel of n records R(0), R(1), ...
FaceDataChanel Channel(size_t n) {
  FaceDataChanel c;
  // Creating zero faces is refused, so an empty channel is simply left as constructed.
  if (n) c.FacesCreated(0, ULONG(n));
  for (size_t i = 0; i < n; ++i) SetFaceRecord(c, i, R(uint32_t(i)));
  return c;
}

BitArray Bits(int size, std::initializer_list<int> set) {
  BitArray b(size);
  for (int i : set) b.Set(i);
  return b;
}

// Holds the number of starting records, the operation, its return value and the full list expected
// afterwards.
struct ChannelCase {
  const char* name;
  size_t start;
  std::function<BOOL(FaceDataChanel&)> op;
  BOOL result;
  std::vector<FaceRecord> records;
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }


class FaceDataChanelOps : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(FaceDataChanelOps, GivesTheExpectedRecords) {
  const ChannelCase& c = GetParam();
  FaceDataChanel ch = Channel(c.start);
  EXPECT_EQ(c.op(ch), c.result);
  EXPECT_EQ(ch.Records(), c.records);
  EXPECT_EQ(ch.Count(), c.records.size());
}

// Used with 12 records these sources are valid; with 2 records both are out of range.
ULONG kSrc47[] = {4, 7};
ULONG kSrc01[] = {0, 1};
float kCoeff[] = {0.5f, 0.5f};

// An index that isn't below 12, such as 99, replaces nothing and gives the untouched list for the
// refused cases.
std::vector<FaceRecord> Twelve(size_t replaced, FaceRecord with) {
  std::vector<FaceRecord> v;
  for (uint32_t i = 0; i < 12; ++i) v.push_back(i == replaced ? with : R(i));
  return v;
}

// Ranges are cut to what exists: creating 2 at position 5 of 3 records appends them without a gap,
// and deleting 9 from position 2 of 4 removes two. A deletion set shorter than the list leaves the
// tail alone: bits 0 and 2 of three, on five records, keep R(1), R(3) and R(4). Interpolation
// doesn't blend; it copies the first source, so sources 4 and 7 put R(4) in place 9. An empty set
// succeeds, while a count of zero is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, FaceDataChanelOps,
    ::testing::Values(
        ChannelCase{"CreatedPastEndAppends", 3, [](auto& c) { return c.FacesCreated(5, 2); }, TRUE,
                    {R(0), R(1), R(2), D, D}},
        ChannelCase{"CreatedInsideInserts", 3, [](auto& c) { return c.FacesCreated(1, 2); }, TRUE,
                    {R(0), D, D, R(1), R(2)}},
        ChannelCase{"CreatedNoneRefused", 3, [](auto& c) { return c.FacesCreated(0, 0); }, FALSE, {R(0), R(1), R(2)}},
        ChannelCase{"ClonedAppendsSetRecords", 3,
                    [](auto& c) { BitArray b = Bits(3, {0, 2}); return c.FacesClonedAndAppended(b); }, TRUE,
                    {R(0), R(1), R(2), R(0), R(2)}},
        ChannelCase{"ClonedLongerSetCut", 2,
                    [](auto& c) { BitArray b = Bits(6, {1, 5}); return c.FacesClonedAndAppended(b); }, TRUE,
                    {R(0), R(1), R(1)}},
        ChannelCase{"ClonedEmptySet", 3, [](auto& c) { BitArray b(3); return c.FacesClonedAndAppended(b); }, TRUE,
                    {R(0), R(1), R(2)}},
        ChannelCase{"DeletedRange", 4, [](auto& c) { return c.FacesDeleted(1, 2); }, TRUE, {R(0), R(3)}},
        ChannelCase{"DeletedRangePastEnd", 4, [](auto& c) { return c.FacesDeleted(2, 9); }, TRUE, {R(0), R(1)}},
        ChannelCase{"DeletedFromBeyondCount", 3, [](auto& c) { return c.FacesDeleted(3, 1); }, FALSE,
                    {R(0), R(1), R(2)}},
        ChannelCase{"DeletedZero", 3, [](auto& c) { return c.FacesDeleted(0, 0); }, FALSE, {R(0), R(1), R(2)}},
        ChannelCase{"DeletedEmptySet", 3, [](auto& c) { BitArray b(3); return c.FacesDeleted(b); }, TRUE,
                    {R(0), R(1), R(2)}},
        ChannelCase{"DeletedSetKeepsOrderAndTail", 5,
                    [](auto& c) { BitArray b = Bits(3, {0, 2}); return c.FacesDeleted(b); }, TRUE,
                    {R(1), R(3), R(4)}},
        ChannelCase{"AllDeleted", 3, [](auto& c) { c.AllFacesDeleted(); return TRUE; }, TRUE, {}},
        ChannelCase{"Copy", 3, [](auto& c) { return c.FaceCopy(2, 0); }, TRUE, {R(2), R(1), R(2)}},
        ChannelCase{"CopyOutOfRange", 3, [](auto& c) { return c.FaceCopy(0, 3); }, FALSE, {R(0), R(1), R(2)}},
        ChannelCase{"InterpolateTakesFirstSource", 12, [](auto& c) { return c.FaceInterpolate(2, kSrc47, kCoeff, 9); },
                    TRUE, Twelve(9, R(4))},
        ChannelCase{"InterpolateSourceOutOfRange", 2, [](auto& c) { return c.FaceInterpolate(2, kSrc47, kCoeff, 1); },
                    FALSE, {R(0), R(1)}},
        // As many sources as records is a legal merge of every face.
        ChannelCase{"InterpolateAllRecords", 2, [](auto& c) { return c.FaceInterpolate(2, kSrc01, kCoeff, 0); },
                    TRUE, {R(0), R(1)}},
        ChannelCase{"InterpolateTargetOutOfRange", 12,
                    [](auto& c) { return c.FaceInterpolate(2, kSrc47, kCoeff, 12); }, FALSE, Twelve(99, D)},
        ChannelCase{"InterpolateNoSources", 12, [](auto& c) { return c.FaceInterpolate(0, kSrc47, kCoeff, 1); }, FALSE,
                    Twelve(99, D)},
        ChannelCase{"InterpolateNoCoefficients", 12,
                    [](auto& c) { return c.FaceInterpolate(2, kSrc47, nullptr, 1); }, FALSE, Twelve(99, D)},
        ChannelCase{"AppendChannel", 1, [](auto& c) { FaceDataChanel o = Channel(2); return c.AppendChannel(&o); },
                    TRUE, {R(0), R(0), R(1)}},
        ChannelCase{"AppendNothing", 1, [](auto& c) { return c.AppendChannel(nullptr); }, FALSE, {R(0)}}),
    [](const auto& info) { return std::string(info.param.name); });

class OtherChannel : public FaceDataChanel {
 public:
  // Only the second half of the id differs from the base class, so the check has to compare both
  // halves. It must go by this id, since the object still is a FaceDataChanel by inheritance.
  Class_ID DataChannelID() const override { return Class_ID(0x2dc04431, 0x1); }
};

TEST(FaceDataChanel, AppendOfAnotherClassIsRefused) {
  FaceDataChanel c = Channel(2);
  OtherChannel o;
  // The other channel has records to offer, so an append that wrongly went through would raise the
  // count to 5.
  o.FacesCreated(0, 3);
  EXPECT_EQ(c.AppendChannel(&o), FALSE);
  EXPECT_EQ(c.Count(), 2u);
}

TEST(FaceDataChanel, CloneCopiesRecordsIntoANewChannel) {
  FaceDataChanel c = Channel(3);
  // The clone comes back through a more general pointer type, hence the cast. The caller owns it
  // and releases it with DeleteThis below.
  auto* k = static_cast<FaceDataChanel*>(c.CloneChannel());
  EXPECT_EQ(k->Records(), c.Records());
  EXPECT_EQ(k->DataChannelID(), Class_ID(0x2dc04431, 0x0a8f42d7));
  k->DeleteThis();
}

TEST(FaceDataChanel, RecordAccessIsIndexChecked) {
  FaceDataChanel c = Channel(2);
  FaceRecord r;
  EXPECT_TRUE(GetFaceRecord(c, 1, r));
  EXPECT_EQ(r, R(1));
  // With two records the valid indices are 0 and 1. An index equal to the count must already fail:
  // reading and writing return false, and the pointer form returns null.
  EXPECT_FALSE(GetFaceRecord(c, 2, r));
  EXPECT_FALSE(SetFaceRecord(c, 2, D));
  EXPECT_EQ(FaceRecordAt(c, 2), nullptr);
  // Pins the default values that new faces receive: 0 in the first field and -1 in all the others.
  EXPECT_EQ(FaceRecord{}, (FaceRecord{0, -1, {-1, -1, -1}, -1}));
}

}  // namespace
