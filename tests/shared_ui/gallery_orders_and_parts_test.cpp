// Renders the order cards and lines, the column settings dialog, tooltips, loaders,
// decorations, buttons, flash cards, the popup menu and the gift card entry to PNG files under
// the build folder ("gallery/shared_ui") for a reviewer to look at.

#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/buttons/widget_button.h"
#include "core/shared_ui/dialogs/add_gift_card.h"
#include "core/shared_ui/fields/custom_text_field.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/parts/decorations.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/parts/popup_menu.h"
#include "core/shared_ui/status/outbound_status.h"
#include "core/shared_ui/table/table_columns_settings_dialog.h"
#include "core/shared_ui/tooltip/custom_tool_tip.h"
#include "shared/presentation/widgets/orders/order_item_widget.h"
#include "shared/presentation/widgets/orders/order_line_rows.h"

#include "coro_test.h"
#include "kit_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using S = OutboundEntityStatus;

class KitGalleryTest : public test::KitTest {
protected:
    // The status source is set statically, not per widget, so it is cleared after each test to
    // keep one test's statuses out of the next.
    void TearDown() override {
        EntityStatusSources::setSource({});
        KitTest::TearDown();
    }
    // The settle time is a parameter because some pictures need a longer rest, while others have
    // to catch a movement before it goes on.
    static void save(QWidget* w, const QString& name, std::chrono::milliseconds settle = 300ms) {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../gallery/shared_ui");
        QDir().mkpath(folder);
        test::pumpEvents(settle);
        const QString file = QDir(folder).filePath(name + ".png");
        ASSERT_TRUE(w->grab().save(file)) << file.toStdString();
        // A size above 500 bytes is the sole automatic check on the picture; whether it looks
        // right is left to the person who opens it.
        EXPECT_GT(QFileInfo(file).size(), 500) << file.toStdString();
    }
    // Sizes the window and installs the layout that the test fills. Call it once per test, since a
    // widget takes a single layout. The background is tied to the object name, so it colours the
    // page and not the widgets on it.
    QVBoxLayout* page(QSize size, const QString& background = "#F5F5F5") {
        window->resize(size);
        window->setObjectName("galleryPage");
        window->setStyleSheet(QString("#galleryPage { background: %1; }").arg(background));
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(32, 32, 32, 32);
        column->setSpacing(16);
        return column;
    }
};

// A source whose statuses stand still: current() always has a snapshot, and subscribe() drops the
// callback and returns an empty subscription. No change is ever announced, so the snapshot has to
// be filled before the cards read it.
struct StaticReader : EntityStatusSource {
    EntityStatusSnapshot snapshot;
    std::optional<EntityStatusSnapshot> current() const override { return snapshot; }
    Subscription subscribe(std::function<void(const EntityStatusSnapshot&)>) override { return {}; }
};

// The sign of loyalty chooses the side: 2500 is stored as income 2500, -2500 as outcome 2500, and
// 0 leaves both at 0, so neither amount is negative. A discounted order also gets one returned
// unit, and parkStatus stays unset unless a text is given.
OrderEntity order(const QString& id, const QString& number, double total, bool discount, double loyalty,
                  const QString& park = {}) {
    OrderEntity o;
    o.id = id;
    o.orderNumber = number;
    if (!park.isEmpty()) o.parkStatus = park;
    OrderDetailEntity d;
    d.totalProductsMeasurementValue = 5;
    d.totalServicesMeasurementValue = 1;
    d.totalReturnedMeasurementValue = discount ? 1 : 0;
    d.totalPrice = total;
    d.hasDiscount = discount;
    d.loyaltyBalanceIncome = loyalty > 0 ? loyalty : 0;
    d.loyaltyBalanceOutcome = loyalty < 0 ? -loyalty : 0;
    ShopEntity shop;
    shop.name = "Chilonzor branch";
    d.shop = shop;
    OrderCustomerEntity customer;
    customer.firstName = "Aziz";
    d.customer = customer;
    o.orderDetail = d;
    return o;
}

