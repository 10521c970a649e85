#pragma once

// The one place where a finished spreadsheet becomes a file the user chose.

#include "core/utils/files/save_file_dialog.h"
#include "core/utils/files/xlsx_workbook.h"
#include "core/utils/functions/shop_clock.h"
#include "core/utils/state_error.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovix {

// Writing the file failed (a read-only or missing folder, a file held by another program).
class FileSystemException : public std::runtime_error {
public:
    FileSystemException(const QString& message, const QString& path);
    const QString& path() const { return path_; }

private:
    QString path_;
};

class XlsxFileSaver {
public:
    using Clock = std::function<QDateTime()>;

    explicit XlsxFileSaver(std::shared_ptr<SaveFileDialog> dialog, Clock clock = &ShopClock::now);

    // Asks where to save "<baseName>_<yyyyMMdd_HHmmss>.xlsx", writes the file and returns its
    // path; none when the user cancelled. Encoding failures raise StateError, writing failures
    // FileSystemException; nothing is caught here.
    QCoro::Task<std::optional<QString>> save(XlsxWorkbook workbook, QString baseName) const;
    // The same for a workbook whose rows are written already: it is finished after the dialog.
    QCoro::Task<std::optional<QString>> save(std::shared_ptr<XlsxWriter> written, QString baseName) const;

    static QString suggestedFileName(const QString& baseName, const QDateTime& now);

private:
    QCoro::Task<std::optional<QString>> saveEncoded(std::function<QByteArray()> encode, QString baseName) const;

    std::shared_ptr<SaveFileDialog> dialog_;
    Clock clock_;
};

}  // namespace tovix
