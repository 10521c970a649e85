// Damaged product and permission records fail cleanly: the widest record and the one type that
// holds itself, also in the sanitiser build of the codec tests.

#include "database/product/isar_product.h"
#include "database/user_permissions/isar_user_permissions.h"
#include "legacy_codec_fixture.h"

namespace tovix::legacy {
namespace {

class LegacyRecordDamage : public test::LegacyCodecFixture<IsarProduct, IsarUserPermissions> {};

TEST_F(LegacyRecordDamage, DamagedProductsAndPermissionTreesFailCleanly) {
    decodeDamaged<IsarProduct>(encode(test::filledLegacy<IsarProduct>(5)), 55);
    decodeDamaged<IsarUserPermissions>(encode(test::filledLegacy<IsarUserPermissions>(6)), 56);

    // A child list whose count claims more entries than the record holds.
    const IsarUserPermissions tree = test::filledLegacy<IsarUserPermissions>(2);
    QByteArray bytes = encode(tree);
    test::put24(bytes, test::u24(bytes, slotOf<IsarUserPermissions>("sections")), 0xFFFFFF);
    EXPECT_THROW(decode<IsarUserPermissions>(bytes), LegacyFormatError);
}

}  // namespace
}  // namespace tovix::legacy
