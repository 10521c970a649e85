#pragma once

// The registry through which a page types into its text fields from an on-screen keypad. Fields
// register themselves; the registry watches their focus, knows the active field, tells the page
// whether to show its keypad and applies each keypad key to the active field. One registry per
// page that offers a keypad, closed with the page.

#include "core/bloc/controller.h"
#include "core/utils/input_formatter/text_input_formatter.h"

#include <QLineEdit>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace tovix {

// A field known to the registry; compared by identity. The line edit is both the field's text
// (with its selection) and its focus.
struct RegisteredInputField {
    QPointer<QLineEdit> field;
    std::vector<std::shared_ptr<const TextInputFormatter>> inputFormatters;
    std::optional<int> maxLength;
    bool allowDecimal = true;
    bool isEditable = true;
};

using RegisteredFields = std::vector<std::pair<QString, std::shared_ptr<RegisteredInputField>>>;

struct ScreenKeyboardListenerState {
    bool loaded = false;  // false: the initial state
    RegisteredFields registeredFields;
    std::optional<QString> activeFieldId;
    bool isKeyboardVisible = false;

    bool operator==(const ScreenKeyboardListenerState&) const = default;
    QString toString() const;
    const RegisteredInputField* field(const QString& id) const;
};

struct RegisterInputFieldEvent {
    QString fieldId;
    QLineEdit* field = nullptr;
    std::vector<std::shared_ptr<const TextInputFormatter>> inputFormatters;
    std::optional<int> maxLength;
    bool allowDecimal = true;
    bool isEditable = true;
};
struct UnregisterInputFieldEvent {
    QString fieldId;
};
struct SetActiveInputFieldEvent {
    QString fieldId;
};
struct ClearActiveInputFieldEvent {};
struct ScreenKeyPressedEvent {
    QString value;
};
struct UpdateInputFieldFocusEvent {
    QString fieldId;
    bool hasFocus = false;
};
struct ForceCloseKeyboardEvent {};

class ScreenKeyboardListenerBloc : public bloc::Cubit<ScreenKeyboardListenerState> {
public:
    static constexpr int kFocusPollMs = 50;
    static constexpr int kTypeAfterFocusMs = 50;
    static constexpr int kFocusLossMs = 200;

    explicit ScreenKeyboardListenerBloc(QObject* parent = nullptr);
    ~ScreenKeyboardListenerBloc() override;

    void add(const RegisterInputFieldEvent& e);
    void add(const UnregisterInputFieldEvent& e);
    void add(const SetActiveInputFieldEvent& e);
    void add(const ClearActiveInputFieldEvent& e);
    void add(const ScreenKeyPressedEvent& e);
    void add(const UpdateInputFieldFocusEvent& e);
    void add(const ForceCloseKeyboardEvent& e);

    // Fields registered and focus watchers running, for tests.
    int watcherCount() const { return int(watchers_.size()); }

protected:
    void onClosing() override;

private:
    void emitPromoted(std::optional<RegisteredFields> fields, std::optional<QString> activeId,
                      std::optional<bool> visible);
    void hide();
    std::shared_ptr<RegisteredInputField> find(const QString& id) const;
    void handleKeyInput(const RegisteredInputField& field, const QString& key);

    RegisteredFields fields_;
    std::map<QString, std::unique_ptr<QTimer>> watchers_;
};

// Where the screen parts below a page find the page's registry.
namespace ScreenKeyboard {
void provide(QWidget* page, ScreenKeyboardListenerBloc* registry);
ScreenKeyboardListenerBloc* of(const QWidget* part);
}  // namespace ScreenKeyboard

// For screen parts that own a field: each call finds the registry above the part and adds one
// event; without a registry (or once the part is gone) it does nothing.
class ScreenKeyboardInputMixin {
public:
    explicit ScreenKeyboardInputMixin(QWidget* self) : self_(self) {}

    void registerWithScreenKeyboard(const QString& fieldId, QLineEdit* field,
                                    std::vector<std::shared_ptr<const TextInputFormatter>> inputFormatters,
                                    bool isEditable = true);
    void unregisterFromScreenKeyboard(const QString& fieldId);
    void setAsActiveField(const QString& fieldId);

private:
    QPointer<QWidget> self_;
};

}  // namespace tovix