// Cards and line rows as the lists paint them: one view, the kit's delegate on every row.
QListView* listOf(QAbstractItemModel* model, QStyledItemDelegate* delegate, QListView* view) {
    // Neither setModel() nor setItemDelegate() takes ownership. The callers therefore give the
    // model the window as parent and the delegate the view, which is why the view is created first
    // and passed in.
    view->setModel(model);
    view->setItemDelegate(delegate);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet("QListView { background: transparent; }");
    // Without tracking, the viewport gets move events only while a button is held, and the hover
    // looks in the pictures would not appear.
    view->setMouseTracking(true);
    return view;
}

TEST_F(KitGalleryTest, OrderCards) {
    auto reader = std::make_shared<StaticReader>();
    reader->snapshot.set(OutboundEntityKind::order, "o-1", S::synced);
    reader->snapshot.set(OutboundEntityKind::order, "o-2", S::failed);
    reader->snapshot.set(OutboundEntityKind::order, "o-3", S::sending);
    // The lambda holds its own share of the reader, so the reader lives as long as the source
    // stays set, which is until TearDown().
    EntityStatusSources::setSource([reader] { return reader; });
    auto* column = page({1000, 1000});
    // Only an id and a number are set, so this card has to be painted without any order detail.
    OrderEntity bare;
    bare.id = "o-5";
    bare.orderNumber = "1045";
    // The rows vary what a card can carry: points earned, a discounted return with points spent, a
    // note in place of a customer, an expired parked order and the bare one. Only o-1 to o-3 have
    // a status in the snapshot, so the last two show a card without one.
    const QList<OrderCard> shown{
        {order("o-1", "1041", 125000, false, 2500), false, "Sale", "Aziz Karimov", "2026-03-01 10:15:00", {}},
        {order("o-2", "1042", 98000, true, -2500), false, "Return", "Aziz Karimov", "2026-03-01 11:02:41", {}},
        {order("o-3", "1043", 15000, false, 0), false, "Sale", {}, "2026-03-02 09:00:00", "Fiscal data not received"},
        {order("o-4", "1044", 42000, false, 0, "expired"), true, "Postponed", "Dilnoza", "2026-03-02 12:30:00", {}},
        {bare, true, "Postponed", {}, "2026-03-02 12:31:00", {}},
    };
    auto* model = new QStandardItemModel(window.get());
    for (const auto& c : shown) {
        auto* item = new QStandardItem;
        // The whole card travels as one value under CardRole, the role the list's delegate is
        // built around; the item gets no display text.
        item->setData(QVariant::fromValue(c), OrderItemWidget::CardRole);
        model->appendRow(item);
    }
    auto* view = new QListView;
    column->addWidget(listOf(model, new OrderItemWidget(view), view));
    showWindow();
    // Puts the mouse over the first card, so that one is painted hovered beside the others at
    // rest. The rectangle of a row is usable only once the view is laid out, hence after
    // showWindow().
    QTest::mouseMove(view->viewport(), view->visualRect(model->index(0, 0)).center());
    save(window.get(), "order_cards");
}

// The placeholder cards a list shows while it reads, under the kit's shimmer, mid-sweep.
TEST_F(KitGalleryTest, OrderCardPlaceholders) {
    auto* column = page({1000, 520});
    auto* model = new QStandardItemModel(window.get());
    for (int i = 0; i < 3; ++i) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(OrderCard{OrderEntity{}, false, "title", {}, {}, {}}), OrderItemWidget::CardRole);
        model->appendRow(item);
    }
    auto* view = new QListView;
    auto* shimmer = new MakeShimmer(listOf(model, new OrderItemWidget(view), view), true);
    column->addWidget(shimmer);
    showWindow();
    // Waits for the sweep to near its middle and then saves with no settle time, because the usual
    // 300 ms would let the band run on and the picture would no longer show mid-sweep.
    ASSERT_TRUE(test::waitUntil([&] { return shimmer->phase() > 0.45; }, 3s));
    save(window.get(), "order_cards_loading", 0ms);
}

