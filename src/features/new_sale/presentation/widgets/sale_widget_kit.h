#pragma once

// Small pieces the sale panels share: the key-cap badge beside a text and a section title.

#include <QLabel>
#include <QWidget>

namespace tovix::new_sale {

// A key's label in a small rounded key cap ("/", "J", "K", "L", "O").
class ShortCutBadge : public QLabel {
    Q_OBJECT
public:
    explicit ShortCutBadge(const QString& key, QWidget* parent = nullptr);
};

QLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);

}  // namespace tovix::new_sale
