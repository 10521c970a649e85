/*
 * Holds the search index to one measure: it must answer as the plain conditions on the tables do.
 * Many tests ask the same question along SearchPath::indexed and SearchPath::tables, over random
 * or hand-built catalogues that are changed between questions. Others compare what the writes left
 * in the index with a rebuild from the tables, or damage a closed file and open it again. Writes
 * can leave products pending until a catch-up brings their index rows up to date, so several tests
 * read both before and after it.
 */
#include "product_store_fixture.h"

#include "core/database_sqlite/daos/product_search_sql.h"
#include "core/database_sqlite/daos/company_currency_dao.h"
#include "core/database_sqlite/search_index.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace tovix::test {
namespace {

// Letters chosen so that random words share pieces: Cyrillic and Latin in both cases, digits,
// the LIKE wildcards, quotes and the line break that joins additional barcodes in the index.
const QString kLetters = QStringLiteral("абвАБВёЁжЖabcABCz019%_'\"\n ");

// Carries a random generator of fixed seed. GoogleTest builds a new fixture object for each test,
// so a test draws the same sequence in each run of one build. A draw added or taken out changes
// the products and searches drawn after it, and with them what the counters at the tests' ends
// see.
class SearchIndexEquivalenceTest : public ProductStoreTest {
protected:
    std::mt19937 rng{20261216};

    // Gives 0 to n - 1, so n has to be at least 1: for 0 the range would run from 0 to -1, which
    // the distribution does not allow.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool coin(int percent = 50) { return below(100) < percent; }
    // The length runs from shortest to longest, both included: word(2, 9) draws 2 + below(8), so 2
    // to 9 letters. The letters include the space and the line break, so a word may have a gap in
    // it or be blank.
    QString word(int shortest, int longest) {
        QString out;
        const int n = shortest + below(longest - shortest + 1);
        for (int i = 0; i < n; ++i) out += kLetters[below(int(kLetters.size()))];
        return out;
    }
    // At 80 percent about one product in five lacks the text, so the conditions have to cope with
    // missing texts beside present ones.
    std::optional<QString> maybeWord(int percent = 80) {
        if (!coin(percent)) return std::nullopt;
        return word(2, 9);
    }

    // The number settles the id alone; the rest is drawn anew. A second call with the same number
    // is therefore another state of the same product, which is how the tests below rewrite stored
    // rows.
    ProductSnapshot randomProduct(int i) {
        ProductSnapshot p;
        auto& r = p.product;
        r.id = QStringLiteral("p%1").arg(i);
        r.name = maybeWord(90);
        r.baseName = maybeWord(30);
        r.sku = maybeWord(60);
        r.barcode = maybeWord(70);
        // Five days for hundreds of products: many share a creation date, so a page in that order
        // depends on how ties are broken as well. The day is padded to two digits, as in
        // 2024-01-03.
        r.createdAt = QStringLiteral("2024-01-%1").arg(1 + below(5), 2, 10, QLatin1Char('0'));
        r.productTypeId = QString::fromLatin1(coin(80) ? kProductTypeProduct : (coin() ? kProductTypeService : kProductTypeKit));
        r.deleted = coin(10);
        r.isArchived = coin(10);
        r.isScalable = coin(20);
        r.brandName = maybeWord(50);
        for (int b = below(3); b > 0; --b) p.barcodes.push_back({r.id, word(3, 8), {}});
        for (const char* shop : {"s1", "s2", "s3"}) {
            if (!coin(70)) continue;
            // Runs from -2 to 4, and the active amount is the same or one less, so -3 to 4. Zero
            // and negative stock are thus common, which is where the stock conditions part.
            const double total = below(7) - 2;
            p.shopStocks.push_back(stock(QString::fromLatin1(shop), coin() ? total : total - 1, total));
            p.shopPrices.push_back(price(QString::fromLatin1(shop), double(below(5) * 10), double(below(4) * 5)));
        }
        // A row that names no shop, with an active amount of -1 to 1 beside a total of 1.
        if (coin(10)) p.shopStocks.push_back(stock(std::nullopt, below(3) - 1, 1));
        if (coin(60)) p.categories = {{r.id, QStringLiteral("c%1").arg(below(3)), word(1, 4)}};
        for (int u = below(3); u > 0; --u) p.suppliers.push_back({r.id, QStringLiteral("u%1").arg(below(3)), {}, word(1, 4)});
        return p;
    }

    // A piece of `shortest` to six characters of a text of one of the first products that has
    // one, without spaces; empty if none has.
    QString piece(const QList<ProductSnapshot>& products, int shortest = 3) {
        // A draw that gives no usable text is tried again, up to 50 times, so a catalogue with few
        // texts ends in an empty string and not in an endless loop.
        for (int attempt = 0; attempt < 50; ++attempt) {
            const auto& r = products[below(int(products.size()))].product;
            const std::optional<QString> source = coin(25) ? r.sku : (coin(25) ? r.barcode : r.name);
            if (!source || source->size() < shortest) continue;
            // For a text of 5 characters and shortest 3 the start is 0, 1 or 2 and the length 3 to
            // 6. mid() stops at the end of the text, so a start of 2 still leaves 3 characters.
            QString out = source->mid(below(int(source->size()) - shortest + 1), shortest + below(7 - shortest));
            if (out.contains(QLatin1Char(' ')) || out.size() < shortest) continue;
            return coin(30) ? out.toUpper() : out;
        }
        return {};
    }

    // A search text: pieces of stored texts, in another case at times, or random letters.
    QString randomText(const QList<ProductSnapshot>& catalogue) {
        QStringList words;
        for (int w = 1 + below(3); w > 0; --w) {
            const auto& r = catalogue[below(int(catalogue.size()))].product;
            const std::optional<QString> source = coin(25) ? r.sku : (coin(25) ? r.barcode : r.name);
            // Random letters stand in for a product without the chosen text, and for one word in
            // five besides. The joined result can be empty, if the pieces were blank, and is then
            // a search without words.
            QString piece = word(1, 4);
            if (source && !source->trimmed().isEmpty() && coin(80)) {
                const QString s = source->trimmed();
                const int from = below(int(s.size()));
                piece = s.mid(from, 1 + below(5)).trimmed();
            }
            if (coin(30)) piece = piece.toUpper();
            if (!piece.isEmpty()) words.push_back(piece);
        }
        return words.join(QLatin1Char(' '));
    }

    // Written as the store writes over time: a first import, replaced and renamed rows,
    // removed barcodes, products marked deleted and products removed.
    QList<ProductSnapshot> fillCatalogue() {
        QList<ProductSnapshot> all;
        for (int i = 0; i < 240; ++i) all.push_back(randomProduct(i));
        store(all);
        QList<ProductSnapshot> changed;
        for (int i = 0; i < 60; ++i) {
            // The same product may be drawn twice. Both states go into the second write, and the
            // list keeps the later one.
            ProductSnapshot p = randomProduct(below(240));
            changed.push_back(p);
            // Ids are p and the number, so p17 is found at index 17.
            all[p.product.id.mid(1).toInt()] = p;
        }
        store(changed);
        QStringList gone;
        for (int i = 0; i < 10; ++i) gone.push_back(all[below(240)].product.id);
        // The first five stay as rows marked deleted; the other five are taken out of the list
        // given to clearExcept, which removes what is not named. A product drawn into both halves
        // is marked first and removed after.
        runTask(dao->markDeleted(gone.mid(0, 5)));
        QSet<QString> keep;
        for (const auto& p : all) keep.insert(p.product.id);
        for (const auto& id : gone.mid(5)) keep.remove(id);
        runTask(dao->clearExcept(keep));
        // Written by hand: stock sold out and stocked again, rows moved to another shop (one no
        // row named before) or product, replaced and removed; visibility, type and categories.
        onDb(*db, [](sql::Session& s) {
            // The fourth product by id takes over rows of other products, so what the index holds
            // for it has to change although the write is made in another table.
            const char* other = "(select id from products order by id limit 1 offset 3)";
            // The statements build on one another: a stock row with rowid 35 is set to 5 by the
            // first and back to 0 by the second. Where a move would collide with an existing key,
            // "or ignore" leaves the row where it is.
            s.exec("update product_shop_stocks set total_active_measurement_value = 5 where rowid % 7 = 0;"
                   "update product_shop_stocks set total_active_measurement_value = 0 where rowid % 5 = 0;"
                   "update or ignore product_shop_stocks set shop_id = 's4' where rowid % 11 = 0;"
                   "update or ignore product_shop_stocks set product_id = " +
                   std::string(other) + " where rowid % 13 = 0;"
                                        "insert or replace into product_shop_stocks (product_id, shop_id, total_active_measurement_value) select id, 's2', 4 from products "
                                        "where rowid % 9 = 0;"
                                        "delete from product_shop_stocks where rowid % 17 = 0;"
                                        "update products set is_visible = 1 - is_visible where rowid % 19 = 0;"
                                        "update products set product_type_id = '" +
                   std::string(kProductTypeService) + "' where rowid % 23 = 0;"
                                                      "delete from product_category_link where rowid % 6 = 0;"
                                                      "update or ignore product_category_link set category_id = 'c9' where rowid % 4 = 0;"
                                                      "update or ignore product_category_link set product_id = " +
                   std::string(other) + " where rowid % 5 = 1;");
        });
        // The list still holds the products removed or marked deleted and knows nothing of the
        // changes by hand. It serves as a source of search words, not as the expected answer; that
        // comes from the tables.
        return all;
    }