// The article number is made from the total, so lines with different totals can be told apart: a
// total of 42000 leaves 126 when divided by 997, giving "SKU-126". The product and one seller are
// always set, which callers rely on when they change them afterwards.
OrderItemEntity line(const QString& name, double qty, double total, double price) {
    OrderItemEntity i;
    ProductEntity p;
    p.name = name;
    p.sku = "SKU-" + QString::number(int(total) % 997);
    p.barcode = "478000" + QString::number(int(price) % 1000);
    MeasurementUnitEntity unit;
    unit.shortName = "pcs";
    unit.precision = "1";
    p.measurementUnit = unit;
    i.product = p;
    i.measurementValue = qty;
    i.totalPrice = total;
    i.price = price;
    SellersEntity seller;
    SellerEntity who;
    who.name = "Malika";
    seller.seller = who;
    i.sellers = QList<SellersEntity>{seller};
    return i;
}

TEST_F(KitGalleryTest, OrderLines) {
    auto* column = page({960, 860}, "white");
    column->setContentsMargins(32, 96, 32, 32);  // room for the tooltip above the first row
    // The numbers agree with each other: 4 at 12000 make 48000, and 12.5 percent off takes 6000
    // away, which leaves the total of 42000. Keep them in step when changing one.
    OrderItemEntity discounted = line("Milk 3.2% 1 l", 4, 42000, 12000);
    discounted.discountPercent = 12.5;
    // Two codes on this line alone, so it is the row whose marking codes can be hovered below.
    discounted.markingCodes = QList<QString>{"0104600439931256", "0104600439931257"};
    // A pure return: nothing sold and two pieces back at 8000, hence a total of -16000. The row
    // below carries the quantity as -2 to match.
    OrderItemEntity returned = line("Bread, white", 0, -16000, 8000);
    returned.returnedMeasurementValue = 2;
    returned.salePrice = 8000;
    OrderItemEntity wholesale = line("Sugar 1 kg, a very long product name that has to be cut short", 10, 120000, 12000);
    wholesale.usedWholesalePrice = true;
    OrderItemEntity free = line("Gift wrapping", 1, 5000, 5000);
    // The product is optional, and the arrow is allowed only because line() has filled it. The
    // seller list is then emptied to show a line without one.
    free.product->freePrice = true;
    free.sellers.reset();
    auto* model = new OrderLineRowsModel(window.get());
    model->setRows({{discounted, 4}, {returned, -2, true}, {wholesale, 10, false, true, true}, {free, 1, false, true, false, false}}, "UZS", "SALE");
    auto* view = new QListView;
    auto* rows = new ProductItem(view);
    column->addWidget(listOf(model, rows, view));
    showWindow();
    // The rectangle comes from the delegate, which paints the codes itself, so there is no child
    // widget to hover. It is asked for after the window is shown, when the row has a place.
    QTest::mouseMove(view->viewport(), rows->markingCodesRect(model->index(0, 0)).center());
    // The bubble need not open at once, so the picture waits until the delegate reports one.
    ASSERT_TRUE(test::waitUntil([&] { return rows->markingCodesBubble() != nullptr; }));
    save(window.get(), "order_lines_with_tooltip");
}

