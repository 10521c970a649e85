#pragma once

// Records of a page that could not be read. A page answer from the server is read element by
// element where a reader opens a SkippedRecordsScope: an element that breaks a type rule is left
// out and noted here, so that one bad record does not cost the page's other records. Without an
// open scope the same readers fail the whole answer, as every other answer does.

#include <QList>
#include <QString>

#include <string>

namespace tovix::api {

struct SkippedRecord {
    QString id;     // the element's "id" when it has a text or number one, else ""
    QString error;  // the reader's error: the field path and what was wrong
    bool operator==(const SkippedRecord&) const = default;
};

// "id: error; id: error" for logs, at most `limit` entries and then the count of the rest.
QString describeSkipped(const QList<SkippedRecord>& skipped, int limit = 5);

// Collects the records skipped on this thread while it lives; scopes nest, the inner one
// collecting what is read inside it.
class SkippedRecordsScope {
public:
    SkippedRecordsScope();
    ~SkippedRecordsScope();
    SkippedRecordsScope(const SkippedRecordsScope&) = delete;
    SkippedRecordsScope& operator=(const SkippedRecordsScope&) = delete;

    QList<SkippedRecord> take();

    // Whether a scope is open on this thread; an element reader skips only then.
    static bool isOpen();
    static void note(SkippedRecord record);

private:
    SkippedRecordsScope* outer_;
    QList<SkippedRecord> records_;
};

}  // namespace tovix::api
