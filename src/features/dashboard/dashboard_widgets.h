#pragma once

// The dashboard's cards: percentage bars drawn with QPainter and sync rows.

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;

namespace tovix {
class AppIcon;
}

namespace tovix::dashboard {

enum class OfflineSyncHeading { offline,
                                synced,
                                inProgress,
                                failed };

// A rounded bar filled to a fraction (0..1).
class PercentBar : public QWidget {
    Q_OBJECT
public:
    explicit PercentBar(QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    void setColor(QColor color);
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {200, 8}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_ = 0;
    QColor color_;
};

// One row of a card: icon, label cut with an ellipsis, count and the pieces text.
class SyncRow : public QFrame {
    Q_OBJECT
public:
    SyncRow(OfflineSyncHeading heading, QString labelKey, QString piecesKey, QWidget* parent = nullptr);
    void setCount(int count, bool red);
    void setTappable(bool tappable);
    bool isTappable() const { return tappable_; }
    QString countText() const;
    bool countIsRed() const { return red_; }
    OfflineSyncHeading heading() const { return heading_; }

Q_SIGNALS:
    void tapped(tovix::dashboard::OfflineSyncHeading heading);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void elide();
    OfflineSyncHeading heading_;
    QString labelText_;
    QLabel* label_ = nullptr;
    QLabel* count_ = nullptr;
    bool tappable_ = false;
    bool red_ = false;
};

// A card with an icon and title, a percentage bar with its text, rows and a last-sync line.
class StatsCard : public QFrame {
    Q_OBJECT
public:
    struct Texts {
        QString titleKey;
        QStringList rowKeys;  // empty for a card without rows
        QString piecesKey;
        QString lastSyncKey;
    };
    StatsCard(const AppIcon& icon, Texts texts, QWidget* parent = nullptr);

    void setBar(double fraction, const QString& text);
    void setLastSync(const QString& date);
    // A line under the card's figures saying what went wrong with its download; hidden when empty.
    void setWarning(const QString& text);
    QString warningText() const;
    SyncRow* row(OfflineSyncHeading heading) const;
    PercentBar* bar() const { return bar_; }
    QString percentText() const;
    QString lastSyncText() const;

private:
    Texts texts_;
    PercentBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* lastSync_ = nullptr;
    QLabel* warning_ = nullptr;
    QList<SyncRow*> rows_;
};

// The percent of a group: 100 without entities, else synced × 100 / offline, whole, 0..100.
int syncedPercent(int synced, int offline);

}  // namespace tovix::dashboard