TEST_F(KitGalleryTest, ColumnSettingsDialog) {
    showWindow();
    auto* header = new QLabel("Show images    Show stock");
    header->setFixedHeight(91);
    header->setStyleSheet("background: #F5F5F5; border-radius: 16px; padding: 16px;");
    TableColumnsSettingsDialog dialog("Table settings",
                                      {{"name", "Name", true}, {"sku", "SKU", true}, {"barcode", "Barcode", false}, {"price", "Retail price", true}, {"stock", "Stock", true}},
                                      header, false, window.get());
    dialog.resize(784, 720);
    dialog.show();
    save(&dialog, "table_columns_dialog");
    // The drag events are sent to the list and not to the row. A row's geometry() is in its
    // parent's coordinates, so its centre can be used as a point in the list without mapping.
    QWidget* list = dialog.row(0)->parentWidget();
    // Row 2 is "Barcode", the one column that starts switched off, so the second picture differs
    // from the first in this box as well as in the drag.
    QTest::mouseClick(dialog.rowCheckBox(2), Qt::LeftButton);
    const QPoint from = dialog.row(0)->geometry().center();
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    // The pointer goes down in two moves, 30 and then 70 from the start, so the list sees a
    // movement under way and not one jump.
    QTest::mouseMove(list, from + QPoint(0, 30));
    QTest::mouseMove(list, from + QPoint(0, 70));
    save(&dialog, "table_columns_dialog_dragging");
    // The button is released only after the picture, since releasing it first would end the drag
    // that the picture is meant to show.
    QTest::mouseRelease(list, Qt::LeftButton, {}, from + QPoint(0, 70));
}

TEST_F(KitGalleryTest, TooltipsTipsAndFlashCards) {
    auto* column = page({1390, 900}, "white");
    // The top margin of 560 pushes the content down and keeps the upper part of the page free for
    // the four flash cards.
    column->setContentsMargins(32, 560, 32, 32);
    auto* row = new QHBoxLayout;
    auto* aboveChild = new QLabel("Hover me");
    auto* above = new CustomToolTip(aboveChild, "Paid through the payment service");
    row->addWidget(above);
    row->addSpacing(200);
    auto* belowChild = new QLabel("And me");
    auto* below = new CustomToolTip(belowChild, "Shown below", true);
    row->addWidget(below);
    row->addStretch();
    column->addLayout(row);
    column->addSpacing(60);
    auto* tip = new TipWidget("How are points counted?", "Every 1 000 spent gives one point; points are added once the order reaches the server.");
    tip->setFixedWidth(520);
    column->addWidget(tip);
    column->addStretch();
    showWindow();
    // The bubbles are opened by call because one mouse can't hover over two children at a time,
    // and the picture needs both.
    above->showBubble();
    below->showBubble();
    // Stacks the cards by hand: each is moved to y, which then grows by the card's height plus a
    // gap of 16.
    int y = AppFlashBar::kTopMargin;
    for (auto type : {FlashBarType::success, FlashBarType::error, FlashBarType::warning, FlashBarType::info}) {
        auto* bar = AppFlashBar::show(window.get(), toString(type) + ": the receipt could not be printed", type);
        // Gives a card time to come in before it is moved. Four waits of 600 ms put the picture
        // about 2.4 seconds after the first card, so that card has to stay up at least that long.
        test::pumpEvents(600ms);
        bar->move(bar->x(), y);
        y += bar->height() + 16;
    }
    save(window.get(), "tooltips_tip_flash_cards", 50ms);
}

