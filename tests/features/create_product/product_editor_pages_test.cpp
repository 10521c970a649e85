// The editor's screens offscreen with real keys and clicks: the unknown-barcode dialog, the
// link sheet, the create sheet in both layouts (coupling, stocks, photos from a scripted
// picker, a formatted description) and the edit page's save and delete.

#include "core/network/error/error_model.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/kit_dialogs.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/utils/ui_helpers/modal_helpers.h"
#include "features/create_product/presentation/dialogs/unknown_barcode_dialogs.h"
#include "features/create_product/presentation/pages/edit_product_page.h"
#include "features/create_product/presentation/sheets/create_product_sheet.h"
#include "features/create_product/presentation/sheets/link_barcode_sheet.h"
#include "features/create_product/presentation/widgets/product_form_parts.h"
#include "product_card_fakes.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tovix::test {
namespace {

using S = SubmissionStatus;

// The kit field a typing line belongs to.
CustomTextField* fieldOf(QWidget* input) {
    // The search starts with the input itself and climbs through its parents, because the kit
    // field wraps the line edit at a depth this test does not rely on. With no such parent the
    // result is null.
    for (QWidget* w = input; w; w = w->parentWidget())
        if (auto* field = qobject_cast<CustomTextField*>(w)) return field;
    return nullptr;
}

// Stands in for the file chooser. Both methods finish at once with what the test prepared, so no
// dialog opens and the upload steps can run unattended.
class ScriptedPhotoPicker : public ProductPhotoPicker {
public:
    QStringList many;
    // Starts empty, so picking a single photo returns nothing unless a test sets a path.
    std::optional<QString> one;
    // Returns a copy, so the prepared list can be asked for more than once.
    QCoro::Task<QStringList> pickPhotos(QWidget*) override { co_return QStringList(many); }
    QCoro::Task<std::optional<QString>> pickPhoto(QWidget*) override { co_return std::optional<QString>(one); }
};

// Gives the tests an active window, a fake repository and two lookups of visible widgets. The
// repository is scripted before a screen opens, and its recorded calls are read after the screen
// has closed.
class EditorScreens : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1440, 900);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Focus checks and shortcuts mean nothing in an inactive window. A failure here is fatal,
        // so the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::unique_ptr<QWidget> window;
    std::shared_ptr<FakeProductRepository> repo = std::make_shared<FakeProductRepository>();

    template <class W>
    W* shown(const char* name = nullptr) {
        // Stays null when nothing appears in time, which is why the callers assert the pointer
        // before using it.
        W* found = nullptr;
        waitUntil([&] {
            // The children are collected again on each attempt, since a form being rebuilt may
            // replace them. With several visible matches the last one is returned.
            const auto all = window->findChildren<W*>();
            for (W* w : all)
                if (w->isVisible() && (!name || w->objectName() == QLatin1String(name))) found = w;
            return found != nullptr;
        });
        return found;
    }
    // Without waiting: how many of them show now.
    template <class W>
    int showing() const {
        // Used to prove that something is absent. A waiting lookup would spend its whole time
        // limit before it could say so.
        int n = 0;
        for (W* w : window->findChildren<W*>()) n += w->isVisible() ? 1 : 0;
        return n;
    }
};

