/*
 * Turns a zstd-compressed file with one JSON record per line into database rows as a stream, so
 * the whole file is never in memory at once. Decoded bytes go through a line splitter, then the
 * UTF-8, blank-line and JSON checks, into a batch for the staging table. That table is cleared
 * first and promoted with the new install state once the stream has ended whole and the counts
 * agree. Started imports wait in one shared chain for a single worker thread, and the outcome
 * comes back through the handle that start returns.
 */
#include "features/gs1_snapshot/data/gs1_snapshot_importer.h"

#include "core/database_veviza/daos/veviza_product_dao.h"
#include "core/database_veviza/veviza_database.h"
#include "core/debugging/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QThreadPool>

#include <nlohmann/json.hpp>
#include <zstd.h>

#include <array>
#include <vector>

namespace tovix::gs1 {

namespace {

// A decoder error, turned into a format error with the "zstd: " prefix.
struct ZstdFailure {
    QString message;
};
// Malformed text, turned into a format error with the "utf-8: " prefix.
struct Utf8Failure {
    QString message;
};

// Used for faults in the file's content, so that the caller can tell a bad snapshot from an I/O or
// database error.
Gs1SnapshotFormatException formatError(const QString& message) { return Gs1SnapshotFormatException(message); }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence.
void checkUtf8Line(std::string_view bytes, qint64 lineNumber) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int cp = 0;
        // C0 and C1 could only begin overlong two-byte forms, so the range starts at C2. Above F4
        // each lead byte would encode more than U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            throw Utf8Failure{QStringLiteral("invalid byte 0x%1 in line %2").arg(uint(c), 2, 16, QLatin1Char('0')).arg(lineNumber)};
        }
        // The last continuation byte sits at i + extra and must be below n. For C3 A9 with n = 2
        // the test is 0 + 1 >= 2 and passes on; for a lone C3 with n = 1 it is 1 >= 1 and throws,
        // before p is read past its end.
        if (i + std::size_t(extra) >= n) {
            throw Utf8Failure{QStringLiteral("unfinished sequence at the end of line %1").arg(lineNumber)};
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + std::size_t(k)];
            if ((cc & 0xC0) != 0x80) throw Utf8Failure{QStringLiteral("unfinished sequence in line %1").arg(lineNumber)};
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The lead byte alone does not rule out bad values in the longer forms. E0 80 80 gives 0,
        // which is below 0x800 and so overlong; ED A0 80 gives the surrogate D800; F4 90 80 80
        // gives 110000, past the last code point.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))) {
            throw Utf8Failure{QStringLiteral("invalid code point in line %1").arg(lineNumber)};
        }
        i += std::size_t(extra) + 1;
    }
}

// CR and LF need no test, since the splitter has already taken them out. An empty line counts as
// blank.
bool isBlankLine(std::string_view line) {
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f') return false;
    }
    return true;
}

// The order is part of the contract with parseRecord: index 0 is tested as the barcode, and all
// six positions are passed in this order to stagingInsert.
constexpr std::array<const char*, 6> kRecordKeys{"barcode", "name", "ikpu", "package_code", "brand_name", "category_name"};

// One record: a JSON object of text members with the six keys. Empty barcode: no row.
std::optional<VevizaProductStagingTableCompanion> parseRecord(std::string_view line, qint64 n) {
    nlohmann::ordered_json value;
    try {
        value = nlohmann::ordered_json::parse(line.begin(), line.end());
    } catch (const nlohmann::json::exception& e) {
        throw formatError(QStringLiteral("line %1 is not JSON: %2").arg(n).arg(QString::fromUtf8(e.what())));
    }
    if (!value.is_object()) throw formatError(QStringLiteral("line %1 is not an object").arg(n));
    // These pointers lead into value, so they hold only while value lives; the texts are converted
    // to QString before the return.
    std::array<const std::string*, 6> found{};
    for (const auto& [key, member] : value.items()) {
        // This applies to unknown members too: an extra key with a text value is ignored, but an
        // extra key with a number or null fails the whole import.
        if (!member.is_string()) throw formatError(QStringLiteral("line %1: %2 is not a string").arg(n).arg(QString::fromStdString(key)));
        for (std::size_t k = 0; k < kRecordKeys.size(); ++k) {
            if (key == kRecordKeys[k]) found[k] = member.get_ptr<const std::string*>();
        }
    }
    for (std::size_t k = 0; k < kRecordKeys.size(); ++k) {
        if (!found[k]) throw formatError(QStringLiteral("line %1 has no %2").arg(n).arg(QLatin1String(kRecordKeys[k])));
    }
    // Such a record has passed all the checks and has been counted by the caller; it just adds
    // nothing to the batch.
    if (found[0]->empty()) return std::nullopt;
    auto text = [](const std::string* s) { return QString::fromUtf8(s->data(), qsizetype(s->size())); };
    return stagingInsert(text(found[0]), text(found[1]), text(found[2]), text(found[3]), text(found[4]), text(found[5]));
}

