#pragma once

// The catalogue's two ways into the label-scale upload: the title bar's button, and the banner
// at the bottom of the scales tab that says the scale holds outdated products. Both only report
// a tap; the banner also reports its close button.

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>

#include <functional>

class QLabel;

namespace tovix {
class WidgetButton;
}

namespace tovix::scales {

// The banner title in two lines around its emphasised word.
struct ScalesBannerTitle {
    QString firstLine;
    QString lastWord;  // opens the second line, before the emphasised word
    QString emphasised;
    QString tail;
};
ScalesBannerTitle scalesBannerTitle(const QString& title, const QString& emphasised);

class ScalesUploadButton : public QWidget {
    Q_OBJECT
public:
    explicit ScalesUploadButton(std::function<void()> onTap, QWidget* parent = nullptr);
    WidgetButton* button() const { return button_; }

private:
    WidgetButton* button_ = nullptr;
};

class ScalesChangedBanner : public QFrame {
    Q_OBJECT
public:
    ScalesChangedBanner(std::function<void()> onTap, std::function<void()> onClose, QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    QAbstractButton* closeButton() const { return close_; }
    QLabel* firstLine() const { return first_; }
    QLabel* secondLine() const { return second_; }
    QLabel* description() const { return description_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void restyle();
    std::function<void()> onTap_;
    QAbstractButton* close_ = nullptr;
    QLabel* first_ = nullptr;
    QLabel* second_ = nullptr;
    QLabel* description_ = nullptr;
    bool hovered_ = false;
};

}  // namespace tovix::scales