    // One row written by hand, as a sync page or an edit might: stock, shop, category link,
    // visibility or price.
    void writeOneRowByHand() {
        // The updates of stock, visibility and price undo themselves when they hit the same row
        // again: an active amount of 0 becomes 3 and then 0, and visibility flips between 1 and 0.
        // Repeated rounds therefore keep moving rows in and out of the answers instead of
        // settling.
        const struct {
            const char* table;
            const char* change;
        } writes[] = {{"product_shop_stocks", "update product_shop_stocks set total_active_measurement_value = 3 - total_active_measurement_value"},
                      {"product_shop_stocks", "update or ignore product_shop_stocks set shop_id = 's5'"},
                      {"product_category_link", "delete from product_category_link"},
                      {"product_category_link", "update or ignore product_category_link set category_id = 'c2'"},
                      {"products", "update products set is_visible = 1 - is_visible"},
                      {"product_shop_prices", "update product_shop_prices set retail_price = 7 - coalesce(retail_price, 0)"}};
        // The row is one of the first 60 of its table by rowid. If the table has fewer, the inner
        // select gives NULL, no rowid equals it and nothing is written.
        const auto& w = writes[below(int(std::size(writes)))];
        const std::string write = std::string(w.change) + " where rowid = (select rowid from " + w.table + " order by rowid limit 1 offset " +
                                  std::to_string(below(60)) + ")";
        // This goes past the store and straight to the database, so the index can follow only
        // through what the database itself does on a write.
        onDb(*db, [&](sql::Session& s) { s.exec(write); });
    }
};

// The conditions are drawn apart from one another, so a round may combine ones that leave nothing.
// The equality counts there too, and the counters at the end make sure that enough rounds find
// something.
TEST_F(SearchIndexEquivalenceTest, RandomSearchesFiltersAndSortsAnswerAsThePlainConditions) {
    const auto catalogue = fillCatalogue();
    // The rounds below mean something only while the index can be used, so the test stops here if
    // the search would choose the tables.
    ASSERT_TRUE(onDb(*db, [](sql::Session& s) { return ProductSearchDao::pathFor(s) == SearchPath::indexed; }));
    const QStringList shops{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    int found = 0, readNewest = 0;
    for (int round = 0; round < 300; ++round) {
        if (round % 10 == 9) writeOneRowByHand();
        const QString text = randomText(catalogue);
        SCOPED_TRACE(text.toStdString());

        QStringList words;
        // The sale search takes its words already split, while the catalogue query further down
        // takes the text whole. An empty list of words is a valid search and leaves the other
        // conditions to decide.
        for (const auto& w : text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) words.push_back(w);
        const std::optional<QString> shop = coin(80) ? std::optional(shops[below(3)]) : std::nullopt;
        const bool outOfStock = coin(), additional = coin(70);
        const qint64 pageSize = 1 + below(8), page = 1 + below(3);
        const auto sale = [&](SearchPath path) {
            return onDb(*db, [&](sql::Session& s) {
                const auto [total, rows] = ProductSearchDao::saleSearch(s, words, pageSize, page, shop, outOfStock, additional, path);
                return std::pair{total, idsOf(rows)};
            });
        };
        const auto saleIndexed = sale(SearchPath::indexed);
        // The total and the ids in their order are compared, so a difference in ties or in paging
        // shows as well as a lost hit.
        EXPECT_EQ(saleIndexed, sale(SearchPath::tables));
        found += saleIndexed.first > 0;

        ProductCatalogQuery q;
        q.search = coin() ? text : piece(catalogue);
        // Casts a number from 0 to categoryNames into an order. This relies on categoryNames being
        // the last of the enumerators; one added after it would not be drawn.
        q.order = ProductCatalogOrder(below(int(ProductCatalogOrder::categoryNames) + 1));
        q.descending = coin();
        if (coin(40)) q.stockShopIds = {shops[below(3)]};
        // s4 has stock through rows moved by hand alone, since randomProduct names s1 to s3.
        if (coin(20)) q.stockShopIds.push_back(QStringLiteral("s4"));
        if (coin(20)) q.currentShopId = shops[below(3)];
        if (coin(30)) q.categoryIds = {QStringLiteral("c%1").arg(below(3))};
        if (coin(20)) q.categoryIds.push_back(QStringLiteral("c9"));
        if (coin(10)) q.categoryIds.push_back(QStringLiteral("c7"));  // linked to no product, without a code
        // The two may be the same supplier, so a filter that names one twice is covered.
        if (coin(30)) q.supplierIds = {QStringLiteral("u%1").arg(below(3)), QStringLiteral("u%1").arg(below(3))};
        q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
        if (coin(30)) q.stockCondition = ProductStockCondition(below(6));
        // Half the queries have no limit and list the whole answer; the others cut a window that
        // can start past the last hit.
        if (coin()) {
            q.limit = 1 + below(10);
            q.offset = below(6);
        }
        const auto catalog = [&](SearchPath path) {
            // The count and the ids are read in one body, so both describe the same state of the
            // database.
            return onDb(*db, [&](sql::Session& s) { return std::pair{ProductSearchDao::count(s, q, path), ProductSearchDao::ids(s, q, path)}; });
        };
        EXPECT_EQ(catalog(SearchPath::indexed), catalog(SearchPath::tables)) << enumName(q.order);

        // A catalogue page read in one pass, and one newest first read along the sale order: its
        // total, and the page clamped as count and ids clamp it.
        const qint64 limit = 1 + below(6), asked = below(5);
        const auto apart = [&](const ProductCatalogQuery& asks) {
            return onDb(*db, [&](sql::Session& s) {
                const qint64 total = ProductSearchDao::count(s, asks, SearchPath::tables);
                ProductCatalogQuery window = asks;
                window.limit = limit;
                // Rounds the page count up and keeps the asked page within it. With 13 hits and a
                // limit of 5 there are (13 + 4) / 5 = 3 pages, so page 4 becomes 3 with an offset
                // of 10, and page 0 becomes 1. No hits count as one page, because clamp needs an
                // upper bound that does not lie below the lower.
                window.offset = (std::clamp<qint64>(asked, 1, total == 0 ? 1 : (total + limit - 1) / limit) - 1) * limit;
                return std::pair{total, ProductSearchDao::ids(s, window, SearchPath::tables)};
            });
        };
        // An empty result means that this way of reading does not serve the query, which is
        // allowed; a page it does give has to be right.
        const auto onePass = onDb(*db, [&](sql::Session& s) { return ProductSearchDao::pageInOnePass(s, q, limit, asked, SearchPath::indexed); });
        if (onePass) {
            EXPECT_EQ(*onePass, apart(q)) << enumName(q.order);
        }
        ProductCatalogQuery newestFirst = q;
        newestFirst.order = ProductCatalogOrder::createdAt;
        newestFirst.descending = true;
        const auto newest = onDb(*db, [&](sql::Session& s) { return ProductSearchDao::newestPage(s, newestFirst, limit, asked, SearchPath::indexed); });
        if (newest) {
            EXPECT_EQ(*newest, apart(newestFirst));
            // Counted because a reader that declined each query would pass the comparison unseen.
            ++readNewest;
        }

        ProductCatalogStatisticsQuery st;
        st.search = text;
        st.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
        if (coin()) st.stockShopIds = {shops[below(3)]};
        // Drawn apart from stockShopIds, so the two lists may differ, and this one may name a shop
        // twice.
        if (coin()) st.tabShopIds = {shops[below(3)], shops[below(3)]};
        if (coin(30)) st.currentShopId = shops[below(3)];
        const auto statistics = [&](SearchPath path) {
            return onDb(*db, [&](sql::Session& s) { return ProductSearchDao::statistics(s, st, path); });
        };
        EXPECT_EQ(statistics(SearchPath::indexed), statistics(SearchPath::tables));
    }
    EXPECT_GT(found, 100);  // the searches found products, not only empty answers
    EXPECT_GT(readNewest, 0);
}

// The sale search the index decides alone (words it serves, shorter words beside them, the stock
// condition by the markers), over page sizes that take a page both along the sale order and
// from the sorted hits.
TEST_F(SearchIndexEquivalenceTest, SaleSearchesTheIndexDecidesAnswerAsThePlainConditions) {
    const auto catalogue = fillCatalogue();
    // s1 to s3 come with the products, s4 and s5 through rows moved by hand, and no stock row
    // names s9. The last entry asks without a shop.
    const QList<std::optional<QString>> shops{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4"),
                                              QStringLiteral("s5"), QStringLiteral("s9"), std::nullopt};
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        // A few rows written between two reads: the next read writes the markers of their
        // products again one by one.
        if (round % 10 == 9) writeOneRowByHand();
        // Words of one product's texts, at times one of another.
        const QList<ProductSnapshot> one{catalogue[below(int(catalogue.size()))]};
        // A product has to match all the words, so words taken from unrelated products would
        // mostly find nothing. About four in five therefore come from one product.
        QStringList words{piece(coin(80) ? one : catalogue)};
        // Half of the further words may be as short as one letter, below the three a trigram
        // needs, so they have to be tested beside what the index looks up.
        for (int w = below(3); w > 0; --w) words.push_back(piece(coin(80) ? one : catalogue, coin() ? 3 : 1));
        // piece gives an empty string when it finds no text. Such words are dropped, and a round
        // left without words is passed over.
        words.removeAll(QString());
        if (words.isEmpty()) continue;
        SCOPED_TRACE(words.join(QLatin1Char('|')).toStdString());
        const auto shop = shops[below(int(shops.size()))];
        const bool outOfStock = coin(30), additional = coin(70);
        // Sizes of 1 to 4 or of 20 to 219: a small page can be met early along the sale order,
        // while a large one may take in all the hits. Pages 2 and 3 may lie past the end, where
        // both paths must agree as well.
        const qint64 pageSize = coin() ? 1 + below(4) : 20 + below(200), page = coin(70) ? 1 : 2 + below(2);
        const auto sale = [&](SearchPath path) {
            return onDb(*db, [&](sql::Session& s) {
                const auto [total, rows] = ProductSearchDao::saleSearch(s, words, pageSize, page, shop, outOfStock, additional, path);
                return std::pair{total, idsOf(rows)};
            });
        };
        const auto indexed = sale(SearchPath::indexed);
        EXPECT_EQ(indexed, sale(SearchPath::tables)) << shop.value_or(QStringLiteral("-")).toStdString() << " " << outOfStock << additional;
        found += !indexed.second.isEmpty();
    }
    EXPECT_GT(found, 50);  // not only empty answers
}

// Words of one or two letters, which the index's trigrams cannot serve (held by most products or
// by a few, read from the index's copy of the texts), and words most of the catalogue holds: the
// sale search's counted pages and the pages listed without the count (read along the sale order
// until the page is met) give the plain conditions' rows; a listed page's total is the exact one,
// or where it was not counted, the matches up to the page's end and one more. Catalogue counts
// and ids of such words too.
TEST_F(SearchIndexEquivalenceTest, ShortAndCommonWordsListAndCountAsThePlainConditions) {
    auto catalogue = fillCatalogue();
    // Most of the catalogue under one word, in both cases, and a stretch of the order longer than
    // the listing's first read of it.
    QList<ProductSnapshot> common;
    // Ids start at p1000, clear of the 240 products from fillCatalogue, so these are added and
    // replace none.
    for (int i = 0; i < 1400; ++i) {
        ProductSnapshot p = randomProduct(1000 + i);
        p.product.name = (coin(90) ? QStringLiteral("Common ") : QStringLiteral("COMMON-")) + p.product.name.value_or(QString());
        if (coin(5)) p.product.sku = QStringLiteral("zq%1").arg(i);
        // A rare pair of letters held by an additional barcode or the base name alone.
        if (coin(2)) p.barcodes.push_back({p.product.id, QStringLiteral("77qx%1").arg(i), {}});
        if (coin(1)) p.product.baseName = QStringLiteral("Qx");
        // A second common word, held only by the oldest products: the last stretch of the order.
        // Others hold its first and last three letters apart, in one text or in two.
        if (coin(30)) {
            // The other products are dated from the first to the fifth of January 2024. With the
            // newest first, these stand at the very end, and a reading along the order has to pass
            // the rest before it meets one.
            p.product.name = *p.product.name + QStringLiteral(" Latest");
            p.product.createdAt = QStringLiteral("2023-12-31");
        } else if (coin(20)) {
            // Latte Forest holds lat and est, the first and the last trigram of latest, but
            // neither ate nor tes. The word must not be found here, though a match on the outer
            // trigrams alone would take it in.
            p.product.name = *p.product.name + QStringLiteral(" Latte Forest");
        } else if (coin(10)) {
            // Here lat stands in the name and est in the sku. A word has to lie within one text,
            // so latest does not match this product either.
            p.product.name = *p.product.name + QStringLiteral(" Slat");
            p.product.sku = QStringLiteral("est%1").arg(i);
        }
        common.push_back(p);
    }
    store(common);
    catalogue += common;
    const QList<std::optional<QString>> shops{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s4"), std::nullopt};
    // Words of one to six letters. Some begin others, as c, co, com and common do, some are held
    // by few products, and the percent sign and the quote have to be taken as plain characters.
    const QStringList fixed{QStringLiteral("c"), QStringLiteral("co"), QStringLiteral("com"), QStringLiteral("common"), QStringLiteral("mmo"),
                            QStringLiteral("zq"), QStringLiteral("zq1"), QStringLiteral("z"), QStringLiteral("ab"), QStringLiteral("1"),
                            QStringLiteral("qx"), QStringLiteral("ж"), QStringLiteral("%"), QStringLiteral("'"), QStringLiteral("latest"),
                            QStringLiteral("lat"), QStringLiteral("test")};
    // Two common words and a short one, whose hits stand late in the order or are few: the
    // listing then tests the index's candidates along the order, or all of them where few.
    const QList<QStringList> shapes{{QStringLiteral("common"), QStringLiteral("latest"), QStringLiteral("1")},
                                    {QStringLiteral("latest"), QStringLiteral("com"), QStringLiteral("a")},
                                    {QStringLiteral("lat"), QStringLiteral("mmo"), QStringLiteral("ab")},
                                    {QStringLiteral("latest"), QStringLiteral("zq1")},
                                    {QStringLiteral("latest"), QStringLiteral("common"), QStringLiteral("77q")}};
    int listedEarly = 0;
    for (int round = 0; round < 240; ++round) {
        if (round % 12 == 11) writeOneRowByHand();
        QStringList words;
        if (coin(25)) words = shapes[below(int(shapes.size()))];
        // A chosen shape is used as it stands. Otherwise one to three words are drawn; they may
        // repeat, and blank ones are left out.
        for (int w = words.isEmpty() ? 1 + below(3) : 0; w > 0; --w) {
            QString word = coin(40) ? fixed[below(int(fixed.size()))] : piece(catalogue, 1).left(1 + below(2));
            if (coin(20)) word = word.toUpper();
            if (!word.trimmed().isEmpty()) words.push_back(word.toLower());
        }
        if (words.isEmpty()) continue;
        SCOPED_TRACE(words.join(QLatin1Char('|')).toStdString());
        const auto shop = shops[below(int(shops.size()))];
        const bool outOfStock = coin(), additional = coin(70);
        // Sizes of 1 to 4 or 10 to 49 and pages 1 to 4, so the rows up to the page's end number
        // from 1 to 196, in a catalogue of more than 1600 products.
        const qint64 pageSize = coin() ? 1 + below(4) : 10 + below(40), page = coin(70) ? 1 : 2 + below(3);
        const auto plain = onDb(*db, [&](sql::Session& s) {
            const auto [total, rows] = ProductSearchDao::saleSearch(s, words, pageSize, page, shop, outOfStock, additional, SearchPath::tables);
            return std::pair{total, idsOf(rows)};
        });
        const auto counted = onDb(*db, [&](sql::Session& s) {
            const auto [total, rows] = ProductSearchDao::saleSearch(s, words, pageSize, page, shop, outOfStock, additional, SearchPath::indexed);
            return std::pair{total, idsOf(rows)};
        });
        EXPECT_EQ(counted, plain);
        const auto listed = onDb(*db, [&](sql::Session& s) {
            return ProductSearchDao::saleListing(s, words, pageSize, page, shop, outOfStock, additional);
        });
        // The rows have to be the plain ones whether or not the listing counted its matches.
        EXPECT_EQ(idsOf(listed.products), plain.second);
        if (listed.counted) {
            EXPECT_EQ(listed.total, plain.first);
        } else {
            ++listedEarly;
            // For page 2 of size 10 an uncounted total is 21: the 20 matches up to the page's end
            // and one that proves there is a next page. The exact total must then be over 20, or
            // the listing would promise a page that does not exist.
            EXPECT_EQ(listed.total, page * pageSize + 1);
            EXPECT_GT(plain.first, page * pageSize);
        }

        ProductCatalogQuery q;
        q.search = words.join(QLatin1Char(' '));
        q.order = ProductCatalogOrder(below(int(ProductCatalogOrder::categoryNames) + 1));
        q.descending = coin();
        if (coin(30)) q.categoryIds = {QStringLiteral("c%1").arg(below(3))};
        if (coin(30)) q.stockShopIds = {QStringLiteral("s%1").arg(1 + below(3))};
        q.limit = 1 + below(20);
        q.offset = below(30);
        const auto catalog = [&](SearchPath path) {
            return onDb(*db, [&](sql::Session& s) { return std::pair{ProductSearchDao::count(s, q, path), ProductSearchDao::ids(s, q, path)}; });
        };
        EXPECT_EQ(catalog(SearchPath::indexed), catalog(SearchPath::tables)) << enumName(q.order);
    }
    EXPECT_GT(listedEarly, 40);  // pages met early along the order, not only counted ones
}

// A large write leaves its products' markers and shares to the database thread, which writes
// them in slices after the commit: a search and the statistics submitted right behind the
// write answer before the catch-up is through, as the plain conditions answer, and so do they
// once it is.
TEST_F(SearchIndexEquivalenceTest, ASearchBehindAPendingCatchUpAnswersWithoutWaitingForIt) {
    auto catalogue = fillCatalogue();
    QList<ProductSnapshot> changed;
    // These take ids p2000 to p4999 and are new. The 120 that follow draw from p0 to p239, so the
    // pending work covers changed products as well as added ones.
    for (int i = 0; i < 3000; ++i) {
        ProductSnapshot p = randomProduct(2000 + i);
        p.product.name = QStringLiteral("Written ") + p.product.name.value_or(QString());
        changed.push_back(p);
    }
    for (int i = 0; i < 120; ++i) changed.push_back(randomProduct(below(240)));  // stock and links of stored products changed
    ProductCatalogStatisticsQuery st;
    st.stockShopIds = {QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    st.tabShopIds = st.stockShopIds;
    st.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
    // The first word stands in each of the new names and is long enough for trigrams; the second
    // is a single letter, which is too short for them.
    const QStringList words{QStringLiteral("written"), QStringLiteral("a")};
    // What one body on the database thread reads, with the pending state at that time. The test
    // fills one right behind the write and one after the catch-up, and compares the two paths
    // within each and the two moments with each other.
    struct Answer {
        bool pending = false;
        std::pair<qint64, QStringList> sale, saleByTables;
        ProductCatalogStatistics statistics, statisticsByTables;
        std::pair<qint64, QStringList> listed;
    };
    const auto answer = [&](sql::Session& s) {
        Answer a;
        // Read first, so it tells the state from which the searches below start.
        a.pending = sql::search_index::pending(s);
        for (const auto path : {SearchPath::indexed, SearchPath::tables}) {
            const auto [total, rows] = ProductSearchDao::saleSearch(s, words, 20, 2, QStringLiteral("s1"), false, true, path);
            // The reference picks the field for the path, so both fields are filled by the same
            // call with the same arguments.
            auto& answered = path == SearchPath::indexed ? a.sale : a.saleByTables;
            answered = std::pair<qint64, QStringList>(total, idsOf(rows));
        }
        // Asked without naming a path, so this is what a caller gets while products are pending;
        // the next statement reads the same figures from the tables.
        a.statistics = ProductSearchDao::statistics(s, st);
        a.statisticsByTables = ProductSearchDao::statistics(s, st, SearchPath::tables);
        // saleListing takes no path, so there is no answer by the tables to hold this one against.
        // It is compared between the two moments instead.
        const auto listed = ProductSearchDao::saleListing(s, {QStringLiteral("w")}, 5, 1, QStringLiteral("s2"), false, true);
        a.listed = {listed.total, idsOf(listed.products)};
        return a;
    };
    // Both tasks are submitted before either is awaited, so the read waits in line right behind
    // the import. Awaiting the import first would give the catch-up time to run, and the pending
    // state could be gone.
    auto writing = dao->importAll(changed);
    auto reading = db->run(answer);
    ASSERT_TRUE(runTask(std::move(writing)));
    const Answer behind = runTask(std::move(reading));
    EXPECT_TRUE(behind.pending);  // the catch-up had not run before the search
    EXPECT_EQ(behind.sale, behind.saleByTables);
    // The searches ask for page 2 of size 20, so more than 20 hits are needed for that page to
    // hold rows.
    EXPECT_GT(behind.sale.first, 20);
    EXPECT_EQ(behind.statistics, behind.statisticsByTables);

    // The slices run on their own, and give way to bodies: a steady stream of them, each
    // submitted on the answer of the one before, puts them off but does not stop them.
    const auto start = std::chrono::steady_clock::now();
    // The question is itself a body on the database thread, asked again as soon as it is answered.
    // The deadline of 60 seconds turns a catch-up that is put off without end into a failure
    // instead of a hang.
    while (onDb(*db, [](sql::Session& s) { return sql::search_index::pending(s); })) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "the catch-up did not finish";
    }
    // The merging of the texts that follows ends too, and the thread goes quiet: no slice of its
    // own changes the file any more.
    const auto changes = [&] {
        // total_changes() counts the rows changed through this connection since it was opened, so
        // two equal readings mean that no row was changed between them.
        return onDb(*db, [](sql::Session& s) {
            const auto v = s.scalar("select total_changes()");
            return v && std::holds_alternative<qint64>(*v) ? std::get<qint64>(*v) : qint64(-1);
        });
    };
    bool quiet = false;
    for (int i = 0; i < 100 && !quiet; ++i) {
        // Up to 100 tries of 50 ms, about five seconds, each looking for one pause without
        // changes.
        const auto before = changes();
        pumpEvents(std::chrono::milliseconds(50));
        quiet = changes() == before;
    }
    EXPECT_TRUE(quiet) << "the database thread kept merging";
    // The slices relax the sync setting for their own commits only: a sale after them is synced.
    EXPECT_EQ(onDb(*db, [](sql::Session& s) { return s.scalar("pragma synchronous"); }), sql::SqlValue(qint64(2)));
    const Answer after = onDb(*db, answer);
    EXPECT_FALSE(after.pending);
    EXPECT_EQ(after.sale, after.saleByTables);
    // No product was written in between, so the answers given before the catch-up have to hold
    // after it. For the listing, the comparison below is the one that checks it.
    EXPECT_EQ(after.sale, behind.sale);
    EXPECT_EQ(after.statistics, behind.statistics);
    EXPECT_EQ(after.listed, behind.listed);
    // Counts the products that carry one marker in the flags column, and those visible in the
    // table. A visible product that the catch-up passed over would leave the first count short.
    EXPECT_EQ(onDb(*db, [](sql::Session& s) {
                  return s.scalar("select count(*) from search_index_products where search_index_products match 'flags : \"' || char(1, 1, 1) || "
                                  "'\"'") == s.scalar("select count(*) from products where is_visible = 1");
              }),
              true);
}

// A category filter beside a search the index serves, read before the catch-up has written the
// markers of the products whose links just changed: linked anew, unlinked, moved to another
// category. The markers still narrow the other products; the answers are those of the plain
// conditions, with a few products noted and with more than the markers wait for.
TEST_F(SearchIndexEquivalenceTest, ACategoryFilterBehindNotedLinkChangesAnswersAsThePlainConditions) {
    const auto catalogue = fillCatalogue();
    // The writes of fillCatalogue may leave products pending. Waiting until none are makes the
    // link changes of the first case the only ones noted when it reads.
    const auto start = std::chrono::steady_clock::now();
    while (onDb(*db, [](sql::Session& s) { return sql::search_index::pending(s); })) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "the catch-up did not finish";
    }
    // The cases run on one database, so the second starts from the links the first left. The first
    // links one product in 37 to c1 and removes or moves a few links; the second links the whole
    // catalogue to c0 and removes part of the c1 links.
    struct Case {
        const char* name;
        const char* links;  // the link changes, each product of them noted
    } cases[] = {
        {"a few links changed",
         "insert or ignore into product_category_link (product_id, category_id) select id, 'c1' from products where rowid % 37 = 1;"
         "delete from product_category_link where rowid in (select rowid from product_category_link where category_id = 'c0' limit 3);"
         "update or ignore product_category_link set category_id = 'c2' where rowid in (select rowid from product_category_link where "
         "category_id = 'c1' limit 3);"},
        {"more links changed than the markers wait for",
         "insert or ignore into product_category_link (product_id, category_id) select id, 'c0' from products;"
         "delete from product_category_link where category_id = 'c1' and rowid % 2 = 0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists run in step with the queries: entry i of each answers query i.
        struct Answers {
            bool noted = false;
            QList<std::pair<qint64, QStringList>> indexed, tables;
            QList<ProductCatalogStatistics> figures, figuresByTables;
        };
        QList<ProductCatalogQuery> queries;
        for (int i = 0; i < 80; ++i) {
            ProductCatalogQuery q;
            q.search = piece(catalogue);
            q.categoryIds = {QStringLiteral("c%1").arg(below(3))};
            if (coin(40)) q.categoryIds.push_back(QStringLiteral("c%1").arg(below(3)));
            if (coin(30)) q.stockShopIds = {QStringLiteral("s1"), QStringLiteral("s2")};
            q.order = coin() ? ProductCatalogOrder::retailPrice : ProductCatalogOrder::createdAt;
            q.descending = coin();
            q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
            // piece may come back empty, and this test is about a filter beside a search text, so
            // such a query is left out. There can be fewer than 80 queries.
            if (!q.search.isEmpty()) queries.push_back(q);
        }
        // The change and the reads in one body, so that no catch-up runs between them.
        const Answers a = onDb(*db, [&](sql::Session& s) {
            Answers out;
            s.exec(c.links);
            // True as soon as the links are changed: the writes themselves note the products,
            // before a slice has run.
            out.noted = sql::search_index::pending(s);
            for (const auto& q : queries) {
                for (const auto path : {SearchPath::indexed, SearchPath::tables}) {
                    (path == SearchPath::indexed ? out.indexed : out.tables).push_back({ProductSearchDao::count(s, q, path), ProductSearchDao::ids(s, q, path)});
                    ProductCatalogStatisticsQuery st;
                    st.search = q.search;
                    st.categoryIds = q.categoryIds;
                    st.stockShopIds = q.stockShopIds;
                    st.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
                    (path == SearchPath::indexed ? out.figures : out.figuresByTables).push_back(ProductSearchDao::statistics(s, st, path));
                }
            }
            return out;
        });
        EXPECT_TRUE(a.noted);
        // Guards the indexing below, which would read past the end of a short list. The lists are
        // filled in the same loop, so one size speaks for the others.
        ASSERT_EQ(a.indexed.size(), queries.size());
        int found = 0;
        for (qsizetype i = 0; i < queries.size(); ++i) {
            EXPECT_EQ(a.indexed[i], a.tables[i]) << queries[i].search.toStdString() << " in " << queries[i].categoryIds.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(a.figures[i], a.figuresByTables[i]) << queries[i].search.toStdString();
            found += a.tables[i].first > 0;
        }
        EXPECT_GT(found, 10);  // the filters found products, not only empty answers
    }
}

// The totals kept per shop answer the unfiltered statistics: after every kind of write, through
// the store and by hand, they give what the statement sums afresh.
TEST_F(SearchIndexEquivalenceTest, KeptStockTotalsAnswerAsAFreshSumAfterEveryWrite) {
    const QString s1 = QStringLiteral("s1"), s2 = QStringLiteral("s2"), s3 = QStringLiteral("s3");
    // The quantity figures are summed for this product type alone and scalable products are
    // counted apart, as the long reference statement further down spells out.
    const auto simple = [](ProductSnapshot p, bool scalable = false) {
        p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
        p.product.isScalable = scalable;
        return p;
    };
    // Adds a stock row and a price row for the same shop, so that the value of the stock can be
    // worked out. The snapshot is taken and returned by value, which lets the calls be nested, one
    // shop inside the other.
    const auto stocked = [](ProductSnapshot p, const QString& shop, double active, double total, double retail, double supply) {
        p.shopStocks.push_back(stock(shop, active, total));
        p.shopPrices.push_back(price(shop, retail, supply));
        return p;
    };
    // In s2 both amounts are below zero: the active -2 counts as 2 of negative quantity and adds
    // nothing to the active sum.
    ProductSnapshot a = stocked(stocked(simple(product("a", "Молоко")), s1, 4, 5, 10, 7), s2, -2, -1, 12, 8);
    // The total of 5 does not exceed this limit of 6, so the product enters the small-left count
    // in s1.
    a.shopStocks[0].smallLeftMeasurementValue = 6;
    // Three shops in three states: an active amount of 0 beside a total of 2, plain stock of 3,
    // and -4 with prices of 0.
    ProductSnapshot c = stocked(stocked(stocked(simple(product("c", "Сыр", "460"), true), s1, 0, 2, 30, 20), s2, 3, 3, 31, 21), s3, -4, -4, 0, 0);
    // Held back until a step stores it. Products without a searchable text stay out of the totals,
    // so the step that gives it a barcode has to bring its 2 units in, and the one that adds a
    // name must not count them again.
    ProductSnapshot textless = stocked(simple(product("e")), s1, 2, 2, 5, 1);
    // The statement is kept as a bare pointer until the step runs, so it has to be a literal or
    // something that lives as long.
    const auto sqlWrite = [this](const char* statement) {
        return [this, statement] { onDb(*db, [statement](sql::Session& s) { s.exec(statement); }); };
    };
    // The steps run in this order on one database and build on each other: the rate can be moved
    // because the step before inserted it, and the barcode step needs the product stored just
    // before. A step added or left out changes what the later ones meet.
    const struct Step {
        const char* name;
        std::function<void()> write;
    } steps[] = {
        {"first import", [&] { store({a, stocked(product("b", "Услуга"), s1, 1, 1, 50, 40), c, simple(product("d", "Хлеб"))}); }},
        {"prices written again", [&] {
             // Index 1 is the price in s2. The snapshot is captured by reference and stays
             // changed, so the later step that stores it again writes this price too.
             a.shopPrices[1].retailPrice = 99;
             store({a});
         }},
        {"stock changed in place", sqlWrite("update product_shop_stocks set total_measurement_value = 9, total_active_measurement_value = 0 "
                                            "where product_id = 'a' and shop_id = 's1'")},
        {"a price changed in place", sqlWrite("update product_shop_prices set retail_price = 77, supply_price = null where product_id = 'c' and "
                                              "shop_id = 's2'")},
        {"a stock row replaced by hand", sqlWrite("insert or replace into product_shop_stocks (product_id, shop_id, total_measurement_value, "
                                                  "total_active_measurement_value) values ('c', 's3', 6, 6)")},
        {"a product moved to other shops", [&] {
             c.shopStocks = {stock(s3, 1, 1)};
             c.shopPrices = {price(s3, 3, 2)};
             store({c});
         }},
        {"a supply price kept in dollars", sqlWrite("update product_shop_prices set supply_currency = 'USD', retail_currency = 'UZS' where "
                                                    "product_id = 'c' and shop_id = 's3'")},
        {"the company's dollar rate", sqlWrite("insert into company_currencies (company_id) values ('k'); insert into company_currency_rates "
                                               "(company_id, source_currency, target_currency, rate) values ('k', 'USD', 'UZS', 12650)")},
        {"the rate moved", sqlWrite("update company_currency_rates set rate = 12700")},
        {"the same rates written again", [&] {
             // The rate has to be the one the step before left, or this would be a change and not
             // the same rates again.
             CompanyCurrencySnapshot same;
             same.companyId = QStringLiteral("k");
             same.currencyRates = {CurrencyRateSnapshot{QStringLiteral("USD"), QStringLiteral("UZS"), 12700.0}};
             onDb(*db, [&](sql::Session& s) { CompanyCurrencyDao::putAll(s, {same}); });
         }},
        {"the retail currency named on the price alone", sqlWrite("update product_shop_prices set retail_currency = null where product_id = 'c'")},
        {"a price row removed by hand", sqlWrite("delete from product_shop_prices where product_id = 'a' and shop_id = 's2'")},
        {"a stock row moved to another product", sqlWrite("update product_shop_stocks set product_id = 'd' where product_id = 'a' and shop_id = 's2'")},
        {"a product of another type", [&] {
             a.product.productTypeId = QString::fromLatin1(kProductTypeService);
             store({a});
         }},
        {"a product marked deleted", [&] { runTask(dao->markDeleted({QStringLiteral("b")})); }},
        {"a product without texts", [&] { store({textless}); }},
        {"which gains an additional barcode", sqlWrite("insert into product_barcodes (product_id, barcode, barcode_lower) values ('e', 'X1', 'x1')")},
        {"and gains a name", sqlWrite("update products set name = 'E', name_lower = 'e' where id = 'e'")},
        {"no longer scalable", sqlWrite("update products set is_scalable = 0 where id = 'c'")},
        {"a stock row without a shop", sqlWrite("insert into product_shop_stocks (product_id, shop_id, total_measurement_value) values ('d', null, 3)")},
        {"a stock row in a shop the till does not list", sqlWrite("update product_shop_stocks set shop_id = 's9' where product_id = 'd' and shop_id is null")},
        {"that row removed", sqlWrite("delete from product_shop_stocks where shop_id = 's9'")},
        {"a product removed", [&] { runTask(dao->clearExcept({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("e")})); }},
        {"a dollar price again", sqlWrite("update product_shop_prices set supply_currency = 'USD', retail_currency = 'UZS', supply_price = 2 where "
                                          "product_id = 'e'")},
        {"the rates gone", sqlWrite("delete from company_currencies")},
    };
    const QStringList shops{s1, s2, s3};
    int keptPages = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        // Four choices of the current shop and three of the tabs make twelve statistics queries
        // after each step, with an empty list of tabs among them.
        for (const std::optional<QString>& current : {std::optional<QString>(), std::optional(s1), std::optional(s2), std::optional(s3)}) {
            for (const QStringList& tabs : {shops, QStringList{}, QStringList{s1}}) {
                ProductCatalogStatisticsQuery q;
                q.stockShopIds = shops;
                q.tabShopIds = tabs;
                q.currentShopId = current;
                q.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
                if (tabs.isEmpty()) q.retailPrice = ProductPriceRange{};  // no bound: narrows nothing
                // Both answers are read in one body, so none of the database thread's own work
                // falls between them.
                const auto [kept, fresh] = onDb(*db, [&](sql::Session& s) {
                    return std::pair{ProductSearchDao::statistics(s, q), ProductSearchDao::statistics(s, q, SearchPath::tables)};
                });
                EXPECT_EQ(kept, fresh) << current.value_or(QStringLiteral("-")).toStdString() << " " << tabs.join(',').toStdString();
            }
            // The opening page counted by the totals: as the page counted and read apart.
            ProductCatalogQuery opening;
            opening.stockShopIds = shops;
            opening.currentShopId = current;
            opening.descending = true;
            for (const qint64 page : {1, 2, 9}) {
                const auto [kept, apart] = onDb(*db, [&](sql::Session& s) {
                    const qint64 total = ProductSearchDao::count(s, opening, SearchPath::tables);
                    ProductCatalogQuery window = opening;
                    window.limit = 2;
                    // Page size 2, with the page count rounded up: 5 products give (5 + 1) / 2 = 3
                    // pages, so page 9 is read as page 3 with an offset of 4.
                    window.offset = (std::clamp<qint64>(page, 1, total == 0 ? 1 : (total + 1) / 2) - 1) * 2;
                    return std::pair{ProductSearchDao::keptNewestPage(s, opening, 2, page, SearchPath::indexed),
                                     std::pair{total, ProductSearchDao::ids(s, window, SearchPath::tables)}};
                });
                // No value means that the kept totals do not serve this page, and the comparison
                // is left out. The counter makes sure that it was not left out each time.
                if (!kept) continue;
                EXPECT_EQ(*kept, apart) << current.value_or(QStringLiteral("-")).toStdString() << " page " << page;
                ++keptPages;
            }
        }
    }
    EXPECT_GT(keptPages, 0);
    // The totals the writes left are those built afresh from the tables.
    const auto keptRows = [this] {
        // Copies the kept rows into plain tuples, so they outlive the body and can be compared
        // after the rebuild has replaced them.
        return onDb(*db, [](sql::Session& s) {
            QList<std::tuple<int, QString, qint64, ProductCatalogStatistics>> out;
            for (const auto& t : sql::search_index::stockTotals(s)) out.push_back({t.kind, t.shopId, t.stockRows, t.figures});
            return out;
        });
    };
    // Read after the last step, so these rows are the result of the whole chain of writes. A
    // rebuild from the tables must not change one of them.
    const auto before = keptRows();
    EXPECT_FALSE(before.isEmpty());
    onDb(*db, [](sql::Session& s) { sql::search_index::rebuild(s); });
    EXPECT_EQ(keptRows(), before);
}

// A common word with no filter beside the shops: its page newest first and its figures (also in
// categories) come from the word's hits and each product's kept figures. Right after every kind of write (before
// the catch-up has written the products again) and after it, they are those the plain
// conditions give.
TEST_F(SearchIndexEquivalenceTest, AWordsPageAndFiguresFromTheKeptFiguresAnswerAsThePlainConditionsAfterEveryWrite) {
    const QString s1 = QStringLiteral("s1"), s2 = QStringLiteral("s2"), s3 = QStringLiteral("s3");
    QList<ProductSnapshot> all;
    for (int i = 0; i < 40; ++i) {
        // Ids run from w00 to w39 and are padded, so their order as texts is their order as
        // numbers. Each third product from w00 on is named Чай, 14 of them, and the other 26 are
        // named Сыр.
        ProductSnapshot p = product(QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0')), i % 3 == 0 ? QStringLiteral("Чай %1").arg(i)
                                                                                                      : QStringLiteral("Сыр %1").arg(i));
        p.product.productTypeId = QString::fromLatin1(i % 7 == 3 ? kProductTypeService : kProductTypeProduct);
        p.product.isScalable = i % 5 == 0;
        // Six dates for 40 products, so the id has to decide between many of them.
        p.product.createdAt = QStringLiteral("2024-02-%1").arg(1 + i % 6, 2, 10, QLatin1Char('0'));
        for (const QString& shop : {s1, s2, s3}) {
            // The last characters of s1, s2 and s3 have the codes 49, 50 and 51. s1 is therefore
            // left out when i % 4 is 3, s2 when it is 2 and s3 when it is 1; products with i % 4
            // of 0 are in all three.
            if ((i + int(shop.back().unicode())) % 4 == 0) continue;  // not in every shop
            // The active amount runs from -2 to 2 and the total from -1 to 2. Their cycles differ
            // in length, so the signs of the two mix.
            ProductShopStockTableData row = stock(shop, double(i % 5 - 2), double(i % 4 - 1));
            row.smallLeftMeasurementValue = i % 6 == 0 ? 3 : 0;
            row.totalInactiveMeasurementValue = double(i % 3);
            p.shopStocks.push_back(row);
            p.shopPrices.push_back(price(shop, double(10 + i), double(i % 3 == 0 ? 0 : 4 + i)));
        }
        // Products with i % 4 of 1 have no category; the odd ones left go to c1 and the even ones
        // to c2. c3 gets its first link in a later step.
        if (i % 4 != 1) p.categories = {{p.product.id, i % 2 ? QStringLiteral("c1") : QStringLiteral("c2"), QStringLiteral("Группа")}};
        all.push_back(p);
    }
    store(all);
    // Takes the session instead of opening a body of its own, so that a write and the reads after
    // it can share one. The statement has to outlive the steps, as a literal does.
    const auto sqlWrite = [](const char* statement) { return std::function<void(sql::Session&)>([statement](sql::Session& s) { s.exec(statement); }); };
    // Each step works on what the ones before left. w90, for instance, is inserted without stock
    // and gets its row in the next step, and the stock row moved to s9 is removed by the step
    // after.
    const struct Step {
        const char* name;
        std::function<void(sql::Session&)> write;
    } steps[] = {
        {"as loaded", [](sql::Session&) {}},
        {"stock changed in place", sqlWrite("update product_shop_stocks set total_active_measurement_value = 4, total_measurement_value = 4 where "
                                            "product_id in ('w01', 'w04') and shop_id = 's1'")},
        {"a stock row removed", sqlWrite("delete from product_shop_stocks where product_id = 'w02'")},
        {"a stock row added in a shop", sqlWrite("insert or replace into product_shop_stocks (product_id, shop_id, total_measurement_value, "
                                                 "total_active_measurement_value) values ('w02', 's2', 5, 5)")},
        {"a stock row moved to another shop", sqlWrite("update or ignore product_shop_stocks set shop_id = 's3' where product_id = 'w05' and shop_id = 's1'")},
        {"a stock row moved to another product", sqlWrite("update or ignore product_shop_stocks set product_id = 'w07' where product_id = 'w08'")},
        {"a price changed", sqlWrite("update product_shop_prices set retail_price = 99, supply_price = null where product_id = 'w10'")},
        {"a price row added", sqlWrite("insert into product_shop_prices (product_id, shop_id, retail_price, supply_price) values ('w12', 's9', 500, 1)")},
        {"a price row removed", sqlWrite("delete from product_shop_prices where product_id = 'w11' and shop_id = 's2'")},
        {"a product hidden", sqlWrite("update products set is_visible = 0 where id = 'w13'")},
        {"a product renamed out of the word", sqlWrite("update products set name = 'Мёд', name_lower = 'мёд' where id = 'w14'")},
        {"a product renamed into it", sqlWrite("update products set name = 'Сыр мягкий', name_lower = 'сыр мягкий' where id = 'w15'")},
        {"a product of another type", sqlWrite("update products set product_type_id = 'other' where id = 'w16'")},
        {"a product removed", sqlWrite("delete from products where id = 'w17'")},
        {"a product added", sqlWrite("insert into products (id, name, name_lower, is_visible, product_type_id, created_at) values ('w90', 'Сыр новый', "
                                     "'сыр новый', 1, '69e939aa-9b8f-46a9-b605-8b2675475b7b', '2024-02-09')")},
        {"its stock", sqlWrite("insert into product_shop_stocks (product_id, shop_id, total_measurement_value, total_active_measurement_value) values "
                               "('w90', 's1', 2, 2)")},
        {"a stock row without a shop", sqlWrite("insert into product_shop_stocks (product_id, shop_id, total_measurement_value) values ('w19', null, 3)")},
        {"a shop the till does not list", sqlWrite("update product_shop_stocks set shop_id = 's9' where product_id = 'w20' and shop_id = 's2'")},
        {"that row removed", sqlWrite("delete from product_shop_stocks where shop_id = 's9'")},
        {"a category link added", sqlWrite("insert into product_category_link (product_id, category_id) values ('w21', 'c1'), ('w22', 'c3')")},
        {"a category link removed", sqlWrite("delete from product_category_link where product_id in ('w23', 'w24')")},
        {"a category link moved", sqlWrite("update product_category_link set category_id = 'c1' where product_id = 'w26'")},
    };
    const QStringList shops{s1, s2, s3};
    // A page of 3 by the plain conditions: the total and the ids, the page clamped to the last one.
    const auto plainPage = [](sql::Session& s, const ProductCatalogQuery& q, qint64 page) {
        const qint64 total = ProductSearchDao::count(s, q, SearchPath::tables);
        ProductCatalogQuery window = q;
        window.limit = 3;
        // Adding 2 before dividing rounds the page count up: 26 hits make 28 / 3 = 9 pages, so
        // page 40 is read as page 9 with an offset of 24 and two ids.
        window.offset = (std::clamp<qint64>(page, 1, total == 0 ? 1 : (total + 2) / 3) - 1) * 3;
        return std::pair<qint64, QStringList>{total, ProductSearchDao::ids(s, window, SearchPath::tables)};
    };
    // The readers of kept figures may decline a question, so each is counted where it answers. The
    // checks after the loop fail if one of them declined throughout.
    int keptPages = 0, keptFigures = 0, keptInCategories = 0, keptOrdered = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Works on the session it is given and opens no body, since it runs inside one. The text
        // names the moment in a failure message.
        const auto answers = [&](sql::Session& s, const char* when) {
            SCOPED_TRACE(when);
            for (const std::optional<QString>& current : {std::optional<QString>(), std::optional(s1), std::optional(s3)}) {
                // "мягк" finds nothing until the step that renames w15, so it covers a word
                // without hits first and a word with a single one later.
                for (const QString& word : {QStringLiteral("сыр"), QStringLiteral("чай"), QStringLiteral("мягк")}) {
                    ProductCatalogQuery q;
                    q.search = word;
                    // With a current shop the query names three shops; without one it names two
                    // and leaves out s1. Both the full set and a part of it are asked this way.
                    q.stockShopIds = current ? shops : QStringList{s2, s3};
                    q.currentShopId = current;
                    q.descending = true;
                    for (const qint64 page : {1, 2, 40}) {
                        const auto apart = plainPage(s, q, page);
                        // Asked directly, this reader may give no value; what it does give has to
                        // be the plain page.
                        const auto kept = product_search_detail::wordNewestPage(s, q, 3, page, SearchPath::indexed);
                        if (kept) {
                            EXPECT_EQ(*kept, apart) << word.toStdString() << " page " << page;
                            ++keptPages;
                        }
                        // newestPage, in contrast, has to give a page each time: the right side is
                        // a filled optional, so an empty result fails.
                        EXPECT_EQ(ProductSearchDao::newestPage(s, q, 3, page, SearchPath::indexed), std::optional(apart));
                    }
                    // In categories too: c3 gets its code only from the catch-up, c9 names no product.
                    for (const QStringList& categories : {QStringList{}, QStringList{QStringLiteral("c1")},
                                                          QStringList{QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("c9")}, QStringList{QStringLiteral("c9")}}) {
                        ProductCatalogStatisticsQuery st;
                        st.search = word;
                        st.stockShopIds = q.stockShopIds;
                        st.tabShopIds = shops;
                        st.currentShopId = current;
                        st.categoryIds = categories;
                        st.simpleProductTypeId = QString::fromLatin1(kProductTypeProduct);
                        const ProductCatalogStatistics fresh = ProductSearchDao::statistics(s, st, SearchPath::tables);
                        // The same pattern for the figures: the kept ones are checked where they
                        // exist, and the general call below is checked each time, whichever way it
                        // took.
                        if (const auto figures = product_search_detail::wordStatistics(s, st)) {
                            EXPECT_EQ(*figures, fresh) << word.toStdString() << " in " << categories.join(QLatin1Char(',')).toStdString();
                            ++keptFigures;
                            if (!categories.isEmpty()) ++keptInCategories;
                        }
                        EXPECT_EQ(ProductSearchDao::statistics(s, st), fresh) << word.toStdString() << " in " << categories.join(QLatin1Char(',')).toStdString();
                        // A page in another order, in the same categories.
                        for (const auto& [order, descending] : {std::pair{ProductCatalogOrder::retailPrice, true}, std::pair{ProductCatalogOrder::supplyPrice, false},
                                                                std::pair{ProductCatalogOrder::createdAt, true}}) {
                            ProductCatalogQuery sorted = q;
                            sorted.categoryIds = categories;
                            sorted.order = order;
                            sorted.descending = descending;
                            for (const qint64 page : {1, 2, 40}) {
                                const auto apart = plainPage(s, sorted, page);
                                // Products whose kept shops fail left out by their rowids, and by every hit's kept shops.
                                for (const std::size_t fewFailing : {product_search_detail::kFewFailing, std::size_t(0)}) {
                                    // The last argument bounds how many products may be left out
                                    // by rowid. Passing 0 beside kFewFailing drives the reader
                                    // down its other way too, which a catalogue this small might
                                    // not reach by itself.
                                    if (const auto kept = product_search_detail::wordOrderedPage(s, sorted, 3, page, SearchPath::indexed, fewFailing)) {
                                        EXPECT_EQ(*kept, apart) << word.toStdString() << " in " << categories.join(QLatin1Char(',')).toStdString() << " by "
                                                                << enumName(order) << " page " << page << " left out by rowid up to " << fewFailing;
                                        ++keptOrdered;
                                    }
                                }
                                // Held to a filled optional as newestPage is, so for these queries
                                // declining counts as a failure.
                                EXPECT_EQ(ProductSearchDao::pageInOnePass(s, sorted, 3, page, SearchPath::indexed), std::optional(apart));
                            }
                        }
                    }
                }
            }
        };
        // The write, the first reading, the catch-up and the second reading share one body. The
        // database thread cannot slip in a slice of its own, so the first reading sees just what
        // the write left behind.
        onDb(*db, [&](sql::Session& s) {
            step.write(s);
            answers(s, "before the catch-up");
            // Does at once what the thread would otherwise do in slices, so the second reading
            // needs no waiting.
            sql::search_index::catchUp(s);
            answers(s, "after it");
        });
    }
    EXPECT_GT(keptPages, 0);
    EXPECT_GT(keptFigures, 0);
    EXPECT_GT(keptInCategories, 0);
    EXPECT_GT(keptOrdered, 0);
    // The kept figures the writes left are those built afresh from the tables.
    const auto keptRows = [this] {
        return onDb(*db, [](sql::Session& s) {
            QStringList out;
            // The join leaves out figures whose product is gone, and sorting by the first column
            // gives both readings the same order.
            auto stmt = s.prepare("select f.* from search_index_product_figures f join products p on p.rowid = f.product_rowid order by 1");
            while (stmt->step()) {
                QStringList row;
                // NULL is written as a dash, so it does not pass for an empty text.
                for (int c = 0; c < stmt->columnCount(); ++c) row.push_back(stmt->isNull(c) ? QStringLiteral("-") : stmt->text(c));
                out.push_back(row.join(QLatin1Char(' ')));
            }
            return out;
        });
    };
    const auto before = keptRows();
    // 40 products were stored, w17 was removed and w90 added, which makes 40 again. w13 is hidden,
    // but its row is still among them.
    EXPECT_EQ(before.size(), 40);
    onDb(*db, [](sql::Session& s) { sql::search_index::rebuild(s); });
    EXPECT_EQ(keptRows(), before);
}

