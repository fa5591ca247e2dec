// What an object that belongs to no construction takes for the options a construction
// otherwise decides: the process defaults a new construction would start from. An
// object of a construction takes that construction's options, whatever the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "objects/Angle.h"
#include "objects/RezCircle.h"
#include "objects/RezSegments.h"
#include "support/KindFixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

class ProcessDefaultsTest : public KindTest {};

TEST_F(ProcessDefaultsTest, ObjectsOfNoConstructionTakeTheDefaultsAndOthersTheirConstructions) {
  // The construction's own options stay the opposite of the defaults of each case.
  const struct {
    bool signedAngles, signedAreas;
    double viewScale;
    double looseAngle;     // the angle from (1, 0) about the origin to (0, -1), in degrees
    double looseAreaSign;  // the sign of a reversed circle's area
    bool looseFixValid;    // a fixed length 0.001 off: valid below 50 pixels per unit
  } cases[] = {
      {true, false, 40, 270, 1, true},
      {false, true, 100, 90, -1, false},
  };
  TGPoint* v = Free(0, 0);
  TGPoint* a = Free(1, 0);
  TGPoint* b = Free(0, -1);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.signedAngles);
    DefaultSignedAngles = k.signedAngles;
    DefaultSignedAreas = k.signedAreas;
    DefaultViewScaleX = DefaultViewScaleY = k.viewScale;
    list.SignedAngles = !k.signedAngles;
    list.SignedAreas = !k.signedAreas;
    list.View().ViewScaleX = list.View().ViewScaleY = k.viewScale == 40 ? 100 : 40;

    TOwned<TGAngle> loose = TGAngle::Create(nullptr, false, a, v, b);
    TOwned<TGAngle> owned = TGAngle::Create(&list, false, a, v, b);
    ASSERT_TRUE(loose->IsValid());
    ASSERT_TRUE(owned->IsValid());
    EXPECT_NEAR(loose->GetValue(0), k.looseAngle * kPi / 180, 1e-12);
    EXPECT_NEAR(owned->GetValue(0), (360 - k.looseAngle) * kPi / 180, 1e-12);

    TOwned<TGCircle> looseCircle = TGCircle::Create(nullptr, false, v, a);
    TOwned<TGCircle> ownedCircle = TGCircle::Create(&list, false, v, a);
    looseCircle->Flags |= gfReversed;
    ownedCircle->Flags |= gfReversed;
    EXPECT_DOUBLE_EQ(looseCircle->GetValue(5), k.looseAreaSign * kPi);
    EXPECT_DOUBLE_EQ(ownedCircle->GetValue(5), -k.looseAreaSign * kPi);

    TOwned<TGFixLine> looseFix = TGFixLine::Create(nullptr, v, a, 1.001, false);
    TOwned<TGFixLine> ownedFix = TGFixLine::Create(&list, v, a, 1.001, false);
    EXPECT_EQ(looseFix->IsValid(), k.looseFixValid);
    EXPECT_EQ(ownedFix->IsValid(), !k.looseFixValid);
  }
}

}  // namespace