// Checks that creating has to wait for the lookup and that the found name travels on in the draft.
// A second dialog, with neither action allowed, covers the plain close.
TEST_F(EditorScreens, DialogWaitsForTheLookupBeforeCreateAndReturnsTheDraft) {
    repo->gs1.insert(QStringLiteral("478"), Gs1LookupEntity{QStringLiteral("Juice")});
    // Holds the lookup open until the test completes it, so the waiting state can be examined
    // without a race.
    repo->lookupGate.emplace();
    UnknownBarcodeBloc bloc(repo);
    bloc.add(UnknownBarcodeLookupRequested{QStringLiteral("478")});
    auto opening = UnknownBarcodeDialog::open(window.get(), QStringLiteral("478"), true, true, &bloc);
    auto* dialog = shown<UnknownBarcodeDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->createButton()->isDisabledLook());
    EXPECT_TRUE(dialog->nameSpinner()->isVisible());
    QTest::keyClick(dialog, Qt::Key_F1);  // create is not taken while the lookup runs
    // Time is given for a wrongly accepted key to take effect; checking at once could pass too
    // early.
    pumpEvents(50ms);
    EXPECT_FALSE(opening.isReady());
    repo->lookupGate->complete();
    ASSERT_TRUE(waitUntil([&] { return !dialog->createButton()->isDisabledLook(); }));
    EXPECT_EQ(dialog->nameValue()->text(), QStringLiteral("Juice"));
    EXPECT_FALSE(dialog->nameSpinner()->isVisible());
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
    const auto result = QCoro::waitFor(opening);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->action, UnknownBarcodeAction::create);
    // The draft brings the looked-up name along, so the create sheet can start with it.
    EXPECT_EQ(result->draft->name, QStringLiteral("Juice"));

    // No lookup is requested from this bloc, and both permissions are false. The buttons are then
    // missing altogether, not just disabled.
    UnknownBarcodeBloc none(repo);
    auto closing = UnknownBarcodeDialog::open(window.get(), QStringLiteral("1"), false, false, &none);
    auto* bare = shown<UnknownBarcodeDialog>();
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->createButton());
    EXPECT_FALSE(bare->linkButton());
    QTest::keyClick(bare, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closing.isReady(); }));
    // Escape gives an empty result, which a caller can tell apart from a chosen action.
    EXPECT_FALSE(QCoro::waitFor(closing));
}

// Tries the three ways out of the dialog: refused while blank, accepted with a name, and closed
// with a name typed but not confirmed.
TEST_F(EditorScreens, FieldNameDialogReturnsTheTrimmedNameAndNothingWhenBlankOrClosed) {
    auto naming = AddCustomFieldDialog::open(window.get());
    auto* dialog = shown<AddCustomFieldDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog->nameInput()) << "the caret is in the name field at once";
    EXPECT_TRUE(dialog->addButton()->isDisabledLook());
    // Spaces alone count as blank, so the button must keep its disabled look.
    QTest::keyClicks(dialog->nameInput(), QStringLiteral("   "));
    EXPECT_TRUE(dialog->addButton()->isDisabledLook());
    QTest::keyClick(dialog->nameInput(), Qt::Key_Return);  // blank: stays open
    // The key and the button are separate ways to confirm, so both are tried against the blank
    // name.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    pumpEvents(30ms);
    EXPECT_FALSE(naming.isReady());
    // These keys follow the three spaces already in the field, making "   Volume  ". The result
    // therefore shows trimming at both ends.
    QTest::keyClicks(dialog->nameInput(), QStringLiteral("Volume  "));
    EXPECT_FALSE(dialog->addButton()->isDisabledLook());
    QTest::keyClick(dialog->nameInput(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return naming.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(naming), std::optional<QString>(QStringLiteral("Volume")));

    auto closing = AddCustomFieldDialog::open(window.get());
    auto* second = shown<AddCustomFieldDialog>();
    ASSERT_TRUE(second);
    // A name is typed before closing, to show that the close button discards it.
    QTest::keyClicks(second->nameInput(), QStringLiteral("Colour"));
    QTest::mouseClick(second->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closing.isReady(); }));
    EXPECT_FALSE(QCoro::waitFor(closing));
}

// Answers any query and page with the whole prepared list, and reports its length as the total.
class LinkSearch : public sale::SaleSearchRepository {
public:
    QList<sale::SaleProductEntity> products;
    QCoro::Task<sale::SaleSearchPage> search(qint64, qint64, QString, QString, std::optional<bool>) override {
        co_return sale::SaleSearchPage{qint64(products.size()), products};
    }
};