// The stock totals as the fill built them in one grouped read of each stock row a kind; the fill
// now reads each row once, and must add in the same order, since sums like 1e16 + 1 - 1e16
// depend on it.
constexpr const char* kStockTotalsByKind =
    "SELECT kind, shop_id, total(stock_rows), total(listed_count), total(listed_quantity), total(listed_retail), total(listed_supply), "
    "total(all_quantity), total(active_quantity), total(inactive_quantity), total(negative_quantity), total(small_left_count), "
    "total(zero_left_count), total(scalable_count) FROM (SELECT g.kind AS kind, g.shop_id AS shop_id, g.stock_rows AS stock_rows, "
    "g.listed AS listed_count, g.listed * v.quantity AS listed_quantity, g.listed * v.retail AS listed_retail, g.listed * v.supply AS "
    "listed_supply, g.all_quantity AS all_quantity, g.active_quantity AS active_quantity, g.inactive_quantity AS inactive_quantity, "
    "g.negative_quantity AS negative_quantity, g.small_left AS small_left_count, g.zero_left AS zero_left_count, g.scalable AS "
    "scalable_count FROM (SELECT s.product_id AS product_id, CASE WHEN s.shop_id IS NULL THEN 2 ELSE k.kind END AS kind, CASE WHEN "
    "s.shop_id IS NULL OR k.kind = 0 THEN '' ELSE s.shop_id END AS shop_id, count(*) AS stock_rows, max(s.shop_id IS NOT NULL) AS "
    "listed, total(CASE WHEN s.simple AND s.total > 0 THEN s.total END) AS all_quantity, total(CASE WHEN s.simple AND s.active > 0 THEN"
    " s.active END) AS active_quantity, total(CASE WHEN s.simple AND s.inactive > 0 THEN s.inactive END) AS inactive_quantity, "
    "total(CASE WHEN s.simple AND s.active < 0 THEN -s.active END) AS negative_quantity, max(s.small_left > 0 AND s.total <= "
    "s.small_left) AS small_left, max(s.simple AND s.active = 0) AS zero_left, max(s.scalable) AS scalable FROM (SELECT t.product_id AS"
    " product_id, t.shop_id AS shop_id, p.simple AS simple, p.scalable AS scalable, t.total_measurement_value AS quantity, "
    "coalesce(t.total_measurement_value, 0) AS total, coalesce(t.total_active_measurement_value, 0) AS active, "
    "coalesce(t.total_inactive_measurement_value, 0) AS inactive, coalesce(t.small_left_measurement_value, 0) AS small_left, (SELECT "
    "f.rowid FROM product_shop_prices f WHERE f.product_id = t.product_id AND f.shop_id IS t.shop_id ORDER BY f.rowid LIMIT 1) AS price"
    " FROM (SELECT id, coalesce(product_type_id = '@type@', 0) AS simple, coalesce(is_scalable = 1, 0) AS scalable FROM products WHERE "
    "1 AND is_visible = 1 AND (name_lower IS NOT NULL OR base_name_lower IS NOT NULL OR sku_lower IS NOT NULL OR barcode_lower IS NOT "
    "NULL OR EXISTS (SELECT 1 FROM product_barcodes b WHERE b.product_id = products.id AND b.barcode_lower IS NOT NULL))) p JOIN "
    "product_shop_stocks t ON t.product_id = p.id) s CROSS JOIN (SELECT 0 AS kind UNION ALL SELECT 1 AS kind) k WHERE s.shop_id IS NOT "
    "NULL OR k.kind = 1 GROUP BY 1, 2, 3) g JOIN (SELECT s.product_id AS product_id, total(CASE WHEN s.simple THEN s.quantity END) AS "
    "quantity, total(s.total * coalesce(r.retail_price, 0)) AS retail, total(s.total * coalesce(r.supply_price, 0)) AS supply FROM "
    "(SELECT t.product_id AS product_id, t.shop_id AS shop_id, p.simple AS simple, p.scalable AS scalable, t.total_measurement_value AS"
    " quantity, coalesce(t.total_measurement_value, 0) AS total, coalesce(t.total_active_measurement_value, 0) AS active, "
    "coalesce(t.total_inactive_measurement_value, 0) AS inactive, coalesce(t.small_left_measurement_value, 0) AS small_left, (SELECT "
    "f.rowid FROM product_shop_prices f WHERE f.product_id = t.product_id AND f.shop_id IS t.shop_id ORDER BY f.rowid LIMIT 1) AS price"
    " FROM (SELECT id, coalesce(product_type_id = '@type@', 0) AS simple, coalesce(is_scalable = 1, 0) AS scalable FROM products WHERE "
    "1 AND is_visible = 1 AND (name_lower IS NOT NULL OR base_name_lower IS NOT NULL OR sku_lower IS NOT NULL OR barcode_lower IS NOT "
    "NULL OR EXISTS (SELECT 1 FROM product_barcodes b WHERE b.product_id = products.id AND b.barcode_lower IS NOT NULL))) p JOIN "
    "product_shop_stocks t ON t.product_id = p.id) s LEFT JOIN product_shop_prices r ON r.rowid = s.price GROUP BY s.product_id) v ON "
    "v.product_id = g.product_id) GROUP BY kind, shop_id";

