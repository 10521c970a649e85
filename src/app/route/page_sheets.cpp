/*
 * Holds a fixed table of the shell's pages and of what each one can open over itself, with the
 * keys, buttons and rows that open and close it. Small helpers create an entry by its way of
 * opening, build() adds the exceptions and groups the entries by route, and the two public
 * functions read the finished table. The entries are plain descriptions tied to widgets by object
 * name, so renaming a widget or moving a shortcut in a page needs the same change here.
 */
#include "app/route/page_sheets.h"

#include "app/route/app_router.h"

namespace tovix::app {

namespace {

// The three helpers set only the name and one way of opening; everything else keeps the struct's
// defaults, so Escape closes the sheet unless build() says otherwise. An empty name means that no
// widget name is recorded for it.
PageSheet byKey(QString name, QKeySequence key) {
    PageSheet s;
    s.name = std::move(name);
    s.key = std::move(key);
    return s;
}

PageSheet byButton(QString name, QString button) {
    PageSheet s;
    s.name = std::move(name);
    s.button = std::move(button);
    return s;
}

PageSheet byRow(QString name, QString list) {
    PageSheet s;
    s.name = std::move(name);
    s.row = std::move(list);
    return s;
}

// Changes the given sheet in place and returns it, so it can be used inside the list below, where
// the initializer copies it. It takes an lvalue, so the sheet must be a named local; the
// temporaries from byButton cannot be passed.
PageSheet& needing(PageSheet& s, const char* what) {
    s.needs = QString::fromLatin1(what);
    return s;
}

QList<PageSheets> build() {
    const QKeySequence ctrlL(Qt::CTRL | Qt::Key_L);
    const QKeySequence ctrlD(Qt::CTRL | Qt::Key_D);

    // Can be opened by key or by button. Since it has a key, toggles refers to the key: a second
    // Ctrl+L closes the panel.
    PageSheet catalogFilter = byKey(QStringLiteral("catalogFilterPanel"), ctrlL);
    catalogFilter.button = QStringLiteral("catalogFilterButton");
    catalogFilter.toggles = true;
    PageSheet tableSettings = byButton(QStringLiteral("tableColumnsDialog"), QStringLiteral("catalogTableSettingsButton"));
    // The dialog runs its own loop, so the call that opens it does not return until it closes;
    // whoever opens it has to arrange the closing beforehand.
    tableSettings.blocking = true;
    tableSettings.closeButton = QStringLiteral("tableColumnsClose");

    PageSheet productDetails = byRow(QStringLiteral("productDetailsSheet"), QStringLiteral("catalogProductView"));
    productDetails.closeButton = QStringLiteral("productDetailsClose");
    PageSheet priceTags = byButton(QStringLiteral("priceTagPrintDialog"), QStringLiteral("priceTagButton"));
    // Refers to the product details by name, because the price-tag button lies on that sheet and
    // not on the page. The details have to be opened first, and their name must be set before this
    // line.
    priceTags.over = productDetails.name;
    priceTags.closeButton = QStringLiteral("priceTagBack");

    // Has no key, so toggles refers to the button. Escape leaves it open, which makes a second
    // click on the button the recorded way to close it.
    PageSheet customersFilter = byButton(QStringLiteral("customersFilterPanel"), QStringLiteral("customersFilterButton"));
    customersFilter.escapeCloses = false;
    customersFilter.toggles = true;
    // Shares its object name and close button with the catalogue's dialog, but is not marked as
    // blocking here.
    PageSheet customersColumns = byButton(QStringLiteral("tableColumnsDialog"), QStringLiteral("customersColumnSettings"));
    customersColumns.closeButton = QStringLiteral("tableColumnsClose");

    PageSheet debtFilter = byKey(QStringLiteral("debtFilterPanel"), ctrlL);
    debtFilter.button = QStringLiteral("debtFilterButton");
    debtFilter.toggles = true;
    // The key is recorded without a widget name, so there is no object to look for after pressing
    // it. The sales page's period below is entered the same way.
    PageSheet debtPeriod = byKey(QString(), ctrlD);
    PageSheet debtBulk = byKey(QStringLiteral("bulkRepaymentSheet"), QKeySequence(Qt::CTRL | Qt::Key_B));
    debtBulk.button = QStringLiteral("debtBulkButton");

    // Only Ctrl+L opens and closes this one: no button is recorded and Escape does not close it.
    PageSheet salesFilter = byKey(QStringLiteral("salesFilter"), ctrlL);
    salesFilter.toggles = true;
    salesFilter.escapeCloses = false;
    PageSheet salesPeriod = byKey(QString(), ctrlD);
    PageSheet salesReport = byKey(QStringLiteral("salesReportDialog"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PageSheet salesOrder = byRow(QStringLiteral("orderPage"), QStringLiteral("salesOrders"));
    salesOrder.needs = QStringLiteral("a sale in the period shown");

    PageSheet language = byButton(QStringLiteral("languageMenu"), QStringLiteral("languageDropdown"));
    language.outsideClickCloses = true;

    // A bare letter without a modifier, unlike the shortcuts of the pages above; the line
    // discount's key is one too.
    PageSheet payment = byKey(QString(), QKeySequence(Qt::Key_L));
    PageSheet lineDiscount = byKey(QString(), QKeySequence(Qt::Key_S));
    PageSheet clearCart = byButton(QString(), QStringLiteral("sale_cart_clear"));
    PageSheet groceryLine = byRow(QStringLiteral("groceryItemSheet"), QStringLiteral("groceryCartList"));
    PageSheet groceryClear = byButton(QString(), QStringLiteral("grocery_clear_button"));
    PageSheet groceryMenu = byButton(QStringLiteral("groceryActionMenu"), QStringLiteral("grocery_action_menu_button"));
    // The button that opens the menu also closes it.
    groceryMenu.closeButton = QStringLiteral("grocery_action_menu_button");

    // Each entry gives the route, its sheets and the page it is opened from. An empty third value
    // marks a page reached on its own, while the import draft and the application details name the
    // page that leads to them.
    return {
        {routes::dashboardPage, {}, {}},
        {routes::catalog, {catalogFilter, tableSettings, productDetails, priceTags}, {}},
        {routes::productImport, {}, {}},
        {routes::productImportDraft, {}, routes::productImport},
        {routes::newSale,
         {needing(payment, "a line in the cart"), needing(lineDiscount, "a marked line in the cart, and the right to its price"), byButton(QString(), QStringLiteral("hotkeySheetButton")),
          byButton(QString(), QStringLiteral("seller_chip_add")), byButton(QString(), QStringLiteral("sale_parked_button")),
          byButton(QString(), QStringLiteral("sale_return_button")), byButton(QString(), QStringLiteral("sale_cashbox_button")),
          byButton(QString(), QStringLiteral("customer_create")), needing(clearCart, "a line in the cart")},
         {}},
        {routes::grocerySale,
         {needing(groceryLine, "a line in the cart"), needing(groceryClear, "a line in the cart"), groceryMenu,
          byButton(QStringLiteral("groceryClientSection"), QStringLiteral("grocery_client_button")),
          byButton(QStringLiteral("groceryTotalDiscountSection"), QStringLiteral("grocery_cheque_discount_button"))},
         {}},
        {routes::allSales, {salesFilter, salesPeriod, salesReport, salesOrder}, {}},
        {routes::customersList, {customersFilter, customersColumns, byRow(QStringLiteral("customerDetailsSheet"), QStringLiteral("customersTableView"))}, {}},
        {routes::clientsDebt, {debtFilter, debtPeriod, debtBulk, byRow(QStringLiteral("debtDetailsSheet"), QStringLiteral("debtsList"))}, {}},
        {routes::profileSettings, {language}, {}},
        {routes::equipmentSettings, {}, {}},
        {routes::applications, {}, {}},
        {routes::applicationDetails, {}, routes::applications},
    };
}

}  // namespace

const QList<PageSheets>& pageSheets() {
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. Later calls return the same list.
    static const QList<PageSheets> table = build();
    return table;
}

// Compares routes exactly and returns the first match. Null means the route is not in the table,
// which differs from a listed page without sheets: the import draft gives an entry with an empty
// list.
const PageSheets* pageSheetsOf(const QString& route) {
    for (const auto& page : pageSheets()) {
        if (page.route == route) return &page;
    }
    return nullptr;
}

}  // namespace tovix::app
