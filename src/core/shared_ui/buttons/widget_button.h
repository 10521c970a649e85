#pragma once

// Clickable rounded areas around any content: the generic widget button and the kit's
// ready-made buttons built on it (filter, download, disabled look, plain text).

#include <QAbstractButton>
#include <QColor>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

namespace tovix {

class WidgetButton : public QAbstractButton {
    Q_OBJECT
public:
    // `child` (may be null) is laid out inside the inner spacing and lets clicks through.
    explicit WidgetButton(QWidget* child = nullptr, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    // A transparent fill draws nothing behind the child.
    void setFill(QColor fill);
    QColor fill() const { return fill_; }
    void setRadius(int radius);
    void setPadding(int left, int top, int right, int bottom);
    void setPadding(int all) { setPadding(all, all, all, all); }
    void setBorderColor(std::optional<QColor> color);
    void setHoverColor(std::optional<QColor> color);
    bool isHovered() const { return hovered_; }

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QHBoxLayout* layout_ = nullptr;
    QWidget* child_ = nullptr;
    QColor fill_{0xF5, 0xF5, 0xF5};
    int radius_ = 16;
    std::optional<QColor> border_;
    std::optional<QColor> hoverColor_;
    bool hovered_ = false;
};

// The look of an unavailable action: 48 high, light fill and border, no action.
class DisabledButton : public QWidget {
    Q_OBJECT
public:
    explicit DisabledButton(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// Starts a table export: the round down-arrow and "SHARED_DOWNLOAD" in a bordered button.
class DownloadTableButton : public WidgetButton {
    Q_OBJECT
public:
    explicit DownloadTableButton(QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    // The tile holding the round down-arrow, 48 by 48.
    QLabel* iconTile() const { return icon_; }

private:
    QLabel* label_ = nullptr;
    QLabel* icon_ = nullptr;
};

// Opens or closes a page's filter panel; its chevron turns half a turn while open.
class FilterButton : public WidgetButton {
    Q_OBJECT
public:
    explicit FilterButton(QWidget* parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // The chevron's current turn in degrees: 0 closed, 180 open.
    double chevronAngle() const;
    QLabel* label() const { return label_; }

private:
    bool open_ = false;
    QWidget* chevron_ = nullptr;
    QLabel* label_ = nullptr;
    QVariantAnimation* turn_ = nullptr;
};

// A plain coloured text that acts as a button; hovering changes nothing.
class AppTextButton : public QAbstractButton {
    Q_OBJECT
public:
    AppTextButton(const QString& label, QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

}  // namespace tovix
