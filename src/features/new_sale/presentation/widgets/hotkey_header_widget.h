#pragma once

// The keys of the sale screen, documented: the strip along the bottom of the cart (cart
// navigation and quantity keys, and a button that opens the full list) and the sheet with every
// key of the screen in four sections.

#include <QDialog>
#include <QFrame>
#include <QLabel>

class QPushButton;

namespace tovix {
class CircularButton;
}  // namespace tovix

namespace tovix::new_sale {

// A small bordered square with a key's letter or arrow.
class KeyCap : public QLabel {
    Q_OBJECT
public:
    explicit KeyCap(const QString& label, QWidget* parent = nullptr);
};

class HotkeyHeaderWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;
    explicit HotkeyHeaderWidget(QWidget* parent = nullptr);
    QPushButton* openButton() const { return open_; }
    QList<QLabel*> texts() const { return texts_; }
    // Opens the sheet over the window; answers when it closed.
    void openSheet();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitTexts();
    QPushButton* open_ = nullptr;
    QList<QLabel*> texts_;
};

class HotkeySheetWidget : public QDialog {
    Q_OBJECT
public:
    // `menuInset`: the side menu's width left of the card (288 expanded, 128 collapsed).
    HotkeySheetWidget(int menuInset, QWidget* window);
    QWidget* card() const { return card_; }
    CircularButton* closeButton() const { return close_; }
    // Every label text of the sheet, in order, with the caps of its row ("label: cap cap").
    QStringList rows() const { return rows_; }

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QWidget* card_ = nullptr;
    CircularButton* close_ = nullptr;
    QStringList rows_;
};

}  // namespace tovix::new_sale