// Splits decoded bytes into lines on LF, CRLF and a lone CR; a CR at the end of one chunk and an
// LF at the start of the next are one line end.
class LineSplitter {
public:
    template <class OnLine>
    void feed(const char* data, std::size_t size, OnLine&& onLine) {
        // For the chunks "ab\r" and "\ncd", the first call emits "ab" and sets skipLf_. The second
        // call starts at index 1 and keeps "cd" in open_ until a line end or finish.
        std::size_t start = 0;
        std::size_t i = 0;
        // An empty chunk leaves the flag set, so the LF is still recognised when the next bytes
        // arrive.
        if (skipLf_ && size > 0) {
            skipLf_ = false;
            if (data[0] == '\n') start = i = 1;
        }
        for (; i < size; ++i) {
            const char c = data[i];
            if (c != '\n' && c != '\r') continue;
            emitLine(data + start, i - start, onLine);
            if (c == '\r') {
                if (i + 1 < size) {
                    if (data[i + 1] == '\n') ++i;
                } else {
                    skipLf_ = true;
                }
            }
            start = i + 1;
        }
        // The unfinished tail is copied because the caller reuses its buffer. The limit is tested
        // here as well as in emitLine, so input without any line end cannot make open_ grow
        // without bound.
        if (start < size) {
            if (open_.size() + (size - start) > std::size_t(kGs1LineLimit)) throw formatError(QStringLiteral("a line runs past 1048576 bytes"));
            open_.append(data + start, size - start);
        }
    }
    // Hands over a last line that has no line end. It must be called once the input is complete,
    // or that record is lost.
    template <class OnLine>
    void finish(OnLine&& onLine) {
        if (!open_.empty()) {
            std::string last;
            last.swap(open_);
            onLine(std::string_view(last));
        }
    }

private:
    template <class OnLine>
    void emitLine(const char* data, std::size_t size, OnLine& onLine) {
        // A line that lies whole inside one chunk is passed on without a copy. The view points
        // into the caller's buffer and is valid only during the onLine call.
        if (open_.empty()) {
            if (size > std::size_t(kGs1LineLimit)) throw formatError(QStringLiteral("a line runs past 1048576 bytes"));
            onLine(std::string_view(data, size));
            return;
        }
        if (open_.size() + size > std::size_t(kGs1LineLimit)) throw formatError(QStringLiteral("a line runs past 1048576 bytes"));
        open_.append(data, size);
        // The swap empties open_ before onLine runs, so the next line starts fresh even if onLine
        // throws.
        std::string line;
        line.swap(open_);
        onLine(std::string_view(line));
    }

    std::string open_;
    bool skipLf_ = false;
};

// Frees the decoder on every way out of the import, exceptions included. The pointer is null when
// creation failed, so the user tests it before decoding.
struct ZstdContext {
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    ~ZstdContext() { ZSTD_freeDCtx(ctx); }
};

}  // namespace