TEST_F(SearchIndexEquivalenceTest, StockTotalsFillAddsInTheOrderOfTheGroupedSums) {
    // These amounts make the order of adding show. 1e16 + 1 rounds back to 1e16 in a double, so
    // (1e16 + 1) - 1e16 gives 0 while (1e16 - 1e16) + 1 gives 1.
    const double amounts[] = {0.1, 0.2, 0.3, 1e16, 1, -1, -1e16, 0.7, 0, -0.3, 3};
    const auto amount = [&] { return amounts[below(int(std::size(amounts)))]; };
    QList<ProductSnapshot> catalogue;
    for (int i = 0; i < 120; ++i) {
        // Multiplying by 7919 modulo the prime 997 gives 120 different ids in a jumbled order:
        // 1000, 1940, 1883 and so on. The rows are thus stored in another order than that of their
        // ids, and a sum that follows the wrong one can come out differently.
        ProductSnapshot p = product(QString::number(1000 + i * 7919 % 997), coin(90) ? "Товар" : "");
        if (coin(80)) p.product.productTypeId = QString::fromLatin1(kProductTypeProduct);
        p.product.isScalable = coin();
        p.product.isVisible = coin(90);
        std::vector<std::optional<QString>> shops;
        for (const char* shop : {"s1", "s2", "s3"}) {
            if (coin(60)) shops.emplace_back(QString::fromLatin1(shop));
        }
        for (int n = below(4); n > 0; --n) shops.emplace_back(std::nullopt);  // several rows without a shop
        for (const auto& shop : shops) {
            auto row = stock(shop, amount(), amount());
            row.totalInactiveMeasurementValue = amount();
            if (coin()) row.smallLeftMeasurementValue = amount();
            // About one row in ten has no total. The reference leaves it out of the listed
            // quantity and takes it as 0 in the other sums.
            if (coin(10)) row.totalMeasurementValue.reset();
            p.shopStocks.push_back(row);
            // Stock without a price is valued at 0 by the reference. Where several price rows of a
            // product name no shop, it takes the one with the lowest rowid for each of the stock
            // rows without a shop.
            if (coin(80)) p.shopPrices.push_back(price(shop, amount(), amount()));
        }
        catalogue.push_back(p);
    }
    store(catalogue);
    // Reads fourteen columns by position: the kind, the shop and twelve figures. The reference
    // statement and the table of kept totals have to list them in the same order.
    const auto rowsOf = [](sql::Session& s, const std::string& statement) {
        std::vector<std::string> out;
        auto stmt = s.prepare(statement);
        while (stmt->step()) {
            std::string row = std::to_string(stmt->int64(0)) + " " + stmt->text(1).toStdString();
            // Seventeen digits tell every two doubles apart, so 0.1 + 0.2 and 0.3 differ.
            for (int c = 2; c < 14; ++c) row += " " + QByteArray::number(stmt->real(c), 'g', 17).toStdString();
            out.push_back(row);
        }
        return out;
    };
    std::string reference = kStockTotalsByKind;
    // The placeholder is six characters long and stands in the statement twice, so it is replaced
    // until none is found. The loop ends because the type id put in its place does not contain it.
    for (std::size_t at; (at = reference.find("@type@")) != std::string::npos;) reference.replace(at, 6, kProductTypeProduct);
    const auto [expected, filled] = onDb(*db, [&](sql::Session& s) {
        auto expected = rowsOf(s, reference + " ORDER BY kind, shop_id");
        // Replaces whatever was kept while the products were stored, so the rows read next come
        // from the fill and not from step-by-step updates.
        sql::search_index::rebuild(s);
        return std::pair{expected, rowsOf(s, "SELECT * FROM search_index_stock_totals ORDER BY kind, shop_id")};
    });
    // Kind 0 sums over the shops into one row, kind 1 has a row for each of s1, s2 and s3, and
    // kind 2 gathers the rows without a shop: 1 + 3 + 1 = 5.
    ASSERT_EQ(expected.size(), 5);  // all shops, three shops, and the rows without a shop
    EXPECT_EQ(filled, expected);
    // The end of a bulk load sums them on a connection of its own, to the same figures.
    const auto ahead = onDb(*db, [&](sql::Session& s) {
        // Made while the totals are still in place. The table is emptied after that, so the rows
        // compared at the end can only come from writeInto.
        sql::search_index::BuildAhead totals(s);
        s.exec("DELETE FROM search_index_stock_totals");
        EXPECT_TRUE(totals.writeInto(s, "search_index_stock_totals"));
        return rowsOf(s, "SELECT * FROM search_index_stock_totals ORDER BY kind, shop_id");
    });
    EXPECT_EQ(ahead, expected);
}

