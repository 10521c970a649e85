#pragma once

// The phone fields' mask formatter: typed characters are matched against a mask such as
// "(##) ### ## ##"; characters a placeholder does not accept are dropped, the mask's literals
// are placed around the accepted ones and the caret is put after the last edit. The accepted
// characters are kept between edits, so each edit applies to them, not to the shown text.

#include "core/utils/input_formatter/text_input_formatter.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace tovix {

enum class MaskAutoCompletionType { lazy,
                                    eager };

class MaskTextInputFormatter : public TextInputFormatter {
public:
    using Filter = QMap<QChar, QRegularExpression>;

    MaskTextInputFormatter(Filter filter, std::optional<QString> mask);

    // Re-enters what was typed so far under the new mask and returns the value to show.
    TextEditingValue updateMask(Filter filter, std::optional<QString> mask);
    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue, const TextEditingValue& newValue) const override;

    QString getUnmaskedText() const { return entered_.join(QString()); }
    const QString& maskedText() const { return maskedText_; }
    const std::optional<QString>& mask() const { return mask_; }
    int placeholderCount() const { return placeholderCount_; }
    MaskAutoCompletionType completionType() const { return MaskAutoCompletionType::eager; }
    void clear() const;

private:
    bool isPlaceholder(QChar c) const { return filter_.contains(c); }
    bool accepts(QChar placeholder, QChar c) const;

    std::optional<QString> mask_;
    Filter filter_;
    int placeholderCount_ = 0;
    // The formatter is asked through a const interface but keeps what was typed.
    mutable QStringList entered_;
    mutable QString maskedText_;
};

}  // namespace tovix
