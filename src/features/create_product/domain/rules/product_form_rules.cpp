/*
 * Holds the form's calculations and list handling as free functions that keep no changing state
 * between calls. A classifier row becomes a lookup entity through gs1LookupOf and then a draft
 * through buildGs1ProductDraft. The draft's categories are compared with the loaded tree by
 * matchDraftCategories, whose matched keys tell categoryTreeWithDraft which drafts not to show
 * again. The price functions convert between retail price and markup, both working on the supply
 * price times the exchange rate.
 */
#include "features/create_product/domain/rules/product_form_rules.h"
#include "core/database_veviza/daos/veviza_product_dao.h"

#include "core/utils/extensions/parse_extensions.h"

#include <QRegularExpression>

namespace tovix::create_product {

double markupFromRetail(double supply, double retail, double rate) {
    const double cost = supply * rate;
    // Avoids dividing by zero when the supply price or the rate is 0. Otherwise, supply 10, rate 2
    // and retail 25 give a cost of 20 and a markup of 25 percent.
    if (cost == 0) return 0;
    return (retail - cost) / cost * 100;
}

// The inverse of markupFromRetail for a nonzero cost: supply 10, markup 25 and rate 2 give 20 *
// 1.25 = 25.
double retailFromMarkup(double supply, double markup, double rate) { return supply * rate * (markup / 100 + 1); }

// Text that does not parse counts as 0, so a blank or half-typed field never stops a calculation.
double couplingValue(const QString& text) {
    const auto n = toNumNull(text);
    return n ? n->toDouble() : 0;
}

// Ignores case and outer blanks; the first match in list order wins, and blank text matches
// nothing, not even an option without a name.
std::optional<Option> matchOptionByName(const QString& text, const QList<Option>& options) {
    const QString wanted = text.trimmed().toLower();
    if (wanted.isEmpty()) return std::nullopt;
    for (const auto& o : options)
        if (o.name.value_or(QString()).trimmed().toLower() == wanted) return o;
    return std::nullopt;
}

std::optional<Option> resolveOption(const std::optional<QString>& text, const QList<Option>& options) {
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (auto found = matchOptionByName(trimmed, options)) return found;
    // Free text becomes an option whose key is the text itself, not a stored id. storedIdOf can
    // later look that key up by name.
    return Option{trimmed, trimmed, std::nullopt};
}

std::optional<QString> storedIdOf(const QString& key, const QList<Option>& stored) {
    // All keys are checked before any name, so a real id wins over an option that merely has the
    // same text as its name.
    for (const auto& o : stored)
        if (o.key && *o.key == key) return key;
    if (auto named = matchOptionByName(key, stored)) return named->key;
    return std::nullopt;
}

ProductDraftEntity buildGs1ProductDraft(const QList<Option>& brands, const Gs1LookupEntity& entity) {
    ProductDraftEntity draft;
    draft.name = entity.name.value_or(QString());
    draft.brand = resolveOption(entity.brandName, brands);
    // No tree is available here, so the empty list always yields a free-text option;
    // matchDraftCategories ties it to a real category afterwards.
    if (auto category = resolveOption(entity.categoryName, {})) draft.categories.push_back(*category);
    draft.ikpu = entity.ikpu;
    draft.packageCode = entity.packageCode;
    return draft;
}

Gs1LookupEntity gs1LookupOf(const VevizaProductRow& row) {
    auto present = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
    Gs1LookupEntity e;
    e.name = present(row.name);
    e.brandName = present(row.brandName);
    e.categoryName = present(row.categoryName);
    e.ikpu = present(row.ikpu);
    e.packageCode = present(row.packageCode);
    return e;
}

QList<CategoryNodeEntity> filterVisibleCategories(const QList<CategoryNodeEntity>& categories, const QSet<QString>& expanded,
                                                  const QString& query) {
    QList<CategoryNodeEntity> out;
    const QString q = query.toLower();
    // A search ignores the expansion state and returns a flat list of name matches, without adding
    // their ancestors.
    if (!q.isEmpty()) {
        for (const auto& c : categories)
            if (c.name.toLower().contains(q)) out.push_back(c);
        return out;
    }
    QHash<QString, const CategoryNodeEntity*> byId;
    byId.reserve(categories.size());
    for (const auto& c : categories) byId.insert(c.id, &c);
    // A category shows only if each ancestor found is expanded. In a chain A, B, C with only A
    // expanded, A and B show and C does not; with only B expanded, just A shows.
    for (const auto& c : categories) {
        QSet<QString> visited{c.id};
        const CategoryNodeEntity* current = &c;
        bool visible = true;
        while (current->parentId) {
            const auto parent = byId.constFind(*current->parentId);
            // A parent missing from the list ends the climb, and the category counts as if its
            // chain started there.
            if (parent == byId.constEnd()) break;
            // Stops on parent links that form a loop, which would otherwise keep the climb running
            // forever.
            if (visited.contains(*current->parentId)) break;
            visited.insert(*current->parentId);
            if (!expanded.contains(*current->parentId)) {
                visible = false;
                break;
            }
            current = *parent;
        }
        if (visible) out.push_back(c);
    }
    return out;
}

QSet<QString> parentIdsOf(const QList<CategoryNodeEntity>& categories) {
    QSet<QString> out;
    for (const auto& c : categories)
        if (c.parentId) out.insert(*c.parentId);
    return out;
}

void expandAncestors(const QList<CategoryNodeEntity>& tree, const QList<QString>& selected, QSet<QString>& expanded) {
    QHash<QString, const CategoryNodeEntity*> byId;
    for (const auto& c : tree) byId.insert(c.id, &c);
    for (const auto& id : selected) {
        const auto node = byId.constFind(id);
        if (node == byId.constEnd()) continue;
        std::optional<QString> parent = (*node)->parentId;
        while (parent) {
            if (expanded.contains(*parent)) break;
            expanded.insert(*parent);
            const auto next = byId.constFind(*parent);
            if (next == byId.constEnd()) break;
            parent = (*next)->parentId;
        }
    }
}

DraftCategoryMatch matchDraftCategories(const QList<Option>& draftCategories, const QList<CategoryNodeEntity>& tree,
                                        QList<QString> selected) {
    DraftCategoryMatch out;
    QSet<QString> ids;
    for (const auto& n : tree) ids.insert(n.id);
    for (const auto& d : draftCategories) {
        const QString key = d.key.value_or(QString());
        // The key is already the id of a real category, so there is nothing to translate.
        if (ids.contains(key)) continue;
        const QString name = d.name.value_or(QString()).trimmed().toLower();
        for (const auto& n : tree) {
            if (n.name.trimmed().toLower() != name) continue;
            out.matchedKeys.insert(key);
            // The real id replaces the draft key only where that key was still selected, so a
            // deselected draft category does not return. For a draft "Drinks" and a node c7 named
            // "drinks", a selected "Drinks" becomes c7.
            if (selected.removeAll(key) > 0) selected.push_back(n.id);
            break;
        }
    }
    out.selected = std::move(selected);
    return out;
}

QList<CategoryNodeEntity> categoryTreeWithDraft(const QList<CategoryNodeEntity>& tree, const QList<Option>& draftCategories,
                                                const QSet<QString>& matchedKeys) {
    QSet<QString> ids;
    for (const auto& n : tree) ids.insert(n.id);
    QList<CategoryNodeEntity> out;
    for (const auto& d : draftCategories) {
        const QString key = d.key.value_or(QString());
        if (matchedKeys.contains(key) || ids.contains(key)) continue;
        // Remaining drafts go in front of the tree as top-level entries, with the key as name when
        // none is given.
        out.push_back(CategoryNodeEntity{key, d.name.value_or(key), std::nullopt, 0});
    }
    if (out.isEmpty()) return tree;
    return out + tree;
}

QList<HighlightSpan> highlightSpans(const QString& text, const QString& query) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(blanks, Qt::SkipEmptyParts);
    if (text.isEmpty() || words.isEmpty()) return {HighlightSpan{text, false}};
    QList<HighlightSpan> out;
    QString plain;
    qsizetype i = 0;
    while (i < text.size()) {
        // The longest word matching at this position wins, whatever the order of the query. For
        // "Coca Cola" and the query "co cola" the spans are "Co" marked, "ca " plain and "Cola"
        // marked.
        qsizetype best = 0;
        for (const auto& w : words) {
            if (w.size() <= best || i + w.size() > text.size()) continue;
            if (QStringView(text).mid(i, w.size()).compare(w, Qt::CaseInsensitive) == 0) best = w.size();
        }
        if (best == 0) {
            plain += text[i];
            ++i;
            continue;
        }
        // std::exchange empties the collected plain text as it is emitted, so the next plain run
        // starts afresh.
        if (!plain.isEmpty()) out.push_back(HighlightSpan{std::exchange(plain, QString()), false});
        out.push_back(HighlightSpan{text.mid(i, best), true});
        i += best;
    }
    if (!plain.isEmpty()) out.push_back(HighlightSpan{plain, false});
    return out;
}