TEST_F(KitGalleryTest, LoadersAndPlaceholders) {
    auto* column = page({1100, 900}, "white");
    auto* spinners = new QHBoxLayout;
    // The widgets are created without a parent. They pass to the window when the layout holding
    // them is added to the page's column.
    spinners->addWidget(new AppLoadingIndicator(24));
    spinners->addWidget(new AppLoadingIndicator(40, QColor(0xEB, 0x57, 0x57)));
    spinners->addWidget(new LoadingAnimation);
    spinners->addWidget(new MainLoader, 1);
    column->addLayout(spinners);
    auto* rows = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows);
    for (int i = 0; i < 3; ++i) {
        auto* placeholder = new QLabel(QString("Placeholder row %1 with a price").arg(i + 1));
        placeholder->setFixedHeight(40);
        // Text and background share one colour, so the words can't be read and the row appears as
        // a plain bar under the shimmer.
        placeholder->setStyleSheet("background: #333333; border-radius: 12px; color: #333333;");
        rowsColumn->addWidget(placeholder);
    }
    auto* shimmer = new MakeShimmer(rows, true);
    shimmer->setFixedHeight(160);
    column->addWidget(shimmer);
    auto* covered = new QLabel("Products of the catalogue");
    covered->setAlignment(Qt::AlignCenter);
    covered->setStyleSheet("background: #EEF5FC; border-radius: 16px; font-size: 20px;");
    auto* overlay = new LoadingOverlayWidget(covered, true, 16);
    overlay->setFixedHeight(140);
    column->addWidget(overlay);
    column->addWidget(new EmptyCart("The cart is empty", "Scan a product or find it by name", true));
    showWindow();
    save(window.get(), "loaders_and_placeholders", 700ms);

    // A separate top-level widget on the stack, so it is shown and saved by itself after the page.
    ErrorPage error;
    error.resize(800, 500);
    // The rule matches by object name, which isn't set here, so it depends on the page naming
    // itself "errorPage".
    error.setStyleSheet("#errorPage { background: white; }");
    // A plain QWidget subclass doesn't paint a style sheet background by itself; this attribute
    // makes it do so.
    error.setAttribute(Qt::WA_StyledBackground);
    error.show();
    save(&error, "error_page");
}

TEST_F(KitGalleryTest, ButtonsDecorationsAndBadges) {
    QTemporaryDir cache;
    ImageCache::instance().setFolder(cache.filePath("images"));
    // QImage::save() doesn't create folders, so the cache folder has to exist before the picture
    // is written into it.
    QDir().mkpath(cache.filePath("images"));
    QImage picture(120, 90, QImage::Format_ARGB32);
    picture.fill(QColor(0x6F, 0xCF, 0x97));
    picture.save(cache.filePath("images/product.png"));

    auto* column = page({1200, 900}, "white");
    auto* buttons = new QHBoxLayout;
    const QColor blue(0x1F, 0x78, 0xFF);
    auto* normal = new CustomButton("Pay", blue, Qt::white);
    auto* withKey = new CustomButton("Pay", blue, Qt::white);
    auto* key = new QLabel("F9");
    key->setStyleSheet("background: rgba(255,255,255,0.25); color: white; border-radius: 6px; padding: 2px 6px;");
    withKey->setTrailing(key);
    auto* loading = new CustomButton("Pay", blue, Qt::white);
    loading->setLoading(true);
    auto* disabled = new CustomButton("Pay", blue, Qt::white);
    disabled->setDisabledLook(true);
    auto* cancel = new CustomButton("Cancel", QColor(0xF5, 0xF5, 0xF5), QColor(0x49, 0x93, 0xDD));
    // All five get the same size, so the states can be compared side by side.
    for (auto* b : {normal, withKey, loading, disabled, cancel}) {
        b->setFixedSize(180, 56);
        buttons->addWidget(b);
    }
    buttons->addWidget(new CircularButton());
    buttons->addWidget(new CircularButton(AppIcons::close()));
    buttons->addStretch();
    column->addLayout(buttons);

    auto* more = new QHBoxLayout;
    more->addWidget(new DownloadTableButton);
    auto* filterOpen = new FilterButton;
    filterOpen->setOpen(true);
    more->addWidget(new FilterButton);
    more->addWidget(filterOpen);
    more->addWidget(new DisabledButton(new QLabel("Unavailable")));
    more->addWidget(new AppTextButton("Forgot the password?", blue));
    more->addStretch();
    column->addLayout(more);

    auto* small = new QHBoxLayout;
    small->setSpacing(16);
    small->addWidget(new Circle(QColor(0xF2, 0xC9, 0x4C)));
    small->addWidget(new Circle(blue));
    small->addWidget(new Circle(QColor(0x6F, 0xCF, 0x97)));
    small->addWidget(new TagIcon(QColor(0xEB, 0x57, 0x57), 32));
    small->addWidget(new TovixPayBadge);
    for (auto s : {S::synced, S::sending, S::blocked, S::failed, S::blockedByConflict, S::notQueued}) small->addWidget(new OutboundStatusIcon(s));
    // The file lies inside the cache folder, so it is opened and shown. The next two, a network
    // share and an empty path, end in the placeholder.
    auto* image = new CustomCachedNetworkImage(cache.filePath("images/product.png"), 120, 90);
    small->addWidget(image);
    small->addWidget(new CustomCachedNetworkImage("\\\\server\\share\\p.png", 120, 90));
    small->addWidget(new CustomCachedNetworkImage("", 120, 90));
    small->addStretch();
    column->addLayout(small);

    auto* tiles = new QHBoxLayout;
    auto* info = new QLabel("?");
    tiles->addWidget(new PaymentDetails("Cash received today", "1 250 000 UZS"));
    // The long title and the tooltip in this tile contrast with the short, plain one before it.
    tiles->addWidget(new PaymentDetails("Debt payments of the customers of this shop", "320 000 UZS", QColor(0xEB, 0x57, 0x57),
                                        AppIcons::card(), new CustomToolTip(info, "Paid later")));
    auto* bordered = new DashedBorder(new QLabel("  Drop a file here  "));
    bordered->setFixedSize(240, 80);
    tiles->addWidget(bordered);
    tiles->addStretch();
    column->addLayout(tiles);
    column->addWidget(new DottedLine);
    auto* toggles = new QLabel("Print receipts · Ask before printing");
    column->addWidget(new SettingsSectionRow("Receipts", toggles));
    column->addWidget(new SettingsDivider);
    column->addWidget(new SettingsSectionRow("Language", new QLabel("English")));
    column->addStretch();
    showWindow();
    // The picture is loaded after the widget is built, so the test waits for it; otherwise the
    // page might be saved with the image still loading.
    ASSERT_TRUE(test::waitUntil([&] { return image->phase() == CustomCachedNetworkImage::Phase::image; }));
    save(window.get(), "buttons_decorations_badges", 400ms);
    // Lets go of the folder while the temporary directory still exists, because the shared cache
    // outlives this test.
    ImageCache::instance().setFolder({});
}

