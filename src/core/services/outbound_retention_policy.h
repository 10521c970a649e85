#pragma once

namespace tovix {

// What the logout wipe keeps of the outbound work: unfinished operations with the local products,
// orders, customers and goods-receipt documents they concern (a session that expired), or nothing
// (a sign-out).
enum class OutboundRetentionPolicy { keepUnresolved,
                                     discardEverything };

}  // namespace tovix