// Follows a product from search to link with the keyboard, has the first attempt refused, and
// finishes with a click on the second.
TEST_F(EditorScreens, LinkSheetSearchesPicksByKeyboardAndClosesWithTheLinkedProduct) {
    auto search = std::make_shared<LinkSearch>();
    sale::SaleProductEntity tea;
    tea.id = QStringLiteral("p1");
    tea.name = QStringLiteral("Green tea");
    // A negative stock, checked below through the model role that marks such rows.
    tea.measurementValue = -2;
    search->products = {tea};
    repo->linkable.insert(QStringLiteral("p1"), tea);
    // Set before the sheet opens, so that the first attempt to link fails.
    repo->linkError = std::make_exception_ptr(net::ServerApiException(QStringLiteral("taken")));
    LinkBarcodeBloc bloc({}, repo, search, QStringLiteral("shop-1"));
    auto opening = LinkBarcodeSheet::open(window.get(), QStringLiteral("478"), &bloc, QStringLiteral("UZS"));
    auto* sheet = shown<LinkBarcodeSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->shownArea(), QStringLiteral("prompt"));
    EXPECT_EQ(QApplication::focusWidget(), sheet->searchField()) << "the caret starts in the search";
    QTest::keyClicks(sheet->searchField(), QStringLiteral("tea"));
    // Read directly after typing, without waiting, so the loading area has to appear before any
    // answer does.
    EXPECT_EQ(sheet->shownArea(), QStringLiteral("loading"));
    ASSERT_TRUE(waitUntil([&] { return sheet->shownArea() == QStringLiteral("list"); }));
    EXPECT_TRUE(sheet->linkButton()->isDisabledLook());
    // Down hands the keys from the search field to the list, and Space selects the current row.
    // Before this the link button looks disabled, because having results is not the same as having
    // chosen one.
    QTest::keyClick(sheet->searchField(), Qt::Key_Down);
    QTest::keyClick(sheet->resultsView(), Qt::Key_Space);
    ASSERT_TRUE(sheet->selected());
    EXPECT_FALSE(sheet->linkButton()->isDisabledLook());
    const QModelIndex row = sheet->resultsView()->model()->index(0, 0);
    EXPECT_TRUE(row.data(LinkResultsModel::NegativeRole).toBool());
    // A refusal keeps the sheet open for another try.
    QTest::keyClick(sheet->resultsView(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return bloc.state().linkStatus == S::failure; }));
    // A failed link must leave the task pending, otherwise the caller would believe that the sheet
    // was done.
    EXPECT_FALSE(opening.isReady());
    // Removing the error lets the same selection succeed; nothing is searched or chosen again.
    repo->linkError = nullptr;
    QTest::mouseClick(sheet->linkButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
    const auto linked = QCoro::waitFor(opening);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->id, QStringLiteral("p1"));
}

// Gives each sheet a bloc of its own over the shared repository, so form state does not pass
// between tests while recorded calls stay readable. The picker may be null where no photo is
// added.
CreateProductSheet::Services sheetServices(std::shared_ptr<FakeProductRepository> repo, std::shared_ptr<ScriptedPhotoPicker> picker) {
    CreateProductSheet::Services s;
    s.bloc = std::make_shared<CreateProductBloc>(repo);
    s.photos = picker;
    return s;
}