TEST_F(KitGalleryTest, PopupMenuAndGiftCard) {
    auto* column = page({1390, 700}, "white");
    // The stretch comes first, so the button ends up at the bottom with the page free above it.
    column->addStretch();
    auto* button = new QLabel("  Sync: 3 waiting  ");
    button->setFixedSize(200, 48);
    button->setStyleSheet("background: #F5F5F5; border-radius: 16px;");
    auto* menu = new QLabel("  3 orders are waiting to be sent  ");
    menu->setStyleSheet("font-size: 16px;");
    menu->setWordWrap(true);
    auto* popup = new CustomPopupMenu(button, menu, {16, -202, 1390 - 240, 181});
    column->addWidget(popup, 0, Qt::AlignLeft);
    showWindow();
    // The menu opens on hover: the pointer is put inside the button, which is 200 by 48, and no
    // click is sent.
    QTest::mouseMove(popup, QPoint(50, 20));
    ASSERT_TRUE(test::waitUntil([&] { return popup->isOpen(); }));
    save(window.get(), "popup_menu_open");

    QDialog host(window.get());
    host.setStyleSheet("QDialog { background: white; }");
    auto* body = new AddGiftCard(false, &host);
    auto* hostLayout = new QVBoxLayout(&host);
    // Without margins the gift card entry fills the dialog to its edges.
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(body);
    host.resize(768, 320);
    host.show();
    save(&host, "gift_card_empty");
    // One entry goes through the three pictures in order: empty, typed, loading. The code typed
    // here is still in the field when loading is switched on, so the steps can't be swapped.
    QTest::keyClicks(body->field()->input(), "GC-2026-0042");
    save(&host, "gift_card_typed");
    body->setLoading(true);
    save(&host, "gift_card_loading");
}

}  // namespace
}  // namespace tovix
