#pragma once

namespace tovix {

// What the logout wipe keeps of the outbound work: unfinished operations with the local products,
// orders, customers and goods-receipt documents they concern (a sign-out, which names the drafts
// it deletes first), the same and the unpaid drafts and goods-receipt drafts with lines besides
// (a session that expired, or another user signing in on a till that lost power: no one was asked
// whether they may go), or nothing (the dashboard's reset).
enum class OutboundRetentionPolicy { keepUnresolved,
                                     keepUnresolvedAndDrafts,
                                     discardEverything };

}  // namespace tovix