// Goes through the small form in one run: starting values, refused send, price coupling, stock
// input, article generation and the final offline create. Each part relies on the values left by
// the one before.
TEST_F(EditorScreens, MiniLayoutCouplesPricesAndCreatesOfflineFromTheKeyboard) {
    // Offline from before the opening, so the recorded create must be marked as offline at the
    // end.
    repo->online = false;
    // A rate other than 1 makes its part in the price calculation visible; both directions below
    // depend on it.
    repo->rate = 2;
    ProductDraftEntity draft;
    draft.name = QStringLiteral("Juice");
    auto opening = CreateProductSheet::open(window.get(), QStringLiteral("478"), QStringLiteral("shop-1"), draft, sheetServices(repo, nullptr));
    auto* sheet = shown<CreateProductSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().referencesStatus == S::success; }));
    EXPECT_EQ(QApplication::focusWidget(), sheet->nameInput()) << "the caret starts in the name field";
    for (QLineEdit* input : {sheet->nameInput(), sheet->skuInput(), sheet->barcodeInput(), sheet->supplyInput(), sheet->stockInput(QStringLiteral("shop-1"))})
        EXPECT_TRUE(input->isVisible()) << input->objectName().toStdString();
    EXPECT_EQ(sheet->nameInput()->text(), QStringLiteral("Juice"));
    EXPECT_TRUE(sheet->barcodeInput()->isReadOnly());
    // The unit is set without anyone choosing it, and so it is not among the missing fields.
    EXPECT_EQ(sheet->unit()->id, QStringLiteral("u1"));
    // Sent blank, the missing fields show their error, and the form built again keeps them.
    QTest::keyClick(sheet->nameInput(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().errorSku; }));
    // The errors arrive with a rebuilt form, so events are run before the fields are inspected.
    pumpEvents(50ms);
    for (QLineEdit* input : {sheet->skuInput(), sheet->supplyInput(), sheet->retailInput()}) {
        // The lookup may return null, and the next line dereferences its result.
        ASSERT_TRUE(fieldOf(input)) << input->objectName().toStdString();
        EXPECT_TRUE(fieldOf(input)->hasError()) << fieldOf(input)->objectName().toStdString();
    }
    // A stock of 0 is a stock.
    for (QLineEdit* input : {sheet->nameInput(), sheet->markupInput(), sheet->stockInput(QStringLiteral("shop-1"))})
        EXPECT_FALSE(fieldOf(input)->hasError()) << fieldOf(input)->objectName().toStdString();
    // The refused attempt must not have reached the repository.
    EXPECT_TRUE(repo->creates.isEmpty());
    QTest::keyClicks(sheet->supplyInput(), QStringLiteral("10"));
    QTest::keyClicks(sheet->markupInput(), QStringLiteral("50"));
    EXPECT_EQ(sheet->retailInput()->text(), QStringLiteral("30"));  // 10 x 2 x 1.5
    // Keys are added to the text already there, so without clearing first the field would not hold
    // a plain 40.
    sheet->retailInput()->clear();
    QTest::keyClicks(sheet->retailInput(), QStringLiteral("40"));
    // The calculation runs backwards: cost is 10 x 2 = 20, and 40 is twice that, so the markup is
    // 100.
    EXPECT_EQ(sheet->markupInput()->text(), QStringLiteral("100"));
    sheet->stockInput(QStringLiteral("shop-1"))->setFocus();
    // The letter is refused and the leading zero dropped, leaving 5.
    QTest::keyClicks(sheet->stockInput(QStringLiteral("shop-1")), QStringLiteral("0a5"));
    EXPECT_EQ(sheet->stockInput(QStringLiteral("shop-1"))->text(), QStringLiteral("5"));
    // The article is generated by a click; the form built again around it keeps the caret in the
    // stock field, so Ctrl+Enter still creates.
    auto* generate = sheet->findChild<QPushButton*>(QStringLiteral("productGenerate"));
    ASSERT_TRUE(generate);
    // The answer is held back so that the form is seen in its waiting state before the article
    // arrives.
    repo->skuGate.emplace();
    // On a desktop the click gives the keys to the modal barrier (the first widget up from the
    // button that takes a click's focus).
    ModalRoute::of(sheet)->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(generate, Qt::LeftButton);
    pumpEvents(50ms);
    repo->skuGate->complete();
    // Waits for the article and also for the button to be back. It is looked up by name again,
    // because the rebuilt form may hold a new one.
    ASSERT_TRUE(waitUntil([&] { return !sheet->skuInput()->text().isEmpty() && sheet->findChild<QPushButton*>(QStringLiteral("productGenerate")); }));
    pumpEvents(50ms);
    EXPECT_EQ(QApplication::focusWidget(), sheet->stockInput(QStringLiteral("shop-1")));
    // Stops here if nothing has the focus, since a null widget cannot receive the next key.
    ASSERT_TRUE(QApplication::focusWidget());
    // The key goes to whatever widget holds the focus, as from a real keyboard, not to a field
    // picked by the test. This is what makes a lost caret show up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
    const auto created = QCoro::waitFor(opening);
    ASSERT_TRUE(created);
    // The refused first attempt and the accepted second one together leave a single create.
    ASSERT_EQ(repo->creates.size(), 1);
    const auto& call = repo->creates[0];
    EXPECT_TRUE(call.offline);
    EXPECT_EQ(call.values.retailPrice, Number(40));
    EXPECT_EQ(call.values.profitMargin, Number(100));
    EXPECT_EQ(call.values.quantity, Number(5));
    // The stock goes out as an entry for shop-1 with 5 pieces and a zero as its last value.
    EXPECT_EQ(call.values.shopStocks, (QList<ShopStockEntity>{{QStringLiteral("shop-1"), 5.0, 0.0}}));
}

