#pragma once

// One label-scale upload for the progress dialog: the typed values saved, the catalogue's
// scalable products loaded and uploaded, progress states, the snapshot of a successful upload
// stored, and every failure reduced to a refused or a lost connection.

#include "core/bloc/controller.h"
#include "features/scales/domain/shtrih_scales_repository.h"
#include "features/scales/presentation/bloc/scales_upload_form_bloc.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tovix::scales {

// connectionRefused: the scale did not take the clearing command; connectionLost: anything later.
enum class ScalesErrorType { connectionRefused,
                             connectionLost };
TOVIX_ENUM(ScalesErrorType, connectionRefused, connectionLost)

struct ScalesUploadIdle {
    bool operator==(const ScalesUploadIdle&) const = default;
};
struct ScalesUploadConnecting {
    bool operator==(const ScalesUploadConnecting&) const = default;
};
struct ScalesUploadInProgress {
    int uploaded = 0;
    int total = 0;
    bool operator==(const ScalesUploadInProgress&) const = default;
};
struct ScalesUploadSuccess {
    int total = 0;
    bool operator==(const ScalesUploadSuccess&) const = default;
};
struct ScalesUploadError {
    ScalesErrorType type = ScalesErrorType::connectionLost;
    std::optional<QString> message;
    bool tableCleared = false;  // the scale's table was cleared first: it holds part of the list
    bool operator==(const ScalesUploadError&) const = default;
};
using ScalesUploadState = std::variant<ScalesUploadIdle, ScalesUploadConnecting, ScalesUploadInProgress, ScalesUploadSuccess, ScalesUploadError>;
// "ScalesUploadState.inProgress(uploaded: 50, total: 120)" and its siblings.
QString toText(const ScalesUploadState& state);

struct ScalesUploadStartedEvent {
    QString host;
    QString port;
    PinText pin;
};
TOVIX_VALUE(ScalesUploadStartedEvent, host, port, pin)
struct ScalesUploadRetried {};

using ScalableProductsLoader = std::function<QCoro::Task<QList<ScalableProductEntity>>()>;

class ScalesUploadBloc : public bloc::Bloc<ScalesUploadState> {
    Q_OBJECT
public:
    ScalesUploadBloc(ScalableProductsLoader loadProducts, std::shared_ptr<ShtrihScalesRepository> repository, QObject* parent = nullptr);
    ~ScalesUploadBloc() override;

protected:
    // Leaving stops the upload after the chunk being written.
    void onClosing() override;

private:
    struct ActiveUpload;
    ScalableProductsLoader loadProducts_;
    std::shared_ptr<ShtrihScalesRepository> repository_;
    QString host_;
    QString port_;
    QString pin_;
    std::shared_ptr<ActiveUpload> active_;
};

}  // namespace tovix::scales