// The tables of the index a build fills, row by row, reals to seventeen digits (which tell every
// two doubles apart).
std::vector<std::string> builtRows(sql::Session& s) {
    std::vector<std::string> out;
    // The reads are sorted, since the rows are compared as one list. The rowid is named for
    // search_index_products because * does not include it there, and a text row under the wrong
    // product would go unseen.
    for (const char* select : {"SELECT * FROM search_index_shops ORDER BY code", "SELECT * FROM search_index_categories ORDER BY code",
                               "SELECT rowid, * FROM search_index_products ORDER BY rowid", "SELECT * FROM search_index_rows ORDER BY product_rowid",
                               "SELECT * FROM search_index_stock_totals ORDER BY kind, shop_id",
                               "SELECT * FROM search_index_product_figures ORDER BY product_rowid"}) {
        auto stmt = s.prepare(select);
        while (stmt->step()) {
            // The select stands at the head of its rows, so equal values in two tables do not
            // count as the same row and a failure names the table.
            std::string row = select;
            for (int c = 0; c < stmt->columnCount(); ++c) {
                const auto v = stmt->value(c);
                row += " | ";
                // NULL is spelled out, so it differs from an empty text, and integers are written
                // in full instead of passing through a double.
                if (std::holds_alternative<std::nullptr_t>(v)) row += "NULL";
                else if (const auto* n = std::get_if<qint64>(&v)) row += std::to_string(*n);
                else if (const auto* d = std::get_if<double>(&v)) row += QByteArray::number(*d, 'g', 17).toStdString();
                else row += stmt->text(c).toStdString();
            }
            out.push_back(row);
        }
    }
    return out;
}