Gs1SnapshotImportReport runGs1SnapshotImport(const Gs1SnapshotImportJob& job, const std::atomic<bool>& cancelled,
                                             const std::function<void(qint64)>& progress) {
    VevizaConnection connection(job.databasePath);
    sql::Session& s = connection.session();
    // Tells the handler below whether the staging rows are still to be thrown away.
    bool promoted = false;
    try {
        ZstdContext zstd;
        if (!zstd.ctx) throw ZstdFailure{QStringLiteral("cannot create the decoder")};
        VevizaProductSql::clearStaging(s);
        // lines counts the non-blank lines, with or without a barcode; staged counts the rows
        // given to the insert. With 10 rows staged and 8 found in the table at the end, the report
        // says 2 duplicates.
        qint64 lines = 0;
        qint64 staged = 0;
        QList<VevizaProductStagingTableCompanion> batch;
        batch.reserve(kGs1BatchSize);
        auto throwIfCancelled = [&cancelled] {
            if (cancelled.load()) throw Gs1SnapshotImportCancelledException();
        };
        // Called for each full batch and once more at the end for the rest, so the last progress
        // count covers the whole file even when the batch is empty.
        auto flush = [&] {
            throwIfCancelled();
            VevizaProductSql::insertStagingBatch(s, batch);
            staged += batch.size();
            batch.clear();
            if (progress) progress(lines);
        };
        auto onLine = [&](std::string_view line) {
            throwIfCancelled();
            checkUtf8Line(line, lines + 1);
            if (isBlankLine(line)) return;
            ++lines;
            // Stops at the first surplus record instead of decoding the rest. Too few records can
            // only be seen after the end of the stream.
            if (lines > job.records) {
                throw formatError(QStringLiteral("the file has more records than the %1 the server announced").arg(job.records));
            }
            if (auto row = parseRecord(line, lines)) batch.push_back(std::move(*row));
            if (batch.size() >= kGs1BatchSize) flush();
        };

        QFile file(job.partPath);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + job.partPath.toStdString());
        LineSplitter splitter;
        std::vector<char> in(job.chunkBytes ? job.chunkBytes : ZSTD_DStreamInSize());
        std::vector<char> out(job.chunkBytes ? job.chunkBytes : ZSTD_DStreamOutSize());
        // The decoder's last meaningful answer: 0 when a frame is fully decoded and written out,
        // above 0 when more input or output is expected.
        std::size_t frameLeft = 0;
        bool sawInput = false;
        for (;;) {
            const qint64 got = file.read(in.data(), qint64(in.size()));
            if (got < 0) throw std::runtime_error("reading " + job.partPath.toStdString() + " failed");
            if (got == 0) break;
            sawInput = true;
            ZSTD_inBuffer input{in.data(), std::size_t(got), 0};
            // Counted afresh for each chunk read and shared by both loops below, so it bounds how
            // far one read of compressed data may expand, not the size of the whole file.
            qint64 produced = 0;
            // One call may stop with input left because the output buffer is full, so the call is
            // repeated until the chunk is used up.
            while (input.pos < input.size) {
                ZSTD_outBuffer output{out.data(), out.size(), 0};
                frameLeft = ZSTD_decompressStream(zstd.ctx, &output, &input);
                if (ZSTD_isError(frameLeft)) throw ZstdFailure{QString::fromUtf8(ZSTD_getErrorName(frameLeft))};
                produced += qint64(output.pos);
                if (produced > kGs1ChunkOutputLimit) {
                    throw ZstdFailure{QStringLiteral("Decompressed message exceeds the %1 byte limit").arg(kGs1ChunkOutputLimit)};
                }
                if (output.pos > 0) splitter.feed(out.data(), output.pos, onLine);
            }
            // The decoder may still hold output for the input it took.
            for (;;) {
                ZSTD_inBuffer none{nullptr, 0, 0};
                ZSTD_outBuffer output{out.data(), out.size(), 0};
                const std::size_t rc = ZSTD_decompressStream(zstd.ctx, &output, &none);
                if (ZSTD_isError(rc)) throw ZstdFailure{QString::fromUtf8(ZSTD_getErrorName(rc))};
                // Nothing more: a finished frame answers with the next frame's header size then.
                if (output.pos == 0) break;
                // Taken over only when bytes came out. Otherwise the header size hint that follows
                // a finished frame would make a complete file look cut off at the check after the
                // loop.
                frameLeft = rc;
                produced += qint64(output.pos);
                if (produced > kGs1ChunkOutputLimit) {
                    throw ZstdFailure{QStringLiteral("Decompressed message exceeds the %1 byte limit").arg(kGs1ChunkOutputLimit)};
                }
                splitter.feed(out.data(), output.pos, onLine);
            }
        }
        // An empty file never sets sawInput and fails here as well. The test comes before finish,
        // so a half line from a cut file is not parsed as a record.
        if (!sawInput || frameLeft != 0) throw ZstdFailure{QStringLiteral("Truncated zstd stream")};
        // The last line can still add a row to the batch, so finish has to come before the final
        // flush.
        splitter.finish(onLine);
        flush();
        if (lines != job.records) {
            throw formatError(QStringLiteral("the file has %1 records, the server announced %2").arg(lines).arg(job.records));
        }
        const qint64 rows = VevizaProductSql::countStaging(s);
        // A file whose records all lack a barcode is refused before the promote.
        if (rows == 0) throw formatError(QStringLiteral("no record of %1 has a barcode").arg(lines));
        throwIfCancelled();
        // The caller prepared the state before the import; the two counts are known only now. Rows
        // and state go into the same promote call.
        VevizaSnapshotState state = job.installState;
        state.installedRecords = lines;
        state.installedRows = rows;
        VevizaProductSql::promoteStaging(s, state);
        promoted = true;
        return Gs1SnapshotImportReport{lines, rows, staged - rows};
    } catch (...) {
        // The error is held first, so that a second failure while clearing the table cannot
        // replace it.
        std::exception_ptr error = std::current_exception();
        if (!promoted) {
            try {
                VevizaProductSql::clearStaging(s);
            } catch (...) {
            }
        }
        // The two local failure types are translated here because they do not derive from
        // std::exception and no caller knows them. Other exceptions match no handler and leave
        // unchanged.
        try {
            std::rethrow_exception(error);
        } catch (const ZstdFailure& f) {
            throw formatError(QStringLiteral("zstd: ") + f.message);
        } catch (const Utf8Failure& f) {
            throw formatError(QStringLiteral("utf-8: ") + f.message);
        }
    }
}

