#pragma once

// The rules of the product form that need no widget: the price coupling, the classifier draft,
// the category tree's visibility and the draft categories, the link search's highlighting, the
// photo strip's reorder indexes and the stocks a create sends.

#include "features/create_product/domain/entities/product_draft_entities.h"

#include <QHash>
#include <QSet>

namespace tovix::create_product {

// ---- price coupling (cost = supply x rate, in the retail currency) ----
double markupFromRetail(double supply, double retail, double rate);
double retailFromMarkup(double supply, double markup, double rate);
// A field's number for the coupling: blanks removed, unreadable text is 0.
double couplingValue(const QString& text);

// ---- classifier draft ----
// The first option whose trimmed, lower-cased name equals the trimmed, lower-cased text.
std::optional<Option> matchOptionByName(const QString& text, const QList<Option>& options);
// A match, else a new option keyed and named by the trimmed text; none for a blank text.
std::optional<Option> resolveOption(const std::optional<QString>& text, const QList<Option>& options);
ProductDraftEntity buildGs1ProductDraft(const QList<Option>& brands, const Gs1LookupEntity& entity);
// The id of the stored option a form's key stands for: the option keyed by it, else, since a key
// the store does not hold is a name the classifier gave, the option of that name; none when
// neither is stored.
std::optional<QString> storedIdOf(const QString& key, const QList<Option>& stored);
// The classifier row as the editor shows it: empty columns are absent; the SKU is never set.
Gs1LookupEntity gs1LookupOf(const VevizaProductRow& row);

// ---- categories ----
// The visible categories in list order: with a query, those whose name holds it (case ignored);
// without one, those whose every known ancestor up to a repeat is expanded.
QList<CategoryNodeEntity> filterVisibleCategories(const QList<CategoryNodeEntity>& categories, const QSet<QString>& expanded,
                                                  const QString& query);
// The ids that have children among `categories`.
QSet<QString> parentIdsOf(const QList<CategoryNodeEntity>& categories);
// Adds the ancestors of every selected id to `expanded`; stops at a missing node, a top-level
// node or an ancestor already expanded (so a cycle ends).
void expandAncestors(const QList<CategoryNodeEntity>& tree, const QList<QString>& selected, QSet<QString>& expanded);

struct DraftCategoryMatch {
    QList<QString> selected;  // draft keys replaced by the matching node ids
    QSet<QString> matchedKeys;
};
// Draft categories whose key is no node id are matched by name (blanks and case ignored).
DraftCategoryMatch matchDraftCategories(const QList<Option>& draftCategories, const QList<CategoryNodeEntity>& tree,
                                        QList<QString> selected);
// The unmatched draft categories that the tree lacks, as top-level entries first, then the tree.
QList<CategoryNodeEntity> categoryTreeWithDraft(const QList<CategoryNodeEntity>& tree, const QList<Option>& draftCategories,
                                                const QSet<QString>& matchedKeys);

// ---- link search highlighting ----
struct HighlightSpan {
    QString text;
    bool highlighted = false;
    bool operator==(const HighlightSpan&) const = default;
};
// At each position the longest query word the text holds there (case ignored; of equal length
// the first in query order) becomes a highlighted span in the text's own case.
QList<HighlightSpan> highlightSpans(const QString& text, const QString& query);

// ---- photos ----
// The reorder event's indexes for a drag from `from` to final position `to`.
std::pair<qint64, qint64> photoReorderIndexes(qint64 from, qint64 to);

// ---- stocks ----
struct ShopStockInput {
    QString shopId;
    QString quantity;
    QString minimum;
};
// Shops whose stock reads above 0 in input order, then shops whose minimum does; limited to
// `onlyShopId` when given.
QList<ShopStockEntity> collectShopStocks(const QList<ShopStockInput>& inputs, const std::optional<QString>& onlyShopId);

// The section that holds the first error of a form: 0 main, 1 prices, 2 stocks; none.
std::optional<int> firstErrorSection(bool main, bool prices, bool stocks);

}  // namespace tovix::create_product
