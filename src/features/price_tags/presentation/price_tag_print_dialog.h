#pragma once

#include "core/bloc/owned.h"

// Where the user prints price tags for a list of products of one shop: the template, how many
// labels (one typed count for all, or each product's stock), a preview paged through the
// products with the number of labels "print all" sends, one test label or all of them; a full
// print closes the dialog saying how many labels went to the printer.
//
// Keys: Left and Right page the preview (outside the count field), Ctrl+T prints a test label,
// Ctrl+Return prints all, Ctrl+M switches the quantity mode, Escape closes.

#include "features/price_tags/presentation/price_tag_print_bloc.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace tovix {
class CustomButton;
class CustomTextField;
class MultiOptionSwitch;
class SearchOption;
}  // namespace tovix

namespace tovix::price_tags {

class PriceTagCanvas;

// A chevron of the pager: blue when enabled, grey and inert when not.
class PriceTagPagerArrow : public QAbstractButton {
    Q_OBJECT
public:
    PriceTagPagerArrow(bool pointsLeft, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool left_;
};

class PriceTagPrintDialog : public QWidget {
    Q_OBJECT
public:
    PriceTagPrintDialog(PriceTagPrintBloc::Deps deps, QList<PriceTagProductEntity> products, QString shopId, QWidget* parent = nullptr);
    ~PriceTagPrintDialog() override;

    // Opens the dialog over the window of `context`; a click outside closes it.
    static PriceTagPrintDialog* open(QWidget* context, PriceTagPrintBloc::Deps deps, QList<PriceTagProductEntity> products, QString shopId);

    PriceTagPrintBloc* bloc() const { return bloc_.get(); }
    CustomButton* testButton() const { return test_; }
    CustomButton* printAllButton() const { return printAll_; }
    QAbstractButton* backButton() const { return back_; }
    SearchOption* templateField() const { return template_; }
    QLabel* templateNotice() const { return templateNotice_; }
    MultiOptionSwitch* quantitySwitch() const { return quantity_; }
    CustomTextField* countField() const { return count_; }
    PriceTagCanvas* canvas() const { return canvas_; }
    QLabel* previewText() const { return previewText_; }
    QLabel* pagerText() const { return pager_; }
    // How many labels "print all" sends.
    QLabel* labelCountText() const { return labelCount_; }
    PriceTagPagerArrow* leftArrow() const { return left_; }
    PriceTagPagerArrow* rightArrow() const { return right_; }
    // The messages shown as error flash bars, in order; for tests.
    const QStringList& shownErrors() const { return shownErrors_; }

Q_SIGNALS:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render(const PriceTagPrintState& s);
    void react(const PriceTagPrintState& s);
    void requestClose();

    bloc::Owned<PriceTagPrintBloc> bloc_;
    Subscription listening_;
    std::optional<PriceTagPrintState> last_;
    int reactedErrorTick_ = 0;
    int reactedPrintedTick_ = 0;
    QStringList shownErrors_;
    QAbstractButton* back_ = nullptr;
    CustomButton* test_ = nullptr;
    CustomButton* printAll_ = nullptr;
    QStackedWidget* templateBox_ = nullptr;
    SearchOption* template_ = nullptr;
    QLabel* templateNotice_ = nullptr;
    MultiOptionSwitch* quantity_ = nullptr;
    CustomTextField* count_ = nullptr;
    QStackedWidget* previewStack_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* previewText_ = nullptr;
    PriceTagCanvas* canvas_ = nullptr;
    QLabel* pager_ = nullptr;
    QLabel* labelCount_ = nullptr;
    PriceTagPagerArrow* left_ = nullptr;
    PriceTagPagerArrow* right_ = nullptr;
};

}  // namespace tovix::price_tags
