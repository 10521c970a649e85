#pragma once

// Session-scope registrations of the product card editor.

namespace tovix::di {
class Container;
}

namespace tovix::app {

// The editor's repository over the products and files API clients, the database, the outbound
// intents, the settings and the connectivity service.
void registerProductEditor(di::Container& c);

}  // namespace tovix::app
