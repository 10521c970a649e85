#pragma once

// Root-scope registrations of the company, shop and staff store.

namespace tovix::di {
class Container;
}

namespace tovix::app {

// Each DAO registration returns the DAO the database holds. The permission store reads the
// tree of the user the settings store names as signed in. Needs the database and the settings
// store registered before.
void registerCompanyStores(di::Container& c);

}  // namespace tovix::app
