#include "core/utils/files/save_file_dialog.h"

#include "core/localization/toolkit_language.h"
#include "core/localization/translator.h"
#include "core/services/logging/documents_folder.h"
#include "core/utils/files/xlsx_file_saver.h"

#include "coro_test.h"
#include "save_dialog_driver.h"
#include "temp_dir.h"
#include "unzip_member.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <QPushButton>

namespace tovix {
namespace {

using test::answerSaveDialog;
using test::cancelSaveDialog;
using test::shownSaveDialog;

// The run's Documents folder is pointed at a folder of the test's own, and given back after.
class SaveFileDialogTest : public test::TempDirTest {
protected:
    void SetUp() override {
        previousDocuments_ = documentsFolder();
        QDir().mkpath(documents());
        setDocumentsFolderOverride(documents());
    }
    void TearDown() override { setDocumentsFolderOverride(previousDocuments_); }

    QString documents() const { return tempPath(QStringLiteral("Documents")); }

    static XlsxWorkbook book() {
        XlsxWorkbook workbook;
        workbook.addSheet(QStringLiteral("Catalog")).appendRow({QStringLiteral("Молоко"), 12500});
        return workbook;
    }

    // Starts a save through the real dialog; the result lands in `out` once the dialog closes.
    QCoro::Task<void> saving(std::optional<QString>& out, std::exception_ptr& failure) {
        XlsxFileSaver saver(std::make_shared<QtSaveFileDialog>());
        try {
            out = co_await saver.save(book(), QStringLiteral("Catalog"));
        } catch (...) {
            failure = std::current_exception();
        }
        done_ = true;
    }

    bool done_ = false;

private:
    QString previousDocuments_;
};

TEST_F(SaveFileDialogTest, TheDialogStartsInDocumentsWithTheSuggestedNameAndOneFileType) {
    std::optional<QString> path;
    std::exception_ptr failure;
    auto running = saving(path, failure);
    QFileDialog* dialog = shownSaveDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(documents()).canonicalPath());
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("XLSX (*.xlsx)")});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("xlsx"));
    EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().startsWith(QStringLiteral("Catalog_")));
    EXPECT_EQ(dialog->windowTitle(), tr(QStringLiteral("SHARED_XLSX_SAVE_DIALOG_TITLE")));
    cancelSaveDialog(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return done_; }));
}

// A cancelled dialog answers "nothing chosen" (it used to leave the save waiting for ever), a
// later save opens it again, and a typed name is saved in Documents and reads back.
TEST_F(SaveFileDialogTest, ACancelledSaveEndsAndTheNextOneSavesWhereTheUserTyped) {
    std::optional<QString> path = QStringLiteral("untouched");
    std::exception_ptr failure;
    auto first = saving(path, failure);
    cancelSaveDialog(shownSaveDialog());
    ASSERT_TRUE(test::waitUntil([&] { return done_; }));
    EXPECT_FALSE(path.has_value());
    EXPECT_FALSE(failure);
    EXPECT_TRUE(QDir(documents()).isEmpty());

    done_ = false;
    auto second = saving(path, failure);
    answerSaveDialog(shownSaveDialog(), QStringLiteral("prices"));
    ASSERT_TRUE(test::waitUntil([&] { return done_; }));
    ASSERT_FALSE(failure);
    ASSERT_EQ(path, QDir(documents()).filePath(QStringLiteral("prices.xlsx")));
    const QString sheet = QString::fromUtf8(test::unzipMember(*path, QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<t>Молоко</t>"))) << sheet.toStdString();
}

// A folder that cannot be written (here: a file stands where the folder should be) is a failure
// of the save, with nothing written.
TEST_F(SaveFileDialogTest, ASaveIntoAFolderThatCannotBeWrittenFails) {
    const QString blocker = tempPath(QStringLiteral("not_a_folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::optional<QString> path;
    std::exception_ptr failure;
    auto running = saving(path, failure);
    answerSaveDialog(shownSaveDialog(), blocker + QStringLiteral("/Catalog.xlsx"));
    ASSERT_TRUE(test::waitUntil([&] { return done_; }));
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), FileSystemException);
    EXPECT_FALSE(path.has_value());
    EXPECT_FALSE(QFile::exists(blocker + QStringLiteral("/Catalog.xlsx")));
}

// The toolkit's own texts and the default locale follow the program's language: the dialog's
// buttons are Russian for "ru", English again for "en"; Uzbek, which the toolkit has no texts
// for, keeps its English.
TEST_F(SaveFileDialogTest, TheToolkitSpeaksTheProgramsLanguage) {
    const QLocale previousLocale;
    Translator russian;
    russian.setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(toolkitLanguage(), QStringLiteral("ru"));
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    std::optional<QString> path;
    std::exception_ptr failure;
    auto running = saving(path, failure);
    QFileDialog* dialog = shownSaveDialog();
    ASSERT_NE(dialog, nullptr);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
    cancelSaveDialog(dialog);
    ASSERT_TRUE(test::waitUntil([&] { return done_; }));

    Translator uzbek;
    uzbek.setLanguage(QStringLiteral("uz"));
    EXPECT_EQ(toolkitLanguage(), QString());
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));

    Translator english;
    english.setLanguage(QStringLiteral("en"));
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    QLocale::setDefault(previousLocale);
}

}  // namespace
}  // namespace tovix
