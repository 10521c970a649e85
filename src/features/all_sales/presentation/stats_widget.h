#pragma once

// A statistics tile of the sales history: the title, the value in large blue type with its unit
// after it, a blue circle with the tile's icon at the right, a dashed rule, then the lines left to
// right, wrapping, each a label with its value in blue beneath. The customer debts page builds
// the same model and draws it with a tile of its own under the same head.

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace tovix {
class FlowLayout;
}

namespace tovix::all_sales {

// One tile, its texts final (numbers formatted): the icon (the file "<icon>.svg" of the icon set),
// title, value, unit and lines.
struct Statistics {
    struct Child {
        QString label;
        QString value;
        bool operator==(const Child&) const = default;
    };
    QString icon;
    QString title;
    QString value;
    QString unit;
    QList<Child> children;
    bool operator==(const Statistics&) const = default;
};

// The head a statistics tile starts with: the title, the value followed by its unit, the round
// badge of the icon at the right, and the dashed rule under them, in the tile's column (its lines
// go below). The parts are named after the tile: "<prefix>Title", "<prefix>Value", "<prefix>Unit",
// "<prefix>Badge" and "<prefix>Rule", which its style sheet styles.
struct StatisticsHead {
    QVBoxLayout* column = nullptr;
    QLabel* title = nullptr;
    QLabel* value = nullptr;
    QLabel* unit = nullptr;
    QLabel* badge = nullptr;
    QWidget* rule = nullptr;

    static StatisticsHead build(QFrame* tile, const QString& prefix);
    // Shows the head of `next`; the badge is drawn again only where its icon differs from the one
    // `shown` (none before the first) has.
    void show(const Statistics& next, const Statistics* shown);
};

class StatsWidget : public QFrame {
    Q_OBJECT
public:
    explicit StatsWidget(QWidget* parent = nullptr);
    // Rebuilds only what differs from the tile shown.
    void setStatistics(const Statistics& statistics);
    const Statistics& statistics() const { return shown_; }

    QLabel* titleLabel() const { return head_.title; }
    QLabel* valueLabel() const { return head_.value; }
    QLabel* unitLabel() const { return head_.unit; }
    QLabel* badge() const { return head_.badge; }
    QWidget* rule() const { return head_.rule; }
    // Line i's label and value.
    QPair<QLabel*, QLabel*> line(int i) const { return lines_.value(i); }

private:
    Statistics shown_;
    bool filled_ = false;
    StatisticsHead head_;
    FlowLayout* flow_ = nullptr;
    QList<QPair<QLabel*, QLabel*>> lines_;
    QList<QWidget*> lineBoxes_;
};

}  // namespace tovix::all_sales
