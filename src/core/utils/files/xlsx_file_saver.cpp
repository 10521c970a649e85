/*
 * Asks the user for a place, then encodes a workbook and writes it there. Both save overloads wrap
 * their input in a function that returns bytes, and saveEncoded runs the steps in order: dialog,
 * encoding, writing, the last two on pool threads. Encoding starts after the dialog, so a cancel
 * skips it.
 */
#include "core/utils/files/xlsx_file_saver.h"

#include "core/async/async.h"
#include "core/debugging/log.h"
#include "core/localization/translator.h"
#include "core/utils/extensions/date_format.h"

#include <QSaveFile>

namespace tovix {

FileSystemException::FileSystemException(const QString& message, const QString& path)
    : std::runtime_error(message.toStdString()), path_(path) {}

XlsxFileSaver::XlsxFileSaver(std::shared_ptr<SaveFileDialog> dialog, Clock clock)
    : dialog_(std::move(dialog)), clock_(std::move(clock)) {}

QString XlsxFileSaver::suggestedFileName(const QString& baseName, const QDateTime& now) {
    // A base name "sales" at 14:07:09 on 5 March 2024 gives "sales_20240305_140709.xlsx".
    return baseName + QLatin1Char('_') + DateFormat(QStringLiteral("yyyyMMdd_HHmmss")).format(now) +
           QStringLiteral(".xlsx");
}

namespace {

void writeWhole(const QString& path, const QByteArray& bytes) {
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw FileSystemException(QStringLiteral("Cannot open file, path = '%1' (%2)").arg(path, file.errorString()), path);
    }
    // After a short write commit() is not reached, and an uncommitted QSaveFile drops its
    // temporary file, leaving an existing target as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileSystemException(QStringLiteral("Cannot write file, path = '%1' (%2)").arg(path, file.errorString()), path);
    }
}

}  // namespace

QCoro::Task<std::optional<QString>> XlsxFileSaver::save(XlsxWorkbook workbook, QString baseName) const {
    // std::function may copy its callable; behind a shared pointer the copies share one workbook.
    auto book = std::make_shared<XlsxWorkbook>(std::move(workbook));
    return saveEncoded([book] { return book->encode(); }, std::move(baseName));
}

QCoro::Task<std::optional<QString>> XlsxFileSaver::save(std::shared_ptr<XlsxWriter> written, QString baseName) const {
    return saveEncoded([written = std::move(written)] { return written->finish(); }, std::move(baseName));
}

QCoro::Task<std::optional<QString>> XlsxFileSaver::saveEncoded(std::function<QByteArray()> encode, QString baseName) const {
    const QString suggested = suggestedFileName(baseName, clock_());
    // The coroutine keeps its own reference, so the dialog lives on if this saver is destroyed
    // while the user chooses. No member is read after the first co_await.
    auto dialog = dialog_;
    auto choice = dialog->chooseSaveLocation(tr(QStringLiteral("SHARED_XLSX_SAVE_DIALOG_TITLE")), suggested,
                                             {QStringLiteral("xlsx")});
    std::optional<QString> chosen = co_await std::move(choice);
    if (!chosen) co_return std::nullopt;
    QString path = *chosen;
    if (!path.endsWith(QLatin1String(".xlsx"))) path += QStringLiteral(".xlsx");

    // A large export takes a while to encode and write: off the UI thread.
    auto encoding = async::runInPool(std::move(encode));
    const QByteArray bytes = co_await std::move(encoding);
    // Both encoders report a failed step as empty bytes. A workbook without sheets is given one,
    // so it does not end here.
    if (bytes.isEmpty()) throw StateError(("Failed to encode Excel file " + path).toStdString());

    auto write = [path, bytes] { writeWhole(path, bytes); };
    auto writing = async::runInPool(std::move(write));
    co_await std::move(writing);
    Log::d(QStringLiteral("Excel file saved at: ") + path);
    co_return path;
}

}  // namespace tovix