// Fills the full form online and checks what the repository receives: stock for both shops, two
// photos and the description as HTML.
TEST_F(EditorScreens, FullLayoutSendsEveryShopPhotosAndAFormattedDescription) {
    // Deletes its folder when it leaves scope, so it has to live until the uploads are over.
    QTemporaryDir dir;
    QStringList files;
    for (const char* n : {"b.png", "a.png"}) {
        // Small real images are written, so the paths from the picker lead to readable files.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(n);
        image.save(path);
        files << path;
    }
    auto picker = std::make_shared<ScriptedPhotoPicker>();
    picker->many = files;
    // Copying a stock to the other shops needs a second shop to copy to.
    repo->shops = {{QStringLiteral("shop-1"), QStringLiteral("Main")}, {QStringLiteral("shop-2"), QStringLiteral("Second")}};
    repo->tree = {{QStringLiteral("c1"), QStringLiteral("Drinks"), std::nullopt, 0}, {QStringLiteral("c2"), QStringLiteral("Juice"), QStringLiteral("c1"), 1}};
    auto opening = CreateProductSheet::open(window.get(), QStringLiteral("478"), QStringLiteral("shop-1"), std::nullopt, sheetServices(repo, picker));
    auto* sheet = shown<CreateProductSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().referencesStatus == S::success; }));
    QTest::keyClick(sheet, Qt::Key_F4);
    ASSERT_TRUE(sheet->isFullLayout());
    // The layout flag changes at once, while the widgets of the full form may follow later. Fields
    // are used only after those are visible.
    ASSERT_TRUE(waitUntil([&] { return sheet->fullLayout() != nullptr && sheet->fullLayout()->isVisible(); }));
    QTest::keyClicks(sheet->nameInput(), QStringLiteral("Apple juice"));
    QTest::keyClicks(sheet->skuInput(), QStringLiteral("AJ-1"));
    QTest::keyClicks(sheet->supplyInput(), QStringLiteral("10"));
    EXPECT_EQ(sheet->retailInput()->text(), QStringLiteral("10"));  // no markup yet
    // Replaces the price that was filled in by the coupling, so that the typed one drives the
    // markup.
    sheet->retailInput()->clear();
    QTest::keyClicks(sheet->retailInput(), QStringLiteral("15"));
    // From 10 to 15 is a rise of half the cost, so 50.
    EXPECT_EQ(sheet->markupInput()->text(), QStringLiteral("50"));
    // Apply-to-all copies the focused stock into the other shop.
    QLineEdit* first = sheet->stockInput(QStringLiteral("shop-1"));
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("7"));
    // The button is offered in response to the typing and may take a moment to appear.
    ASSERT_TRUE(waitUntil([&] { return !sheet->findChildren<QPushButton*>(QStringLiteral("productApplyToAll")).isEmpty(); }));
    QPushButton* apply = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // More than one button can carry this name, one for each stock field, so the visible one
        // is searched for across the window.
        for (auto* b : window->findChildren<QPushButton*>(QStringLiteral("productApplyToAll")))
            if (b->isVisible()) apply = b;
        return apply != nullptr;
    }));
    // Only the press is sent, so the copy is expected to happen on the press, without waiting for
    // a release.
    QTest::mousePress(apply, Qt::LeftButton);
    EXPECT_EQ(sheet->stockInput(QStringLiteral("shop-2"))->text(), QStringLiteral("7"));
    // Photos from the picker, uploaded one by one.
    auto* dropzone = sheet->findChild<QPushButton*>(QStringLiteral("productPhotoDropzone"));
    ASSERT_TRUE(dropzone);
    QTest::mouseClick(dropzone, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        const auto& photos = sheet->bloc()->state().photos;
        // The size is tested first, so the index is valid. Uploads run one after the other, so the
        // second being uploaded means the first is through.
        return photos.size() == 2 && photos[1].status == ProductPhotoStatus::uploaded;
    }));
    // A heading and a bold word from the toolbar.
    auto* editor = sheet->findChild<QTextEdit*>(QStringLiteral("productDescriptionEditor"));
    ASSERT_TRUE(editor);
    editor->setFocus();
    // The caret is still in the typed line, so Ctrl+2 turns that line into a second-level heading.
    // Return starts a new line, Ctrl+0 makes it a normal paragraph, and Ctrl+B applies to the text
    // typed next.
    QTest::keyClicks(editor, QStringLiteral("Fresh"));
    QTest::keyClick(editor, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("cold"));
    QTest::keyClick(sheet, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
    ASSERT_TRUE(QCoro::waitFor(opening));
    ASSERT_EQ(repo->creates.size(), 1);
    const auto& v = repo->creates[0].values;
    EXPECT_FALSE(repo->creates[0].offline);
    // Both shops are sent, including shop-2, whose stock came from the copy and was never typed.
    EXPECT_EQ(v.shopStocks.size(), 2);
    EXPECT_EQ(repo->creates[0].photos.size(), 2);
    // Simple tags are expected, not the complete styled document that QTextEdit::toHtml returns.
    EXPECT_EQ(v.description, QStringLiteral("<h2>Fresh</h2><p><strong>cold</strong></p>"));
}

