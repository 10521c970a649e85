/*
 * Ties IsarCheque to the legacy store as a collection, with its three nested types as embedded
 * objects.
 */
#include "database/cheque/isar_cheque.h"

namespace tovix::legacy {

TOVIX_LEGACY_EMBEDDED(ChequeOption, 3314650342711714130)
TOVIX_LEGACY_EMBEDDED(ChequeItem, 2853829193138818216)
TOVIX_LEGACY_EMBEDDED(ChequeLogoImage, 684433632583797147)
TOVIX_LEGACY_COLLECTION(IsarCheque, -7414757254415111210)

}  // namespace tovix::legacy
