#include "core/utils/files/xlsx_file_saver.h"

#include "core/localization/translator.h"

#include "coro_test.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "unzip_member.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace tovix {
namespace {

// Answers the dialog with a prepared path and remembers what it was asked.
class ChosenPathDialog : public SaveFileDialog {
public:
    // Starts as nullopt, which the saver takes as a cancel. It stays set between calls, so a test
    // must change it before a save that needs another path.
    std::optional<QString> answer;
    // The three lists grow together, one entry per call, so the same index in each describes the
    // same dialog.
    QStringList titles, suggestions;
    QList<QStringList> extensions;

    // The arguments are taken by value, so they live in the coroutine frame and do not depend on
    // the caller's temporaries.
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedName,
                                                           QStringList exts) override {
        titles << title;
        suggestions << suggestedName;
        extensions << exts;
        // Builds a fresh optional from the member, leaving the stored answer in place for the next
        // call.
        co_return decltype(answer)(answer);
    }
};

using test::unzipMember;

class XlsxFileSaverTest : public test::TempDirTest {
protected:
    // Declared before saver because members are initialised in declaration order and saver's
    // initialiser copies this pointer.
    std::shared_ptr<ChosenPathDialog> dialog = std::make_shared<ChosenPathDialog>();
    // 3 March 2025, 14:05:09, with one-digit parts on purpose for the test: the suggested name
    // must pad them, as in 20250303_140509.
    QDateTime now{QDate(2025, 3, 3), QTime(14, 5, 9)};
    // The clock lambda reads the member through this when it is called, so a change to now would
    // show in the next suggested name.
    XlsxFileSaver saver{dialog, [this] { return now; }};

    // The headings take row 1 of the file, so the first product is in row 2 and cell references in
    // the tests are one higher than the product's number.
    static XlsxWorkbook catalogue() {
        XlsxWorkbook book;
        XlsxSheet& sheet = book.addSheet(QStringLiteral("Catalog"));
        sheet.appendRow({XlsxCell(QStringLiteral("Name"), true), XlsxCell(QStringLiteral("Price"), true),
                         XlsxCell(QStringLiteral("Marked"), true)});
        sheet.appendRow({QStringLiteral("Молоко 3,2% «Домик» 1 л"), 12500.5, true});
        sheet.appendRow({QStringLiteral("Bread"), 4000, false});
        // Becomes row 4: an empty cell, a NaN that has no number form in the file, and a text that
        // must be escaped in XML.
        sheet.appendRow({XlsxCell(), XlsxCell(std::nan("")), XlsxCell(QStringLiteral("<&>"))});
        return book;
    }
};

