#pragma once

// The choice of what the diagnostic archive holds: one check box per source, all chosen when it
// opens; "download" stays disabled while none is chosen. Closing, cancelling or Escape gives no
// result.

#include "core/debugging/presentation/debug_dialog_frame.h"
#include "core/services/logging/diagnostic_export_source.h"

#include <QCoroTask>

#include <map>
#include <optional>

class QCheckBox;

namespace tovix {

class CustomButton;

class DiagnosticExportDialog : public DebugDialogFrame {
    Q_OBJECT
public:
    explicit DiagnosticExportDialog(QWidget* parent = nullptr);

    DiagnosticExportSources chosen() const { return chosen_; }
    QCheckBox* checkBox(DiagnosticExportSource source) const { return boxes_.at(source); }
    CustomButton* downloadButton() const { return download_; }
    CustomButton* cancelButton() const { return cancel_; }

private:
    void toggle(DiagnosticExportSource source, bool on);
    void submit();

    DiagnosticExportSources chosen_;
    std::map<DiagnosticExportSource, QCheckBox*> boxes_;
    CustomButton* download_ = nullptr;
    CustomButton* cancel_ = nullptr;
};

// The notice of a failed export: "DIAGNOSTIC_EXPORT_FAILED" and, when known, why.
QString diagnosticExportFailureText(const QString& reason);

// Shows the dialog over `context`; the chosen sources, or none when it was closed.
QCoro::Task<std::optional<DiagnosticExportSources>> showDiagnosticExportDialog(QWidget* context);

}  // namespace tovix
