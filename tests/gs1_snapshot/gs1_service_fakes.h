/*
 * Puts time, network and application state around the sync service into the test's hands. Timers
 * run only through fire, the descriptor and download outcomes are plain fields set beforehand, and
 * changes are announced through listener lists. Setting enabled or completed notifies nobody by
 * itself; the test has to raise the matching list as well. gs1Fixture builds file bytes with a
 * descriptor that agrees with them, to be given to the downloader and the descriptor source.
 */
#pragma once

// Fakes of the classifier sync service's collaborators: a clock whose timers the test fires,
// a descriptor source, a downloader writing fixture bytes, the availability and the first load.

#include "features/gs1_snapshot/data/gs1_snapshot_sync_service.h"
#include "core/network/http/http_types.h"

#include "gs1_test_support.h"

#include <QCryptographicHash>

namespace tovix::test {

// Time and timers are independent: changing current runs no timer, and firing one does not move
// current. Timers are picked by their exact delay.
class FakeGs1Clock : public gs1::Gs1SnapshotClock {
public:
    QDateTime current = QDateTime(QDate(2026, 1, 10), QTime(12, 0));
    QDateTime now() const override { return current; }
    Subscription after(std::chrono::milliseconds delay, std::function<void()> fn) override { return add(delay, std::move(fn), false); }
    Subscription every(std::chrono::milliseconds period, std::function<void()> fn) override { return add(period, std::move(fn), true); }
    // Runs the live timers of that delay; a one-shot one only once. Returns how many ran.
    int fire(std::chrono::milliseconds delay) {
        int n = 0;
        // Callbacks may add timers, which would invalidate iteration over the member vector.
        // Timers added during the run wait for the next fire.
        const auto snapshot = timers_;
        for (const auto& t : snapshot) {
            // Checked just before each call, so a timer cancelled by an earlier callback in the
            // same run is skipped.
            if (t->delay != delay || !*t->alive) continue;
            // Marked dead before its callback runs. If a one-shot timer re-arms itself with the
            // same delay, fire returns 1 and pending then gives 1 for the new one.
            if (!t->periodic) *t->alive = false;
            ++n;
            t->fn();
        }
        return n;
    }
    int pending(std::chrono::milliseconds delay) const {
        int n = 0;
        for (const auto& t : timers_) n += (t->delay == delay && *t->alive) ? 1 : 0;
        return n;
    }

private:
    struct Timer {
        std::chrono::milliseconds delay;
        std::function<void()> fn;
        bool periodic;
        // Shared with the Subscription, so cancelling it stops the timer without removing the
        // entry from the list.
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };
    Subscription add(std::chrono::milliseconds delay, std::function<void()> fn, bool periodic) {
        auto t = std::make_shared<Timer>(Timer{delay, std::move(fn), periodic});
        timers_.push_back(t);
        auto alive = t->alive;
        // Captures only the flag, so the subscription depends on neither the clock nor the timer
        // object.
        return Subscription([alive] { *alive = false; });
    }
    std::vector<std::shared_ptr<Timer>> timers_;
};

class FakeGs1Meta : public gs1::Gs1SnapshotMetaDataSource {
public:
    std::optional<gs1::Gs1SnapshotMetaEntity> answer;
    std::function<void()> failWith;  // throws instead of answering
    std::vector<std::optional<qint64>> asked;
    QCoro::Task<std::optional<gs1::Gs1SnapshotMetaEntity>> fetchMeta(std::optional<qint64> version) override {
        // Recorded before a possible throw, so failed requests are counted too.
        asked.push_back(version);
        if (failWith) failWith();
        co_return std::optional<gs1::Gs1SnapshotMetaEntity>(answer);
    }
};

class FakeGs1Downloader : public gs1::Gs1SnapshotFileDownloader {
public:
    QByteArray bytes;
    std::vector<gs1::Gs1SnapshotDownloadResult> results;  // taken in order; completed after them
    std::shared_ptr<async::Completer<void>> gate;         // when set, each download waits for it
    int calls = 0;
    QCoro::Task<gs1::Gs1SnapshotDownloadResult> download(async::CancelToken token, std::function<void(qint64)> progress, QString partFile,
                                                         qint64, QString url) override {
        // Counted before the gate, so a test can see that a download has begun while it is still
        // held.
        ++calls;
        if (auto waiting = gate) {
            // Completed by whichever comes first, the opened gate or a cancellation, so a held
            // download can still be cancelled.
            auto woken = std::make_shared<async::Completer<void>>();
            const int id = token.onCancel([woken] { woken->complete(); });
            // The pointers are parameters, not captures: parameters are copied into the
            // coroutine's frame, while captures would vanish with the lambda at the end of this
            // block.
            auto relay = [](std::shared_ptr<async::Completer<void>> from, std::shared_ptr<async::Completer<void>> to) -> QCoro::Task<void> {
                co_await from->wait();
                to->complete();
            };
            // Not awaited, because waiting for the gate here would leave a cancellation unnoticed.
            relay(waiting, woken);
            co_await woken->wait();
            token.removeCallback(id);
            // Either event may have woken the download, so the token decides; a cancellation
            // surfaces as an HTTP error of type Cancel.
            if (token.isCancelled()) throw net::HttpError(net::HttpErrorType::Cancel, net::RequestOptions{}, std::nullopt, QStringLiteral("cancelled"));
        }
        // A scripted result returns without writing the file, reporting progress or setting
        // lastUrl.
        if (!results.empty()) {
            const auto r = results.front();
            results.erase(results.begin());
            co_return r;
        }
        // Written before progress is reported, so the reported size is already in the part file.
        writeFile(partFile, bytes);
        if (progress) progress(bytes.size());
        lastUrl = url;
        co_return gs1::Gs1SnapshotDownloadResult::completed;
    }
    QString lastUrl;
};

class FakeGs1Availability : public gs1::Gs1SnapshotAvailability {
public:
    bool enabled = true;
    Listeners<> changes;
    bool isEnabled() const override { return enabled; }
    Subscription onChange(std::function<void()> fn) override {
        return changes.subscribe([fn] { fn(); });
    }
};

class FakeInitialSync : public gs1::InitialSyncStatus {
public:
    bool completed = true;
    Listeners<> passes;
    QCoro::Task<bool> read() override { co_return bool(completed); }
    Subscription onCompleted(std::function<void()> fn) override {
        return passes.subscribe([fn] { fn(); });
    }
};

// A snapshot file of `records` records and its descriptor.
struct Gs1Fixture {
    QByteArray bytes;
    gs1::Gs1SnapshotMetaEntity meta;
};

inline Gs1Fixture gs1Fixture(qint64 version, int records) {
    QByteArray text;
    // Codes are 478 followed by the index: 3 records give 4780, 4781 and 4782, one per line.
    for (int i = 0; i < records; ++i) text += gs1Record(QStringLiteral("478%1").arg(i)) + "\n";
    Gs1Fixture f;
    f.bytes = zstdOf(text);
    f.meta.version = version;
    f.meta.url = QStringLiteral("https://storage.test/snapshot?sig=secret");
    f.meta.compression = QStringLiteral("zstd");
    // Size and hash describe the compressed bytes, as downloaded, not the text inside.
    f.meta.size = f.bytes.size();
    f.meta.records = records;
    // Upper-case hex, so a check against a lower-case digest has to ignore case.
    f.meta.sha256 = QString::fromLatin1(QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha256).toHex()).toUpper();
    f.meta.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return f;
}

}  // namespace tovix::test