TEST_F(XlsxFileSaverTest, WritesTheWorkbookWhereTheUserChose) {
    test::LogCapture log;
    dialog->answer = tempPath(QStringLiteral("export.xlsx"));
    const auto path = test::runTask(saver.save(catalogue(), QStringLiteral("Catalog")));
    // Has to be fatal, since the path is dereferenced further down.
    ASSERT_EQ(path, tempPath(QStringLiteral("export.xlsx")));

    ASSERT_EQ(dialog->suggestions, QStringList{QStringLiteral("Catalog_20250303_140509.xlsx")});
    EXPECT_EQ(dialog->titles.value(0), tr(QStringLiteral("SHARED_XLSX_SAVE_DIALOG_TITLE")));
    EXPECT_EQ(dialog->extensions.value(0), QStringList{QStringLiteral("xlsx")});
    EXPECT_EQ(log.count(QStringLiteral("DEBUG"), QStringLiteral("Excel file saved at: ") + *path), 1);

    const QString sheet = QString::fromUtf8(unzipMember(*path, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString workbookXml = QString::fromUtf8(unzipMember(*path, QStringLiteral("xl/workbook.xml")));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(workbookXml.contains(QStringLiteral("name=\"Catalog\"")));
    // The last text is "<&>" from row 4 in its escaped form; written raw it would break the XML.
    for (const char* text : {"Name", "Price", "Marked", "Bread", "&lt;&amp;&gt;"}) {
        EXPECT_TRUE(sheet.contains(QStringLiteral("<t>%1</t>").arg(QString::fromLatin1(text)))) << text;
    }
    // The text sits in the cell itself as an inline string, so a reader of the sheet needs no
    // shared string table.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"A2\" t=\"inlineStr\"><is><t>Молоко 3,2% «Домик» 1 л</t></is></c>")))
        << sheet.toStdString();
    // Style 0 is the default cell style, so a cell with s="0" and one without the attribute mean
    // the same; either form passes.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B2\" s=\"0\"><v>12500.5</v></c>")) ||
                sheet.contains(QStringLiteral("<c r=\"B2\"><v>12500.5</v></c>")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>4000</v>")));
    // Booleans are stored with type b as 1 or 0, not as words: C2 is the true of row 2, C3 the
    // false of row 3.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"C2\" t=\"b\"><v>1</v></c>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"C3\" t=\"b\"><v>0</v></c>")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("r=\"A4\"")));  // empty cells are not written
    EXPECT_FALSE(sheet.contains(QStringLiteral("r=\"B4\"")));  // nor numbers the format cannot hold
    EXPECT_FALSE(sheet.contains(QStringLiteral("nan"), Qt::CaseInsensitive));

    // Column widths follow the longest text: the product name is 23 characters.
    QRegularExpression col(QStringLiteral(R"re(<col min="1" max="1" width="([0-9.]+)")re"));
    // Only the entry whose min and max are both 1 matches, which is column A with the product
    // names.
    const auto m = col.match(sheet);
    ASSERT_TRUE(m.hasMatch()) << sheet.toStdString();
    // The file stores the width with the writer's cell padding added (under one unit).
    const double width = m.captured(1).toDouble();
    EXPECT_GE(width, XlsxWorkbook::columnWidth(23, false));
    EXPECT_LT(width, XlsxWorkbook::columnWidth(23, false) + 1);
    // A fixed floor beside the two computed bounds, so that a columnWidth that shrank along with
    // the writer would still fail.
    EXPECT_GT(width, 20.0);
}

// The check is case-sensitive and looks for the whole ending: "report.XLSX" becomes
// "report.XLSX.xlsx", and "report.xls" becomes "report.xls.xlsx", while "report.xlsx" stays as
// typed.
TEST_F(XlsxFileSaverTest, ExtensionIsAddedUnlessExactlyPresent) {
    struct Case {
        const char* typed;
        const char* saved;
    };
    for (const Case& c : {Case{"report", "report.xlsx"}, Case{"report.XLSX", "report.XLSX.xlsx"},
                          Case{"report.xlsx", "report.xlsx"}, Case{"report.xls", "report.xls.xlsx"}}) {
        dialog->answer = tempPath(QString::fromLatin1(c.typed));
        const auto path = test::runTask(saver.save(catalogue(), QStringLiteral("customers")));
        EXPECT_EQ(path, tempPath(QString::fromLatin1(c.saved))) << c.typed;
        EXPECT_TRUE(QFile::exists(tempPath(QString::fromLatin1(c.saved)))) << c.saved;
    }
    // The first case typed this bare name; only the name with the extension may exist on disk.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("report"))));
}

TEST_F(XlsxFileSaverTest, CancelWritesNothingAndExistingFilesAreReplaced) {
    test::LogCapture log;
    dialog->answer = std::nullopt;
    EXPECT_EQ(test::runTask(saver.save(catalogue(), QStringLiteral("Catalog"))), std::nullopt);
    // Checks the whole directory, so a leftover temporary file would fail too, not just a finished
    // workbook.
    EXPECT_TRUE(QDir(tempPath()).isEmpty());
    EXPECT_TRUE(log.all().isEmpty());

    const QString target = tempPath(QStringLiteral("old.xlsx"));
    {
        // The inner scope closes the file before the saver opens the same path, so all 100000
        // bytes are on disk by then.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));  // longer than the new file: nothing of it may remain
    }
    dialog->answer = target;
    ASSERT_TRUE(test::runTask(saver.save(catalogue(), QStringLiteral("Catalog"))));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // A zip archive with members begins with the letters PK, so the old content is gone from the
    // start of the file.
    EXPECT_TRUE(bytes.startsWith("PK"));
    EXPECT_FALSE(bytes.contains(QByteArray(64, 'x')));
    EXPECT_TRUE(unzipMember(target, QStringLiteral("xl/worksheets/sheet1.xml")).contains("Bread"));

    // Two saves within one second suggest the same name.
    dialog->answer = std::nullopt;
    test::runTask(saver.save(catalogue(), QStringLiteral("Catalog")));
    test::runTask(saver.save(catalogue(), QStringLiteral("Catalog")));
    // Entries 0 and 1 belong to the cancelled and the replacing save above; 2 and 3 are the two
    // calls just made with the clock standing still.
    EXPECT_EQ(dialog->suggestions.value(2), dialog->suggestions.value(3));
}

// Two failures keep their own types: a workbook that cannot be encoded gives StateError naming the
// target path, and a path that cannot be written gives FileSystemException.
TEST_F(XlsxFileSaverTest, FailuresReachTheCaller) {
    XlsxWorkbook tooLong;
    tooLong.addSheet(QStringLiteral("S")).appendRow({QString(40000, QLatin1Char('a'))});  // over the cell limit
    dialog->answer = tempPath(QStringLiteral("broken.xlsx"));
    try {
        test::runTask(saver.save(tooLong, QStringLiteral("Catalog")));
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to encode Excel file " + tempPath(QStringLiteral("broken.xlsx")).toStdString());
    }
    // The failed encoding must not leave an empty or partial file under the chosen name.
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("broken.xlsx"))));

    // The parent folder does not exist and the saver is expected to report that, not to create it.
    dialog->answer = tempPath(QStringLiteral("missing-folder/file.xlsx"));
    EXPECT_THROW(test::runTask(saver.save(catalogue(), QStringLiteral("Catalog"))), FileSystemException);
}