// A first load's end builds the index from the products' texts, figures and stock totals read
// on connections of their own while it builds the tables' indexes: it leaves the index a build
// from the tables leaves, codes, markers and sums alike. Each of those reads gives its rows.
TEST_F(SearchIndexEquivalenceTest, ALoadsBuildFromRowsReadAheadLeavesTheIndexABuildFromTheTablesLeaves) {
    // Suspended before the first product is written and restored after the last. The restoring is
    // what builds the index that the test then reads.
    runTask(dao->suspendIndexesForLoad());
    QList<ProductSnapshot> catalogue;
    // Ids out of the order of the shops' and categories' first appearance.
    for (int i = 0; i < 300; ++i) {
        // Multiplying by 7919 modulo the prime 1009 gives 300 different ids, starting with p0,
        // p856 and p703.
        ProductSnapshot p = randomProduct(i * 7919 % 1009);
        // Adds c3 to c6 here and s4 to s6 below, beyond the three of each that randomProduct draws
        // from, so both builds have more codes to give out and must give each the same one.
        if (coin(20)) p.categories.push_back({p.product.id, QStringLiteral("c%1").arg(3 + below(4)), word(1, 4)});
        if (coin(10)) p.shopStocks.push_back(stock(QStringLiteral("s%1").arg(4 + below(3)), below(5) - 1, 0.1 * below(9)));
        catalogue.push_back(p);
    }
    ASSERT_TRUE(runTask(dao->addBulk(catalogue)));
    runTask(dao->restoreIndexesAfterLoad());
    const auto loaded = onDb(*db, builtRows);
    // The rebuild comes after the loaded rows have been copied out, because it writes the same
    // tables anew.
    const auto fromTables = onDb(*db, [](sql::Session& s) {
        sql::search_index::rebuild(s);
        return builtRows(s);
    });
    // Three rows for each of 300 products make 900, and the shops, categories and totals come on
    // top. Two empty lists would be equal as well, which this rules out.
    ASSERT_GT(fromTables.size(), 900u);
    EXPECT_EQ(loaded, fromTables);

    const auto readAhead = onDb(*db, [](sql::Session& s) {
        // Made before a table is emptied. It then writes three of the six tables that builtRows
        // reads, and the other three stay as the rebuild left them, so a difference below points
        // to the rows it read ahead.
        sql::search_index::BuildAhead ahead(s);
        for (const char* table : {"search_index_products", "search_index_product_figures", "search_index_stock_totals"}) {
            s.exec("DELETE FROM " + std::string(table));
            EXPECT_TRUE(ahead.writeInto(s, table)) << table;
        }
        return builtRows(s);
    });
    EXPECT_EQ(readAhead, fromTables);
}

