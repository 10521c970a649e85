#pragma once

// Sliding selectors and on/off switches. The caller owns the value: a click reports the
// choice and the caller sets the new value back.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace tovix {

// Two labels on a grey track with a white thumb that slides to the chosen one.
class CustomSwitch : public QWidget {
    Q_OBJECT
public:
    CustomSwitch(QString firstLabel, QString secondLabel, QWidget* parent = nullptr);
    void setSecondSelected(bool second);
    bool isSecondSelected() const { return second_; }
    // The thumb's left edge as drawn now.
    double thumbX() const;
    QString thumbText() const { return second_ ? secondLabel_ : firstLabel_; }
    QSize sizeHint() const override { return QSize(320, 56); }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double targetX() const;
    QString firstLabel_;
    QString secondLabel_;
    bool second_ = false;
    QVariantAnimation* slide_ = nullptr;
};

// A selector of equal cells over the given views, laid out right to left. The indicator
// shows the current index unless no selection is set. A caller that gives it a Tab stop
// (setFocusPolicy) has the arrows report the cell beside the current one, and Space the
// current one while nothing is chosen.
class AppSwitch : public QWidget {
    Q_OBJECT
public:
    AppSwitch(QList<QWidget*> options, int currentIndex, QWidget* parent = nullptr);
    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    void setNoSelection(bool noSelection);
    bool noSelection() const { return noSelection_; }
    // Where the option at list position `index` is drawn.
    QRect cellRect(int index) const;
    QSize sizeHint() const override { return QSize(320, 48); }

Q_SIGNALS:
    void changed(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutOptions();
    QList<QWidget*> options_;
    int current_;
    bool noSelection_ = false;
    QVariantAnimation* slide_ = nullptr;
};

// A row of equal cells with a white highlight that moves to the selected one.
class MultiOptionSwitch : public QWidget {
    Q_OBJECT
public:
    explicit MultiOptionSwitch(QStringList texts, int selectedIndex = 0, QWidget* parent = nullptr);
    // Parts instead of texts, one a cell; they show above the highlight.
    MultiOptionSwitch(QList<QWidget*> views, int selectedIndex, QWidget* parent = nullptr);
    int count() const { return int(texts_.isEmpty() ? views_.size() : texts_.size()); }
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    void setHeight(int h) { setFixedHeight(h); }
    void setRadius(int radius, int highlightRadius = -1);
    void setFill(QColor fill) {
        fill_ = std::move(fill);
        update();
    }
    void setShadow(bool shadow) {
        shadow_ = shadow;
        update();
    }
    // The highlight's left edge as drawn now.
    double highlightX() const;
    QSize sizeHint() const override { return QSize(120 * std::max(1, count()), 48); }

Q_SIGNALS:
    void changed(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double cellWidth() const;
    QStringList texts_;
    QList<QWidget*> views_;
    int selected_;
    int radius_ = 16;
    int highlightRadius_ = 16;
    QColor fill_{0xF5, 0xF5, 0xF5};
    bool shadow_ = false;
    QVariantAnimation* slide_ = nullptr;
};

// The compact on/off switch: blue when on, grey when off, with a white knob.
class ToggleSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool value = false, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const { return value_; }
    double knobPosition() const;  // 0 off .. 1 on
    QSize sizeHint() const override { return QSize(44, 24); }

Q_SIGNALS:
    void toggled(bool newValue);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool value_;
    QVariantAnimation* slide_ = nullptr;
};

// A grey settings card: title over description, and the on/off switch at the end.
class SettingToggleCard : public QWidget {
    Q_OBJECT
public:
    SettingToggleCard(const QString& title, const QString& description, bool value, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const;
    ToggleSwitch* toggle() const { return toggle_; }

Q_SIGNALS:
    void toggled(bool newValue);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ToggleSwitch* toggle_ = nullptr;
};

}  // namespace tovix
