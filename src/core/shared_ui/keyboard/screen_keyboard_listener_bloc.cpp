#include "core/shared_ui/keyboard/screen_keyboard_listener_bloc.h"

#include "core/shared_ui/keyboard/screen_key_input.h"

#include <QTimer>
#include <QVariant>

namespace tovix {

QString ScreenKeyboardListenerState::toString() const {
    QStringList entries;
    for (const auto& [id, f] : registeredFields) {
        entries << id + QStringLiteral(": Instance of 'RegisteredInputField'");
        (void)f;
    }
    return QStringLiteral("ScreenKeyboardListenerState.%1(registeredFields: {%2}, activeFieldId: %3, isKeyboardVisible: %4)")
        .arg(loaded ? QStringLiteral("loaded") : QStringLiteral("initial"), entries.join(QStringLiteral(", ")),
             activeFieldId.value_or(QStringLiteral("null")),
             isKeyboardVisible ? QStringLiteral("true") : QStringLiteral("false"));
}

const RegisteredInputField* ScreenKeyboardListenerState::field(const QString& id) const {
    for (const auto& [key, f] : registeredFields) {
        if (key == id) return f.get();
    }
    return nullptr;
}

ScreenKeyboardListenerBloc::ScreenKeyboardListenerBloc(QObject* parent)
    : Cubit(QStringLiteral("ScreenKeyboardListenerBloc"), ScreenKeyboardListenerState{}, parent) {}

ScreenKeyboardListenerBloc::~ScreenKeyboardListenerBloc() { close(); }

void ScreenKeyboardListenerBloc::onClosing() {
    watchers_.clear();
    fields_.clear();
}

void ScreenKeyboardListenerBloc::emitPromoted(std::optional<RegisteredFields> fields, std::optional<QString> activeId,
                                              std::optional<bool> visible) {
    ScreenKeyboardListenerState next = state();
    next.loaded = true;
    if (fields) next.registeredFields = std::move(*fields);
    if (activeId) next.activeFieldId = std::move(activeId);
    if (visible) next.isKeyboardVisible = *visible;
    emitState(std::move(next));
}

std::shared_ptr<RegisteredInputField> ScreenKeyboardListenerBloc::find(const QString& id) const {
    for (const auto& [key, f] : fields_) {
        if (key == id) return f;
    }
    return nullptr;
}

void ScreenKeyboardListenerBloc::add(const RegisterInputFieldEvent& e) {
    if (isClosed()) return;
    auto entry = std::make_shared<RegisteredInputField>(
        RegisteredInputField{e.field, e.inputFormatters, e.maxLength, e.allowDecimal, e.isEditable});
    bool replaced = false;
    for (auto& [key, f] : fields_) {
        if (key == e.fieldId) {
            f = entry;
            replaced = true;
        }
    }
    if (!replaced) fields_.emplace_back(e.fieldId, entry);

    // The registry polls focus rather than subscribing: one watcher per id.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(kFocusPollMs);
    const QString id = e.fieldId;
    QPointer<QLineEdit> watched = e.field;
    auto remembered = std::make_shared<bool>(watched && watched->hasFocus());
    QObject::connect(timer.get(), &QTimer::timeout, this, [this, id, watched, remembered] {
        if (isClosed()) return;
        const bool now = watched && watched->hasFocus();
        if (now != *remembered) {
            *remembered = now;
            add(UpdateInputFieldFocusEvent{id, now});
        }
    });
    timer->start();
    watchers_[id] = std::move(timer);
    emitPromoted(fields_, std::nullopt, std::nullopt);
}

void ScreenKeyboardListenerBloc::add(const UnregisterInputFieldEvent& e) {
    if (isClosed()) return;
    std::erase_if(fields_, [&](const auto& entry) { return entry.first == e.fieldId; });
    watchers_.erase(e.fieldId);
    ScreenKeyboardListenerState next = state();
    next.loaded = true;
    next.registeredFields = fields_;
    if (next.activeFieldId == e.fieldId) {
        next.activeFieldId.reset();
        next.isKeyboardVisible = false;
    }
    emitState(std::move(next));
}

void ScreenKeyboardListenerBloc::add(const SetActiveInputFieldEvent& e) {
    if (isClosed() || !find(e.fieldId)) return;
    emitPromoted(std::nullopt, e.fieldId, true);
}

void ScreenKeyboardListenerBloc::hide() {
    if (isClosed()) return;
    emitPromoted(std::nullopt, std::nullopt, false);
}

void ScreenKeyboardListenerBloc::add(const ClearActiveInputFieldEvent&) { hide(); }
void ScreenKeyboardListenerBloc::add(const ForceCloseKeyboardEvent&) { hide(); }

void ScreenKeyboardListenerBloc::add(const UpdateInputFieldFocusEvent& e) {
    if (isClosed()) return;
    if (e.hasFocus) {
        if (find(e.fieldId)) add(SetActiveInputFieldEvent{e.fieldId});
        return;
    }
    if (state().activeFieldId != e.fieldId) return;
    const QString id = e.fieldId;
    QTimer::singleShot(kFocusLossMs, this, [this, id] {
        if (isClosed() || state().activeFieldId != id) return;
        auto f = find(id);
        if (!f || (f->field && f->field->hasFocus())) return;
        add(ClearActiveInputFieldEvent{});
    });
}

void ScreenKeyboardListenerBloc::add(const ScreenKeyPressedEvent& e) {
    if (isClosed() || !state().activeFieldId) return;
    auto f = find(*state().activeFieldId);
    if (!f || !f->isEditable || !f->field) return;
    if (f->field->hasFocus()) {
        handleKeyInput(*f, e.value);
        return;
    }
    f->field->setFocus(Qt::OtherFocusReason);
    const QString key = e.value;
    QTimer::singleShot(kTypeAfterFocusMs, this, [this, f, key] {
        if (!isClosed()) handleKeyInput(*f, key);
    });
}

void ScreenKeyboardListenerBloc::handleKeyInput(const RegisteredInputField& f, const QString& key) {
    QLineEdit* edit = f.field;
    if (!edit) return;
    const QString text = edit->text();
    int base = edit->cursorPosition();
    int extent = base;
    if (edit->hasSelectedText()) {
        // Qt keeps the caret at one end of the selection; the anchor is the other.
        const int start = edit->selectionStart();
        const int end = start + int(edit->selectedText().size());
        base = (edit->cursorPosition() == start) ? end : start;
        extent = edit->cursorPosition();
    }
    auto change = applyScreenKey(text, base, extent, key);
    if (!change) return;
    const TextEditingValue before{text, base, extent};
    const TextEditingValue after = writeScreenKeyEdit(f.inputFormatters, before, *change);
    edit->setText(after.text);
    edit->setCursorPosition(after.caret());
}

namespace ScreenKeyboard {
namespace {
constexpr const char* kProperty = "tovixScreenKeyboardRegistry";
}
void provide(QWidget* page, ScreenKeyboardListenerBloc* registry) {
    page->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(registry)));
}
ScreenKeyboardListenerBloc* of(const QWidget* part) {
    for (const QWidget* w = part; w; w = w->parentWidget()) {
        const QVariant v = w->property(kProperty);
        if (v.isValid()) {
            if (auto* obj = v.value<QObject*>()) return static_cast<ScreenKeyboardListenerBloc*>(obj);
        }
    }
    return nullptr;
}
}  // namespace ScreenKeyboard

void ScreenKeyboardInputMixin::registerWithScreenKeyboard(
    const QString& fieldId, QLineEdit* field, std::vector<std::shared_ptr<const TextInputFormatter>> inputFormatters,
    bool isEditable) {
    if (!self_) return;
    if (auto* registry = ScreenKeyboard::of(self_)) {
        registry->add(RegisterInputFieldEvent{fieldId, field, std::move(inputFormatters), std::nullopt, true, isEditable});
    }
}

void ScreenKeyboardInputMixin::unregisterFromScreenKeyboard(const QString& fieldId) {
    if (!self_) return;
    if (auto* registry = ScreenKeyboard::of(self_)) registry->add(UnregisterInputFieldEvent{fieldId});
}

void ScreenKeyboardInputMixin::setAsActiveField(const QString& fieldId) {
    if (!self_) return;
    if (auto* registry = ScreenKeyboard::of(self_)) registry->add(SetActiveInputFieldEvent{fieldId});
}

}  // namespace tovix
