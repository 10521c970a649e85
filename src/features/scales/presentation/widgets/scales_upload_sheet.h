#pragma once

// The side sheet in which the user says where the label scale stands (address, port, PIN)
// before the catalogue's scalable products are uploaded to it. Accepted values open the
// progress dialog, which removes the sheet once the upload runs.

#include "core/async/subscription.h"
#include "features/scales/presentation/bloc/scales_upload_bloc.h"
#include "features/scales/presentation/bloc/scales_upload_form_bloc.h"

#include <QCoroTask>
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {
class CustomButton;
class ModalRoute;
}

namespace tovix::scales {

class ScalesConnectionFields;
class ScalesUploadProgressDialog;

class ScalesUploadSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 600;

    ScalesUploadSheet(ScalableProductsLoader loader, std::function<void()> uploaded, std::shared_ptr<ShtrihScalesRepository> repository,
                      QWidget* parent = nullptr);
    ~ScalesUploadSheet() override;

    ScalesUploadFormBloc* bloc() const { return bloc_; }
    ScalesConnectionFields* fields() const { return fields_; }
    CustomButton* startButton() const { return start_; }
    QAbstractButton* backButton() const { return back_; }
    // The progress dialog while it is open.
    ScalesUploadProgressDialog* dialog() const;

    // Removes the sheet from the window (the dialog over it stays).
    void closeSheet();

private:
    void onFormState(const ScalesUploadFormState& state);
    void submit();
    void openUploadDialog(const QString& host, const QString& port);
    static QCoro::Task<void> awaitDialog(QPointer<ScalesUploadSheet> self, QPointer<ModalRoute> route);

    ScalableProductsLoader loader_;
    std::function<void()> uploaded_;
    std::shared_ptr<ShtrihScalesRepository> repository_;
    ScalesUploadFormBloc* bloc_ = nullptr;
    Subscription subscription_;
    std::optional<ScalesUploadFormState> shown_;
    ScalesConnectionFields* fields_ = nullptr;
    CustomButton* start_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QPointer<ScalesUploadProgressDialog> dialog_;
};

// Opens the sheet from the right, 600 wide, closed by a tap outside it.
void openScalesUploadSheet(QWidget* context, ScalableProductsLoader loader, std::function<void()> uploaded,
                           std::shared_ptr<ShtrihScalesRepository> repository);

}  // namespace tovix::scales
