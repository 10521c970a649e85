#pragma once

// Small pieces the sale panels share: a section title. Key caps are the payment page's
// ShortCutContainerWidget.

#include <QLabel>
#include <QWidget>

namespace tovix::new_sale {

QLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);

}  // namespace tovix::new_sale
