#pragma once

// The key cap that labels a hotkey beside a text, on the payment page and on the sale screen.

#include <QColor>
#include <QLabel>

#include <optional>

namespace tovix::payment {

// A key's text in a small framed square; grey text when no colour is given. It only labels:
// a click goes to what is under it.
class ShortCutContainerWidget : public QLabel {
    Q_OBJECT
public:
    explicit ShortCutContainerWidget(const QString& key, std::optional<QColor> frame = std::nullopt, std::optional<QColor> text = std::nullopt,
                                     QWidget* parent = nullptr);
};

}  // namespace tovix::payment