// A workbook whose rows were handed to the writer as they came is finished once the user chose
// where: the same file as the whole workbook, nothing on a cancel, the same encoding failure.
TEST_F(XlsxFileSaverTest, AWorkbookWrittenRowByRowIsTheSameFileFinishedAfterTheDialog) {
    // Replays a finished workbook into a writer, sheet by sheet. A row goes to the sheet added
    // last, so addSheet has to come before its rows.
    const auto written = [](const XlsxWorkbook& book) {
        auto writer = std::make_shared<XlsxWriter>();
        for (const auto& sheet : book.sheets()) {
            writer->addSheet(sheet.name);
            for (const auto& row : sheet.rows) writer->appendRow(row);
        }
        return writer;
    };
    XlsxWorkbook two = catalogue();
    // A second sheet with no name and a number cell makes the comparison cover a generated sheet
    // name and the numbering of sheets.
    two.addSheet(QString()).appendRow({XlsxCell::headingOf(QStringLiteral("Second")), 7});

    dialog->answer = std::nullopt;
    EXPECT_EQ(test::runTask(saver.save(written(two), QStringLiteral("Catalog"))), std::nullopt);
    EXPECT_TRUE(QDir(tempPath()).isEmpty());

    dialog->answer = tempPath(QStringLiteral("whole.xlsx"));
    ASSERT_TRUE(test::runTask(saver.save(two, QStringLiteral("Catalog"))));
    dialog->answer = tempPath(QStringLiteral("rows.xlsx"));
    ASSERT_TRUE(test::runTask(saver.save(written(two), QStringLiteral("Catalog"))));
    // The leading "[[]" is a wildcard pattern that matches one literal "[", because the member's
    // real name starts with a bracket.
    for (const char* member : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/styles.xml", "xl/workbook.xml", "[[]Content_Types].xml"}) {
        const QByteArray whole = unzipMember(tempPath(QStringLiteral("whole.xlsx")), QString::fromLatin1(member));
        // Without this, a member absent from both archives would compare equal as two empty
        // arrays.
        EXPECT_FALSE(whole.isEmpty()) << member;
        EXPECT_EQ(unzipMember(tempPath(QStringLiteral("rows.xlsx")), QString::fromLatin1(member)), whole) << member;
    }

    XlsxWorkbook tooLong;
    tooLong.addSheet(QStringLiteral("S")).appendRow({QString(40000, QLatin1Char('a'))});
    dialog->answer = tempPath(QStringLiteral("broken.xlsx"));
    EXPECT_THROW(test::runTask(saver.save(written(tooLong), QStringLiteral("Catalog"))), StateError);
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("broken.xlsx"))));
}

// The seven characters Excel forbids each become an underscore, and the name is cut to 31
// characters: "a_b_c_d_e_f_g_h" is 15 long and " and a very long" adds 16.
TEST(XlsxWorkbookTest, SheetNamesAreMadeValid) {
    XlsxWorkbook book;
    book.addSheet(QStringLiteral("a/b:c*d?e[f]g\\h and a very long tail past the limit")).appendRow({1});
    book.addSheet(QString()).appendRow({2});
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("b.xlsx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(book.encode());
    // Closing flushes the buffered bytes; unzipMember opens the path on its own and would
    // otherwise see a short file.
    f.close();
    const QString xml = QString::fromUtf8(unzipMember(path, QStringLiteral("xl/workbook.xml")));
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"a_b_c_d_e_f_g_h and a very long\""))) << xml.toStdString();
    // The unnamed sheet is named after its position in the workbook, counted from 1.
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"Sheet2\"")));
}

}  // namespace
}  // namespace tovix