// How a file can come to lack a sound index, and what the open must make of it.
class SearchIndexRepairTest : public ProductStoreTest {};

TEST_F(SearchIndexRepairTest, AMissingDamagedOrStaleIndexIsBuiltAgainAtOpenAndTheSearchAnswers) {
    // Each statement is run on the closed file by a plain connection, and the next open has to
    // notice the damage and build again. The damage ranges from whole tables and triggers down to
    // single rows that no longer agree with the products.
    const struct Case {
        const char* name;
        const char* sql;
    } cases[] = {
        {"a file from before the index", "drop trigger search_index_products_after_insert; drop trigger search_index_products_before_insert; "
                                         "drop table search_index_products; pragma user_version = 21"},
        {"a shadow table lost", "drop table search_index_products_data"},
        {"index pages overwritten", "update search_index_products_data set block = x'00ff00ff00ff' where id > 1"},
        {"a trigger lost", "drop trigger search_index_product_barcodes_after_insert"},
        {"the stock index lost", "drop index search_index_stock_values"},
        {"the price keys lost", "drop index search_index_price_keys"},
        {"the price keys of an earlier layout",
         "drop index search_index_price_keys; create index search_index_price_keys on product_shop_prices (product_id, retail_price)"},
        {"the earlier layout, additional barcodes apart",
         "drop table search_index_products; "
         "create virtual table search_index_products using fts5(name, base_name, sku, barcode, tokenize = 'trigram case_sensitive 1'); "
         "create virtual table search_index_barcodes using fts5(barcode, tokenize = 'trigram case_sensitive 1'); "
         "create trigger search_index_barcodes_after_insert after insert on product_barcodes begin "
         "insert into search_index_barcodes (rowid, barcode) values (new.rowid, new.barcode_lower); end; "
         "drop trigger search_index_products_after_insert; "
         "create trigger search_index_products_after_insert after insert on products begin insert into search_index_products "
         "(rowid, name, base_name, sku, barcode) values (new.rowid, new.name_lower, new.base_name_lower, new.sku_lower, new.barcode_lower); end"},
        {"the index dropped for a first load that did not finish", "drop trigger search_index_products_before_insert; "
                                                                   "drop trigger search_index_products_after_insert; drop table search_index_products"},
        {"rows out of step", "delete from search_index_products where rowid in (select rowid from products limit 2)"},
        {"the narrow product rows lost", "drop table search_index_rows"},
        {"a narrow product row lost", "delete from search_index_rows where id = 'm'"},
        {"the stock totals lost", "drop table search_index_stock_totals"},
        {"the noted products lost", "drop table search_index_stock_noted"},
        {"a stock totals trigger lost", "drop trigger search_index_stock_totals_product_shop_stocks_before_insert"},
        {"the texts without markers, as the last release wrote them",
         "drop table search_index_products; create virtual table search_index_products using fts5(name, base_name, sku, barcode, barcodes, "
         "tokenize = 'trigram case_sensitive 1'); insert into search_index_products (rowid, name) select rowid, name_lower from products"},
        {"the markers lost", "update search_index_products set flags = ''"},
        {"the shop codes lost", "drop table search_index_shops"},
        {"a shop code lost", "delete from search_index_shops"},
        {"the category codes lost", "drop table search_index_categories"},
        {"a category code lost", "delete from search_index_categories"},
        {"a category link's trigger lost", "drop trigger search_index_stock_totals_product_category_link_before_insert"},
        {"the sale order lost", "drop index search_index_rows_sale_order"},
    };
    // One product with an additional barcode, stock in one shop and a category, and below it one
    // without these: enough to check texts, markers and codes after each open.
    ProductSnapshot milk = product("m", "Молоко Milk", "4600001");
    milk.barcodes = {{"m", "ALT-777", {}}};
    milk.shopStocks = {stock(QStringLiteral("s1"), 2, 2)};
    milk.categories = {{"m", QStringLiteral("c1"), QStringLiteral("Молочное")}};
    store({milk, product("k", "Кефир", "4600002")});
    closeDb(db);
    // The cases share one file, and each damages what the open of the case before has built. The
    // loop therefore ends by bringing the catalogue back to m and k.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The braces close the plain connection before the store opens the file. exec answers
            // with the error text, so an empty string proves that the damage was done; dropping a
            // trigger that is not there would stop the test here.
            RawDb raw(dbPath());
            ASSERT_EQ(raw.exec(c.sql), "");
        }
        db = openDb();
        // Both pointers have to be taken again from the database just opened, because the ones
        // from before closeDb belong to the closed one.
        search = &productSearchDaoOf(*db);
        dao = &productDaoOf(*db);
        EXPECT_TRUE(onDb(*db, [](sql::Session& s) { return sql::search_index::ready(s); }));
        // A whole word in lower case, the middle of a Latin word, the start of an additional
        // barcode and the start of the other product's name: one hit each.
        for (const char* text : {"молоко", "ilk", "alt-7", "кеф"}) {
            const auto [total, rows] = runTask(search->searchForSale(QString::fromUtf8(text), 10, 1, std::nullopt, true, true, {}));
            EXPECT_EQ(total, 1) << text;
        }
        // By the markers: on sale in the shop it has stock in, in its category.
        EXPECT_EQ(runTask(search->searchForSale(QStringLiteral("моло"), 10, 1, QStringLiteral("s1"), false, true, {})).first, 1);
        // The product has stock in s1 alone, so the same word finds it there and not in s2. A
        // marker written for the wrong shop would show in one of the two.
        EXPECT_EQ(runTask(search->searchForSale(QStringLiteral("моло"), 10, 1, QStringLiteral("s2"), false, true, {})).first, 0);
        ProductCatalogQuery inCategory;
        inCategory.search = QStringLiteral("моло");
        inCategory.categoryIds = {QStringLiteral("c1")};
        inCategory.stockShopIds = {QStringLiteral("s1")};
        EXPECT_EQ(runTask(search->countCatalog(inCategory)), 1);
        // Written after the open: the triggers are back.
        store({product("n", "Новинка", "4600003")});
        EXPECT_EQ(runTask(search->searchForSale(QStringLiteral("новин"), 10, 1, std::nullopt, true, true, {})).first, 1);
        // Takes the new product out again, which also tries the way rows leave the index: nothing
        // of it may remain in the tables read below.
        runTask(dao->clearExcept({QStringLiteral("m"), QStringLiteral("k")}));
        closeDb(db);
        RawDb raw(dbPath());
        // Read from the closed file by a plain connection, so these checks see the stored rows
        // themselves and not what a search makes of them.
        EXPECT_EQ(raw.one("select count(*) from search_index_products"), "2");
        EXPECT_EQ(raw.one("select group_concat(id) from (select id from search_index_rows order by id)"), "k,m");
        // group_concat skips NULL but not an empty text, so a lone value without a comma shows
        // that the other product has nothing stored here. The barcode is held in lower case.
        EXPECT_EQ(raw.one("select group_concat(barcodes) from search_index_products"), "alt-777");
        EXPECT_EQ(raw.one("select count(*) from sqlite_master where name like 'search_index_barcodes%'"), "0");
        EXPECT_EQ(raw.one("select count(*) from sqlite_master where name in ('search_index_stock_values', 'search_index_price_keys')"), "2");
        // Triggers share this prefix with the table, so the count catches one that was not made
        // again as well as one left over. It has to be raised when an object with the prefix is
        // added.
        EXPECT_EQ(raw.one("select count(*) from sqlite_master where name like 'search_index_stock_totals%'"), "19");
        EXPECT_EQ(raw.one("pragma user_version"), "22");
    }
}

