#pragma once

// Session-scope registrations of the printable documents: the receipt data source over the
// main database and the settings, AppFiles, the PDF printer service and its resolver.

namespace tovix::di {
class Container;
}

namespace tovix::app {

void registerReceipts(di::Container& c);

}  // namespace tovix::app