// The compact layout ends with the expand button and the full form's header carries the collapse
// button; Tab reaches each, Space and Return press it as a click does, and collapsing empties the
// other shop's stock that only the full form shows.
TEST_F(EditorScreens, ExpandAndCollapseButtonsSwitchTheLayoutByClickAndByKeys) {
    // The second shop matters for the collapse: its stock field is shown by the full form only.
    repo->shops = {{QStringLiteral("shop-1"), QStringLiteral("Main")}, {QStringLiteral("shop-2"), QStringLiteral("Second")}};
    auto opening = CreateProductSheet::open(window.get(), QStringLiteral("478"), QStringLiteral("shop-1"), std::nullopt, sheetServices(repo, nullptr));
    auto* sheet = shown<CreateProductSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().referencesStatus == S::success; }));
    auto* expand = shown<ProductExpandButton>("productExpand");
    ASSERT_TRUE(expand);
    EXPECT_EQ(expand->text(), tr(QStringLiteral("EXPAND_FIELDS")));
    EXPECT_EQ(expand->height(), 56);
    // The field is measured through its kit wrapper, since the line edit inside is narrower than
    // the form.
    EXPECT_EQ(expand->width(), fieldOf(sheet->nameInput())->width()) << "as wide as the form";
    EXPECT_EQ(showing<ProductChevronButton>(), 0) << "no collapse while compact";
    QLineEdit* stock = sheet->stockInput(QStringLiteral("shop-1"));
    // The stock is the last field of the small form, so a single Tab should land on the button.
    stock->setFocus();
    QTest::keyClick(stock, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expand) << "Tab goes on from the last field to the button";
    QTest::mouseClick(expand, Qt::LeftButton);
    // The click changes the mode, but the full form counts as ready once it exists and is visible.
    ASSERT_TRUE(waitUntil([&] { return sheet->isFullLayout() && sheet->fullLayout() && sheet->fullLayout()->isVisible(); }));

    auto* collapse = shown<ProductChevronButton>("productCollapse");
    ASSERT_TRUE(collapse);
    EXPECT_EQ(collapse->text(), tr(QStringLiteral("COLLAPSE_FIELDS")));
    EXPECT_EQ(collapse->size(), QSize(196, 48));
    EXPECT_EQ(showing<ProductExpandButton>(), 0) << "no expand while full";
    // A value is needed in the other shop, otherwise the later check for an empty field would
    // prove nothing.
    QTest::keyClicks(sheet->stockInput(QStringLiteral("shop-2")), QStringLiteral("3"));
    // The focus is given with the reason Tab would have, so the button behaves as if reached by
    // keyboard.
    collapse->setFocus(Qt::TabFocusReason);
    QTest::keyClick(collapse, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isFullLayout() && shown<ProductExpandButton>("productExpand"); }));
    // The field can still be asked for in the small form although it is not shown. A stock left in
    // it would be sent without the user seeing it.
    EXPECT_TRUE(sheet->stockInput(QStringLiteral("shop-2"))->text().isEmpty());

    // Looked up again, because the button found earlier may have been replaced when the layout
    // changed twice.
    expand = shown<ProductExpandButton>("productExpand");
    expand->setFocus(Qt::TabFocusReason);
    QTest::keyClick(expand, Qt::Key_Space);
    // The second round changes the devices over: keys expand and a click collapses, so both
    // buttons are tried both ways.
    ASSERT_TRUE(waitUntil([&] { return sheet->isFullLayout() && shown<ProductChevronButton>("productCollapse"); }));
    QTest::mouseClick(shown<ProductChevronButton>("productCollapse"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isFullLayout(); }));
    // Closes the sheet so that its task ends before the test's local objects are destroyed.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
}