// A page sorted by a price reads each hit's key from the price index alone, in either
// direction, and not from the hit's rows of the wide price table.
// A page of hits sorted apart from the statement is the page the statement's own order gives:
// NULL keys first, integers and reals by value (exactly, also past 2^53), texts by their bytes,
// ties by the id's bytes; a blob key takes the statement.
TEST_F(SearchIndexRepairTest, APageOfHitsIsThePageTheStatementsOrderGives) {
    // In the first case 2 and 2.0 are equal keys, so a comes before b by id, and 0 and 0.0 tie the
    // same way. In the second, 9007199254740993 has no exact double: compared as a real it would
    // tie with 9007199254740992, though it is the greater.
    const struct {
        const char* name;
        const char* rows;
    } cases[] = {
        {"numbers", "('b', 2), ('a', 2.0), ('c', 1.5), ('d', -3), ('e', 0), ('f', 0.0), ('g', 2.5), ('h', -0.5), ('i', 1e300)"},
        {"past 2^53", "('a', 9007199254740993), ('b', 9007199254740992.0), ('c', 9007199254740992), ('d', 9223372036854775807), "
                      "('e', 9.3e18), ('f', -9223372036854775808), ('g', -9.3e18)"},
        {"nulls, numbers and texts", "('z', null), ('y', 'Ёж'), ('x', 'ёж'), ('w', 'b'), ('v', 'B'), ('u', 3), ('t', null), ('s', ''), ('r', 'b')"},
        {"ids by bytes", "('Я', 1), ('я', 1), ('a', 1), ('A', 1), ('аб', 1), ('а', 1), ('' , 1)"},
        {"a blob", "('a', x'01'), ('b', 'x'), ('c', 1), ('d', x'00'), ('e', null)"},
        {"none", nullptr},
    };
    for (const auto& c : cases) {
        // The hits are given as VALUES, whose columns SQLite names column1 and column2. For the
        // case without rows, a select with "where 0" gives the same columns and no hit.
        const std::string hits =
            c.rows ? std::string("select column1 as id, column2 as k from (values ") + c.rows + ")" : std::string("select 'a' as id, 1 as k where 0");
        for (const bool descending : {false, true}) {
            for (const qint64 limit : {1, 2, 4, 50}) {
                // Page 0 and page 99 lie outside the range for each of these lists, so the
                // treatment of such pages is compared as well.
                for (const qint64 page : {0, 1, 2, 3, 99}) {
                    SCOPED_TRACE(::testing::Message() << c.name << (descending ? " desc" : " asc") << " limit " << limit << " page " << page);
                    const auto [read, ordered] = onDb(*db, [&](sql::Session& s) {
                        SqlText q;
                        q.add(hits);
                        const auto got = product_search_detail::pageOfHits(s, q, descending, limit, page);
                        const qint64 total = std::get<qint64>(*s.scalar("select count(*) from (" + hits + ")"));
                        // Without hits the expected page is a total of 0 and no ids, whatever page
                        // was asked, and the ordering statement is not run.
                        if (total == 0) return std::pair{got, std::pair<qint64, QStringList>{0, {}}};
                        // Only the key turns round when descending; the ids break ties upwards in
                        // both directions. NULL is the least value in SQLite's order, so such hits
                        // come last when descending.
                        auto stmt = s.prepare("select id from (" + hits + ") order by k " + (descending ? "desc" : "asc") + ", id limit ? offset ?");
                        stmt->bind(1, limit);
                        stmt->bind(2, product_search_detail::pageSkip(total, limit, page));
                        QStringList ids;
                        while (stmt->step()) ids.push_back(stmt->text(0));
                        return std::pair{got, std::pair{total, ids}};
                    });
                    EXPECT_EQ(read, ordered);
                }
            }
        }
    }
}

TEST_F(SearchIndexRepairTest, APageSortedByAPriceReadsItsKeysFromThePriceIndex) {
    store({product("m", "Молоко", "4600001")});
    // The order and the direction both change the statement, so the plan is read for each of the
    // eight combinations.
    for (const auto order : {ProductCatalogOrder::supplyPrice, ProductCatalogOrder::retailPrice, ProductCatalogOrder::wholesalePrice,
                             ProductCatalogOrder::promoPrice}) {
        for (const bool descending : {false, true}) {
            ProductCatalogQuery q;
            q.search = QStringLiteral("моло");
            q.order = order;
            q.descending = descending;
            const QString plan = onDb(*db, [&](sql::Session& s) {
                // Asks SQLite for its plan without running the search. Column 3 of each plan row
                // holds the readable step.
                auto stmt = s.prepare("explain query plan " + ProductSearchDao::catalogStatement(q, SearchPath::indexed).sql());
                QStringList steps;
                while (stmt->step()) steps.push_back(stmt->text(3));
                return steps.join(QLatin1Char('\n'));
            });
            // COVERING means that the index alone gives the columns needed, without a visit to the
            // table. The expected text is SQLite's wording with the alias r and the index name in
            // it, so renaming either in the statement changes what has to stand here.
            EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH r USING COVERING INDEX search_index_price_keys (product_id=?)")))
                << enumName(order) << " " << descending << "\n"
                << plan.toStdString();
        }
    }
}

TEST_F(SearchIndexRepairTest, ClearingTheCatalogueEmptiesTheIndex) {
    ProductSnapshot milk = product("m", "Молоко", "4600001");
    milk.barcodes = {{"m", "ALT-777", {}}};
    milk.shopStocks = {stock(QStringLiteral("s1"), 2, 2)};
    milk.categories = {{"m", QStringLiteral("c1"), QStringLiteral("Молочное")}};
    store({milk});
    runTask(dao->clear());
    // An empty answer alone could also come from leftover index rows that no longer meet a
    // product, so the tables are counted in the file as well.
    EXPECT_EQ(runTask(search->searchForSale(QStringLiteral("молоко"), 10, 1, QStringLiteral("s1"), false, true, {})).first, 0);
    closeDb(db);
    RawDb raw(dbPath());
    EXPECT_EQ(raw.one("select count(*) from search_index_products"), "0");
    EXPECT_EQ(raw.one("select count(*) from search_index_rows"), "0");
    // A count is not below zero, so a sum of 0 means that both tables of codes are empty: the
    // codes go with the products.
    EXPECT_EQ(raw.one("select (select count(*) from search_index_shops) + (select count(*) from search_index_categories)"), "0");
}

// A bulk load drops the index and builds it once at its end; the search reads the tables between.
TEST_F(SearchIndexRepairTest, AnIndexSuspendedForABulkLoadIsBuiltAgainFromWhatTheLoadWrote) {
    store({product("m", "Молоко", "4600001")});
    onDb(*db, [](sql::Session& s) { sql::search_index::suspend(s); });
    EXPECT_FALSE(onDb(*db, [](sql::Session& s) { return ProductSearchDao::pathFor(s) == SearchPath::indexed; }));
    ProductSnapshot kefir = product("k", "Кефир", "4600002");
    kefir.barcodes = {{"k", "ALT-555", {}}};
    // Written while the index is suspended, so its texts can enter the index only through the
    // build at the end. Until then the search has to find it in the tables.
    store({kefir});
    EXPECT_EQ(runTask(search->searchForSale(QStringLiteral("кефир"), 10, 1, std::nullopt, true, true, {})).first, 1);
    // The build has to take in m from before the suspension as well as k from within it, together
    // with the additional barcode. The three texts below find one product each.
    onDb(*db, [](sql::Session& s) { sql::search_index::ensure(s); });
    EXPECT_TRUE(onDb(*db, [](sql::Session& s) { return ProductSearchDao::pathFor(s) == SearchPath::indexed; }));
    for (const char* text : {"молоко", "кефир", "alt-5"}) {
        EXPECT_EQ(runTask(search->searchForSale(QString::fromUtf8(text), 10, 1, std::nullopt, true, true, {})).first, 1) << text;
    }
}

}  // namespace
}  // namespace tovix::test
