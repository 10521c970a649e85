#pragma once

// A statistics tile of the sales history: the title, the value in large blue type with its unit
// after it, a blue circle with the tile's icon at the right, a dashed rule, then the lines left to
// right, wrapping, each a label with its value in blue beneath. The customer debts page builds
// the same model and draws it with a tile of its own.

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;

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

class StatsWidget : public QFrame {
    Q_OBJECT
public:
    explicit StatsWidget(QWidget* parent = nullptr);
    // Rebuilds only what differs from the tile shown.
    void setStatistics(const Statistics& statistics);
    const Statistics& statistics() const { return shown_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return value_; }
    QLabel* unitLabel() const { return unit_; }
    QLabel* badge() const { return badge_; }
    QWidget* rule() const { return rule_; }
    // Line i's label and value.
    QPair<QLabel*, QLabel*> line(int i) const { return lines_.value(i); }

private:
    Statistics shown_;
    bool filled_ = false;
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* badge_ = nullptr;
    QWidget* rule_ = nullptr;
    FlowLayout* flow_ = nullptr;
    QList<QPair<QLabel*, QLabel*>> lines_;
    QList<QWidget*> lineBoxes_;
};

}  // namespace tovix::all_sales