// Online the category box ends with a full-width add button with a plus, and the optional-field
// card holds a 220 wide add button; each does its action, by click or by keys. Offline neither is
// offered.
TEST_F(EditorScreens, CategoryAndOptionalFieldAddButtonsDoTheirActionsOnlineOnly) {
    // One root category is enough for the category box to have content.
    repo->tree = {{QStringLiteral("c1"), QStringLiteral("Drinks"), std::nullopt, 0}};
    auto services = sheetServices(repo, nullptr);
    // Replaces the naming dialog with an immediate answer. The spaces around the word show that
    // the name is trimmed after it is returned. The lambda captures nothing, so the coroutine
    // refers to no state kept in the lambda object.
    services.askFieldName = [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(QStringLiteral(" Colour ")); };
    auto opening = CreateProductSheet::open(window.get(), QStringLiteral("478"), QStringLiteral("shop-1"), std::nullopt, services);
    auto* sheet = shown<CreateProductSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->bloc()->state().referencesStatus == S::success; }));
    QTest::keyClick(sheet, Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return sheet->fullLayout() && sheet->fullLayout()->isVisible(); }));

    auto* categories = shown<CategorySection>();
    ASSERT_TRUE(categories);
    ProductGrayButton* addCategory = categories->addButton();
    ASSERT_TRUE(addCategory);
    EXPECT_EQ(addCategory->text(), tr(QStringLiteral("ADD_NEW_CATEGORY")));
    // The icon may be null, and the next line reads its file name.
    ASSERT_TRUE(addCategory->appIcon());
    EXPECT_EQ(addCategory->appIcon()->file(), QStringLiteral("plus.svg"));
    EXPECT_EQ(addCategory->height(), 56);
    EXPECT_EQ(addCategory->width(), categories->search()->width()) << "as wide as the box's search field";
    QTest::mouseClick(addCategory, Qt::LeftButton);
    // The button's action is a message that the feature is not available yet, so the test waits
    // for that flash bar and expects no new category.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* flash : window->findChildren<AppFlashBar*>())
            if (flash->message() == tr(QStringLiteral("FEATURE_NOT_AVAILABLE_YET"))) return true;
        return false;
    }));

    auto* characteristics = shown<ProductCharacteristicsSection>();
    ASSERT_TRUE(characteristics);
    ProductGrayButton* addField = characteristics->addFieldButton();
    ASSERT_TRUE(addField);
    EXPECT_EQ(addField->text(), tr(QStringLiteral("ADD_FIELD")));
    EXPECT_EQ(addField->size(), QSize(220, 56));
    // Focus and Return stand for the keyboard here, as the category button above was pressed by
    // mouse.
    addField->setFocus(Qt::TabFocusReason);
    QTest::keyClick(addField, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        const auto& fields = sheet->bloc()->state().customFields;
        // The list is checked for being empty before its last entry is read, since the field
        // arrives some time after the key.
        return !fields.isEmpty() && fields.last().name == QStringLiteral("Colour");
    }));

    // The flag is changed before the notice goes out, so a listener that asks the repository on
    // hearing it gets the same answer.
    repo->online = false;
    repo->connectivity.notify(false);
    ASSERT_TRUE(waitUntil([&] { return !sheet->bloc()->state().isOnline; }));
    pumpEvents(50ms);
    // The section is looked up again, since the form may have been rebuilt for the offline state
    // and the earlier pointer may no longer be valid.
    characteristics = shown<ProductCharacteristicsSection>();
    ASSERT_TRUE(characteristics);
    // Null means that the button is not built at all while offline, which is stronger than being
    // hidden or disabled.
    EXPECT_EQ(characteristics->addFieldButton(), nullptr);
    // The category box itself has to remain; it loses its add button and nothing more is checked.
    ASSERT_TRUE(characteristics->categories());
    EXPECT_EQ(characteristics->categories()->addButton(), nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
}

// A stored product with values chosen to disagree. A price of 15 on a cost of 10 would be a markup
// of 50, yet 12.5 is stored, and a quantity of 1234.5 needs both digit grouping and a decimal
// part.
OfflineProductEntity parked() {
    OfflineProductEntity p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Tea");
    p.sku = QStringLiteral("TEA-1");
    p.barcode = QStringLiteral("478");
    p.supplyPrice = 10;
    p.retailPrice = 15;
    p.profitMargin = 12.5;
    p.measurementUnitId = QStringLiteral("u1");
    p.shopId = QStringLiteral("elsewhere");
    p.quantity = 1234.5;
    p.description = QStringLiteral("<p>Old</p>");
    return p;
}

