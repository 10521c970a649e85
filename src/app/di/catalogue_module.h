#pragma once

// Root-scope registrations of the product catalogue store.

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The product store's merge policy: once built (eagerly), the database's ProductDao keeps a
// product's local content while the outbound queue holds its unresolved create.
struct ProductMergePolicy {};

// The catalogue DAOs the database holds, and the eager merge policy. Needs the database.
void registerRootCatalogue(di::Container& c);

}  // namespace tovix::app