// A move towards the end gets a target one higher, other moves stay as they are: (1, 3) becomes
// (1, 4), while (3, 1) is unchanged.
std::pair<qint64, qint64> photoReorderIndexes(qint64 from, qint64 to) { return from < to ? std::pair{from, to + 1} : std::pair{from, to}; }

// Shops with a quantity come first, then those with only a minimum, each group in input order.
// Inputs A with 0 and minimum 5, then B with 10 and no minimum, give B, A.
QList<ShopStockEntity> collectShopStocks(const QList<ShopStockInput>& inputs, const std::optional<QString>& onlyShopId) {
    auto read = [](const QString& text) { return couplingValue(text); };
    QList<ShopStockEntity> out;
    QSet<QString> taken;
    for (const auto& in : inputs) {
        if (read(in.quantity) <= 0) continue;
        out.push_back(ShopStockEntity{in.shopId, read(in.quantity), read(in.minimum)});
        taken.insert(in.shopId);
    }
    for (const auto& in : inputs) {
        if (taken.contains(in.shopId) || read(in.minimum) <= 0) continue;
        out.push_back(ShopStockEntity{in.shopId, read(in.quantity), read(in.minimum)});
    }
    // The limit applies last and may leave an empty list when that shop has neither value.
    if (onlyShopId) {
        QList<ShopStockEntity> limited;
        for (const auto& s : out)
            if (s.shopId == *onlyShopId) limited.push_back(s);
        return limited;
    }
    return out;
}

// With several errors the lowest section index is returned: prices and stocks both failing give 1.
std::optional<int> firstErrorSection(bool main, bool prices, bool stocks) {
    if (main) return 0;
    if (prices) return 1;
    if (stocks) return 2;
    return std::nullopt;
}

}  // namespace tovix::create_product