QCoro::Task<QString> gs1Sha256OfFile(QString path) {
    // The path is captured by value because the work runs on another thread. addData reads the
    // device piece by piece, so the file size does not matter for memory.
    auto hashing = async::runInPool([path]() -> QString {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file)) throw std::runtime_error("reading " + path.toStdString() + " failed");
        return QString::fromLatin1(hash.result().toHex());
    });
    co_return co_await std::move(hashing);
}

QCoro::Task<Gs1SnapshotImportReport> Gs1SnapshotImport::report() const {
    co_return co_await done_.wait();
}

// Each queued import holds a reference, so the chain and the pool outlive the importer as long as
// work remains.
struct Gs1SnapshotImporter::Shared {
    async::SequentialChain tail;
    QThreadPool pool;
};

Gs1SnapshotImporter::Gs1SnapshotImporter() : shared_(std::make_shared<Shared>()) {
    shared_->pool.setMaxThreadCount(1);
}

namespace {

// The weak handle lets a caller end its progress reports by dropping the handle; the import itself
// goes on.
struct ImportProgressRelay {
    std::weak_ptr<Gs1SnapshotImport> handle;
    std::function<void(qint64)> progress;
};

QCoro::Task<Gs1SnapshotImportReport> runQueuedImport(QThreadPool* pool, std::shared_ptr<std::atomic<bool>> cancelled,
                                                     Gs1SnapshotImportJob job, std::shared_ptr<ImportProgressRelay> relay) {
    // An import cancelled while it waited in the queue ends here, before it opens a database
    // connection.
    if (cancelled->load()) throw Gs1SnapshotImportCancelledException();
    // Counts cross to the main loop; a count that arrives after the handle is gone is dropped.
    std::function<void(qint64)> post = [relay](qint64 lines) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [relay, lines] {
                if (relay->handle.lock() && relay->progress) relay->progress(lines);
            },
            Qt::QueuedConnection);
    };
    // The job and the shared flag are captured by value, so the worker does not depend on the
    // lifetime of the handle.
    auto working = async::runInPool([job, cancelled, post]() { return runGs1SnapshotImport(job, *cancelled, post); }, pool);
    co_return co_await std::move(working);
}

QCoro::Task<void> settleImport(std::shared_ptr<Gs1SnapshotImporter::Shared> shared, std::shared_ptr<Gs1SnapshotImport> handle,
                               std::shared_ptr<std::atomic<bool>> cancelled, Gs1SnapshotImportJob job,
                               std::shared_ptr<ImportProgressRelay> relay, async::Completer<Gs1SnapshotImportReport> done);

}  // namespace

// The task returned by settleImport is not kept: it runs on by itself and delivers its result
// through done_, which report waits for.
std::shared_ptr<Gs1SnapshotImport> Gs1SnapshotImporter::start(QString databaseFile, qint64 records, VevizaSnapshotState installState,
                                                              std::function<void(qint64)> progress, QString partFile) {
    auto handle = std::make_shared<Gs1SnapshotImport>();
    auto relay = std::make_shared<ImportProgressRelay>(ImportProgressRelay{handle, std::move(progress)});
    Gs1SnapshotImportJob job{std::move(partFile), std::move(databaseFile), records, std::move(installState)};
    settleImport(shared_, handle, handle->cancelled_, std::move(job), std::move(relay), handle->done_);
    return handle;
}

namespace {

QCoro::Task<void> settleImport(std::shared_ptr<Gs1SnapshotImporter::Shared> shared, std::shared_ptr<Gs1SnapshotImport> handle,
                               std::shared_ptr<std::atomic<bool>> cancelled, Gs1SnapshotImportJob job,
                               std::shared_ptr<ImportProgressRelay> relay, async::Completer<Gs1SnapshotImportReport> done) {
    // A plain pointer is enough, since the shared parameter lives in this coroutine until the
    // import has ended.
    QThreadPool* pool = &shared->pool;
    handle.reset();  // the queue does not keep a handle alive
    std::function<QCoro::Task<Gs1SnapshotImportReport>()> link = [pool, cancelled, job, relay] {
        return runQueuedImport(pool, cancelled, job, relay);
    };
    // Both outcomes settle the completer; an exception that escaped here would leave a caller of
    // report waiting for good.
    try {
        auto queued = shared->tail.enqueue<Gs1SnapshotImportReport>(std::move(link));
        Gs1SnapshotImportReport report = co_await std::move(queued);
        done.complete(report);
    } catch (...) {
        done.completeError(std::current_exception());
    }
}

}  // namespace

}  // namespace tovix::gs1