// Changes the name alone and checks that the other values make the trip through the form and back
// without damage.
TEST_F(EditorScreens, EditPageFillsOnceAndSavesTheStoredQuantity) {
    repo->offlineProduct = parked();
    repo->orderCount = 2;
    auto opening = showEditProductFlow(window.get(), QStringLiteral("p1"), repo, nullptr);
    auto* page = shown<EditProductPage>();
    ASSERT_TRUE(page);
    // The fields are read after the references have loaded, so a late refill that overwrote the
    // stored markup would be noticed.
    ASSERT_TRUE(waitUntil([&] { return page->bloc()->state().referencesStatus == S::success; }));
    EXPECT_EQ(page->markupInput()->text(), QStringLiteral("12.5"));  // the stored markup wins
    // Shown with a space between the groups. The save below must give 1234.5 again, so reading the
    // field has to undo the grouping.
    EXPECT_EQ(page->quantityInput()->text(), QStringLiteral("1 234.5"));
    // A product being edited may change its barcode, unlike one made from a scanned code in the
    // create sheet.
    EXPECT_FALSE(page->barcodeInput()->isReadOnly());
    // The keys are added behind the existing text, giving "Tea green".
    QTest::keyClicks(page->nameInput(), QStringLiteral(" green"));
    // Ctrl+S is sent to a field inside the page, so the shortcut must also work while someone is
    // typing.
    QTest::keyClick(page->nameInput(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(opening), EditProductOutcome::saved);
    // Exactly one update, so neither opening nor filling the form may write anything.
    ASSERT_EQ(repo->updates.size(), 1);
    EXPECT_EQ(repo->updates[0].name, QStringLiteral("Tea green"));
    EXPECT_EQ(repo->updates[0].quantity, Number(1234.5));
    // The text passes through the rich text editor and must come out as the same HTML when nobody
    // touched it.
    EXPECT_EQ(repo->updates[0].description, QStringLiteral("<p>Old</p>"));
}

// Asks for deletion twice: the first request is dismissed and must leave all as it was, the second
// is confirmed.
TEST_F(EditorScreens, EditPageDeletesOnlyAfterTheConfirmationNamingTheOrders) {
    repo->offlineProduct = parked();
    repo->orderCount = 2;
    auto deleting = showEditProductFlow(window.get(), QStringLiteral("p1"), repo, nullptr);
    auto* second = shown<EditProductPage>();
    ASSERT_TRUE(second);
    ASSERT_TRUE(waitUntil([&] { return second->bloc()->state().loadStatus == S::success; }));
    // Waits for a visible confirmation and returns null if none comes. It is needed twice, because
    // dismissing the first dialog destroys it.
    const auto confirmShown = [&] {
        CommonAlertDialog* confirm = nullptr;
        waitUntil([&] {
            for (auto* d : window->findChildren<CommonAlertDialog*>(QStringLiteral("productDeleteConfirm"))) {
                if (d->isVisible()) confirm = d;
            }
            return confirm != nullptr;
        });
        return confirm;
    };
    QTest::keyClick(second->nameInput(), Qt::Key_F8);
    // QPointer turns null by itself when the dialog is destroyed. The wait further down depends on
    // this; a plain pointer would be left dangling.
    QPointer<CommonAlertDialog> confirm = confirmShown();
    ASSERT_TRUE(confirm);
    ModalRoute* route = ModalRoute::of(confirm);
    ASSERT_NE(route, nullptr) << "an overlay inside the window";
    // The route's parent is the main window, so the confirmation is laid over it and is not a
    // separate top-level window.
    EXPECT_EQ(route->parentWidget(), window.get());
    // A tap beside it keeps the product.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
    // The click lands near the corner of the barrier, away from the dialog, and the dialog is gone
    // once the pointer is null.
    ASSERT_TRUE(waitUntil([&] { return confirm.isNull(); }));
    // Leaves time for an unwanted delete to happen before the checks that nothing did.
    pumpEvents(50ms);
    EXPECT_FALSE(deleting.isReady());
    EXPECT_EQ(repo->deletes, 0);
    EXPECT_TRUE(second->isVisible());

    // The same key is sent again, which also shows that the page still takes input after the
    // dismissal.
    QTest::keyClick(second->nameInput(), Qt::Key_F8);
    confirm = confirmShown();
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->findChildren<QLabel*>().size() > 0);
    // This is the one step in the test that is allowed to delete.
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return deleting.isReady(); }));
    EXPECT_EQ(QCoro::waitFor(deleting), EditProductOutcome::deleted);
    // The count is still 1 after two requests, so only the confirmed one reached the repository.
    EXPECT_EQ(repo->deletes, 1);
}

}  // namespace
}  // namespace tovix::test
