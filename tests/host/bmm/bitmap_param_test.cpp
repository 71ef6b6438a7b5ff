// Bitmap parameters: the block keeps its own copy of the value, saves the
// file's name, and undo brings the earlier value back.
#include <gtest/gtest.h>

#include "host/bmm/pbbitmap.h"
#include "host/core/hold.h"
#include "host/paramblk2/paramblock2.h"
#include "host/util/storage.h"

namespace {

// Differs from the parameter's position, 0, so mixing up ID and index would show.
constexpr ParamID kImage = 3;

struct BitmapParam : ::testing::Test {
  BitmapParam() : desc(0, L"images", nullptr, 0) {
    ParamDef d;
    d.ID = kImage;
    d.int_name = L"image";
    d.type = TYPE_BITMAP;
    desc.AddParam(d);
    pb = CreateParameterBlock2(&desc, nullptr);
    pb->Pin();
  }
  ~BitmapParam() override {
    // Undo records may still refer to the block, so they go before it is released.
    theHold.Reset();
    pb->Unpin();
  }
  ParamBlockDesc2 desc;
  IParamBlock2* pb = nullptr;
};

TEST_F(BitmapParam, HoldsItsOwnCopySavesTheNameAndUndoes) {
  EXPECT_EQ(pb->GetBitmap(kImage), nullptr);
  PBBitmap given(BitmapInfo(L"first.png"));
  ASSERT_TRUE(pb->SetValue(kImage, 0, &given));
  PBBitmap* held = pb->GetBitmap(kImage);
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, &given);
  EXPECT_STREQ(held->bi.Name(), L"first.png");

  // Only the second value is set inside the hold, so Undo goes back to first.png and not to an
  // empty parameter.
  theHold.Begin();
  PBBitmap second(BitmapInfo(L"second.png"));
  pb->SetValue(kImage, 0, &second);
  theHold.Accept(L"change");
  EXPECT_STREQ(pb->GetBitmap(kImage)->bi.Name(), L"second.png");

  ISave s;
  ASSERT_EQ(pb->Save(&s), IO_OK);
  // A second block of the same description, so what it holds can only come from the saved bytes.
  IParamBlock2* loaded = CreateParameterBlock2(&desc, nullptr);
  loaded->Pin();
  ILoad l(s.Bytes());
  ASSERT_EQ(loaded->Load(&l), IO_OK);
  ASSERT_NE(loaded->GetBitmap(kImage), nullptr);
  EXPECT_STREQ(loaded->GetBitmap(kImage)->bi.Name(), L"second.png");
  EXPECT_EQ(loaded->GetBitmap(kImage)->bm, nullptr);  // loaded when its user asks
  EXPECT_NE(loaded->GetBitmap(kImage), pb->GetBitmap(kImage));

  theHold.Undo();
  EXPECT_STREQ(pb->GetBitmap(kImage)->bi.Name(), L"first.png");
  // The cast gives the null a type, which picks the overload of SetValue.
  pb->SetValue(kImage, 0, static_cast<PBBitmap*>(nullptr));
  EXPECT_EQ(pb->GetBitmap(kImage), nullptr);

  // No value saves as no value.
  ISave empty;
  ASSERT_EQ(pb->Save(&empty), IO_OK);
  ILoad le(empty.Bytes());
  // loaded still holds second.png, as the undo touched only pb. The null below therefore shows
  // that loading clears an earlier value.
  ASSERT_EQ(loaded->Load(&le), IO_OK);
  EXPECT_EQ(loaded->GetBitmap(kImage), nullptr);
  loaded->Unpin();
}

}  // namespace
