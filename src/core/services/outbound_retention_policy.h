#pragma once

namespace tovix {

// What the logout wipe keeps of the outbound work: unfinished operations with the local products,
// orders, customers and goods-receipt documents they concern (a session that expired), the same
// and the unpaid drafts with lines besides (another user signs in on a till that lost power: no
// one was asked whether they may go), or nothing (a sign-out).
enum class OutboundRetentionPolicy { keepUnresolved,
                                     keepUnresolvedAndDrafts,
                                     discardEverything };

}  // namespace tovix
