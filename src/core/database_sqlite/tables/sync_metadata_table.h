/*
 * Maps the sync state of a resource to one row, with the resource name as the whole key.
 * Watermarks, run times and the notes on failures and skips sit in separate columns, so one can be
 * updated without rewriting the others. The two counters are the only fields besides the key that
 * must hold a value.
 */
#pragma once

// One inbound sync cursor per resource key. The watermarks are ISO texts the cursor repository
// writes itself; the three run times are date-time columns.

#include "core/database_sqlite/table.h"

namespace tovix {

struct SyncMetadataTableData {
    QString resource;
    std::optional<QString> lastSuccessfulWatermarkUtc;
    std::optional<QString> inProgressWatermarkUtc;
    std::optional<QString> lastError;
    // QDateTime compares by instant, so 12:00 at UTC+5 equals 07:00 UTC in the row comparison; the
    // watermark texts above compare character by character.
    std::optional<QDateTime> lastStartedAt;
    std::optional<QDateTime> lastFinishedAt;
    std::optional<QDateTime> lastAttemptAt;
    // Without an initialiser, unlike lastSkippedRecords: code that builds a row has to set it. The
    // column default of 0 serves only inserts that omit the column.
    qint64 consecutiveFailures;
    std::optional<QString> lastSkipReason;
    std::optional<QString> lastPassId;
    std::optional<qint64> lastDurationMs;
    std::optional<QString> lastSuccessfulRowId;
    // The initialiser lets a braced list that ends before this field still give 0.
    qint64 lastSkippedRecords = 0;
    bool operator==(const SyncMetadataTableData&) const = default;
};
TOVIX_VALUE(SyncMetadataTableData, resource, lastSuccessfulWatermarkUtc, inProgressWatermarkUtc, lastError, lastStartedAt, lastFinishedAt, lastAttemptAt, consecutiveFailures, lastSkipReason, lastPassId, lastDurationMs, lastSuccessfulRowId, lastSkippedRecords)

struct SyncMetadataTable : sql::Table<SyncMetadataTable, SyncMetadataTableData> {
    static constexpr const char* kName = "sync_metadata";
    static constexpr auto kColumns = std::make_tuple(
        sql::col<&Row::resource>("resource").primaryKey(),
        sql::col<&Row::lastSuccessfulWatermarkUtc>("last_successful_watermark_utc"),
        sql::col<&Row::inProgressWatermarkUtc>("in_progress_watermark_utc"),
        sql::col<&Row::lastError>("last_error"),
        sql::col<&Row::lastStartedAt>("last_started_at"),
        sql::col<&Row::lastFinishedAt>("last_finished_at"),
        sql::col<&Row::lastAttemptAt>("last_attempt_at"),
        sql::col<&Row::consecutiveFailures>("consecutive_failures").withDefault("0"),
        sql::col<&Row::lastSkipReason>("last_skip_reason"),
        sql::col<&Row::lastPassId>("last_pass_id"),
        sql::col<&Row::lastDurationMs>("last_duration_ms"),
        sql::col<&Row::lastSuccessfulRowId>("last_successful_row_id"),
        sql::col<&Row::lastSkippedRecords>("last_skipped_records").withDefault("0"));
};
TOVIX_TABLE_EXTERN(SyncMetadataTable);
using SyncMetadataTableCompanion = sql::Companion<SyncMetadataTable>;

}  // namespace tovix
