/*
 * Shows the interface language setting and drives it from the cubit. One listener receives the
 * states: it first redraws the save button and the language field, then decides whether a notice
 * is due. The menu consists of two children of the page, a backdrop and the list above it.
 * Choosing an entry only sets the pending code; the save button asks the cubit to write it, and
 * once the cubit reports the save, the page applies the language through the callback it was
 * given.
 */
#include "features/app_settings/profile_settings_page.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/flash/app_flash_bar.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/app_settings/app_settings_cubit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovix::app_settings {

namespace {

constexpr int kFieldWidth = 360;
const QColor kAccent{0x1F, 0x78, 0xFF};

// Covers the page while the language menu is open; a press on it closes the menu.
class MenuBackdrop : public QWidget {
public:
    MenuBackdrop(QWidget* parent, std::function<void()> onPress) : QWidget(parent), onPress_(std::move(onPress)) {
        setObjectName(QStringLiteral("languageMenuBackdrop"));
        setGeometry(parent->rect());
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Accepted, so that the press does not travel on to the page beneath.
        e->accept();
        // The callback closes the menu and with it this widget, so it waits until the press has
        // been handled. With this widget as the timer's context, the call is dropped if the widget
        // is destroyed first.
        if (onPress_) QTimer::singleShot(0, this, onPress_);
    }

private:
    std::function<void()> onPress_;
};

}  // namespace

// The order counts: it is the order of the menu, and the first entry is what byCode falls back to.
const QList<AppLanguage>& AppLanguage::all() {
    static const QList<AppLanguage> languages{{QStringLiteral("ru"), QStringLiteral("Русский")},
                                              {QStringLiteral("en"), QStringLiteral("English")},
                                              {QStringLiteral("uz"), QStringLiteral("O'zbekcha")}};
    return languages;
}

// Always finds something: a code outside the list, say "de", gives the first entry, "ru". The
// reference stays valid because the list is static.
const AppLanguage& AppLanguage::byCode(const QString& code) {
    for (const auto& language : all()) {
        if (language.code == code) return language;
    }
    return all().first();
}

ProfileSettingsPage::ProfileSettingsPage(AppSettingsCubit* cubit, ApplyLanguage applyLanguage, QWidget* parent)
    : QWidget(parent), cubit_(cubit), applyLanguage_(std::move(applyLanguage)) {
    setObjectName(QStringLiteral("profileSettingsPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    title_ = new QLabel(content);
    title_->setObjectName(QStringLiteral("profileSettingsTitle"));
    header->addWidget(title_);
    header->addStretch(1);
    saveButton_ = new CustomButton(QString(), kAccent, Qt::white, content);
    saveButton_->setObjectName(QStringLiteral("profileSettingsSave"));
    saveButton_->setFixedSize(160, 48);
    header->addWidget(saveButton_);
    column->addLayout(header);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("profileSettingsDivider"));
    column->addWidget(divider);

    auto* section = new QHBoxLayout;
    section_ = new QLabel(content);
    section_->setObjectName(QStringLiteral("profileSettingsSection"));
    section_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The stretch gives the spare width to the section title and keeps the fixed-width field at
    // the right.
    section->addWidget(section_, 1);
    auto* field = new QVBoxLayout;
    fieldLabel_ = new QLabel(content);
    field->addWidget(fieldLabel_);
    dropdown_ = new QToolButton(content);
    dropdown_->setObjectName(QStringLiteral("languageDropdown"));
    dropdown_->setFixedSize(kFieldWidth, 48);
    dropdown_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dropdown_->setCursor(Qt::PointingHandCursor);
    field->addWidget(dropdown_);
    section->addLayout(field, 0);
    column->addLayout(section);
    column->addStretch(1);

    connect(saveButton_, &QAbstractButton::clicked, this, [this] {
        // The look is checked on the click itself, so nothing is saved while the choice equals the
        // saved language.
        if (cubit_ && !saveButton_->isDisabledLook()) cubit_->saveLocale();
    });
    connect(dropdown_, &QToolButton::clicked, this, [this] { menu_ ? closeMenu() : openMenu(); });

    retranslate();
    if (cubit_) {
        // Starting from the current values means that an error or saved flag already in the state
        // when the page is built raises no notice.
        lastLocaleSaved_ = cubit_->state().localeSaved;
        lastError_ = cubit_->state().errorMessage;
        subscription_ = cubit_->listen([this](const AppSettingsState& s) {
            render(s);
            onState(s);
        });
        render(cubit_->state());
    }
}

// The listener captures this page, so it must be cancelled before the page is gone.
ProfileSettingsPage::~ProfileSettingsPage() { subscription_.cancel(); }

// The dropdown is left out because it shows a language's own name, which is the same in every
// translation.
void ProfileSettingsPage::retranslate() {
    title_->setText(tovix::tr(QStringLiteral("PROFILE_SETTINGS_TITLE")));
    section_->setText(tovix::tr(QStringLiteral("PROFILE_SETTINGS_INTERFACE")));
    fieldLabel_->setText(tovix::tr(QStringLiteral("LANGUAGE")));
    saveButton_->setText(tovix::tr(QStringLiteral("SAVE")));
}

void ProfileSettingsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void ProfileSettingsPage::render(const AppSettingsState& state) {
    // With "ru" saved, choosing "uz" enables the button and choosing "ru" again disables it.
    const bool changed = state.shownLocaleCode() != state.settings.localeCode;
    saveButton_->setDisabledLook(!changed);
    dropdown_->setText(AppLanguage::byCode(state.shownLocaleCode()).name);
    // The open look comes from menu_ and not from the state, which is why openMenu and closeMenu
    // both call render after changing menu_.
    const bool open = bool(menu_);
    dropdown_->setIcon(AppIcon(QStringLiteral("chevron_down.svg"), 16, 16).icon());
    dropdown_->setProperty("open", open);
    dropdown_->setStyleSheet(open ? QStringLiteral("QToolButton{border:2px solid #1F78FF;border-radius:12px;padding:0 12px;}")
                                  : QStringLiteral("QToolButton{border:1px solid #E0E0E0;border-radius:12px;padding:0 12px;}"));
}

void ProfileSettingsPage::onState(const AppSettingsState& state) {
    // Only a change of the saved flag or of the error makes a notice.
    if (state.localeSaved == lastLocaleSaved_ && state.errorMessage == lastError_) return;
    // The remembered values also follow the quiet states. An error arrives with its text and then
    // cleared: the first state shows the notice, the second shows nothing but resets lastError_,
    // so the same error is announced again next time.
    lastLocaleSaved_ = state.localeSaved;
    lastError_ = state.errorMessage;
    if (!state.errorMessage.isEmpty()) {
        AppFlashBar::show(this, state.errorMessage, FlashBarType::error);
        return;
    }
    if (!state.localeSaved) return;
    if (applyLanguage_) applyLanguage_(state.settings.localeCode);
    // After the redraw in the new language.
    QPointer<ProfileSettingsPage> self(this);
    // By the time the timer fires the page may be gone or hidden, and then no notice is shown.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) {
            AppFlashBar::show(self, tovix::tr(QStringLiteral("PROFILE_SETTINGS_CHANGED_SUCCESS")), FlashBarType::success);
        }
    });
}

// Null while the menu is closed or when the code is not in the list.
QToolButton* ProfileSettingsPage::menuEntry(const QString& code) const {
    if (!menu_) return nullptr;
    return menu_->findChild<QToolButton*>(QStringLiteral("languageEntry_") + code);
}

void ProfileSettingsPage::openMenu() {
    if (menu_ || !cubit_) return;
    // Made before the list, which is raised above it later, so presses on entries reach the
    // entries and the rest of the page is covered.
    backdrop_ = new MenuBackdrop(this, [this] { closeMenu(); });
    backdrop_->show();
    auto* menu = new QFrame(this);
    menu->setObjectName(QStringLiteral("languageMenu"));
    menu->setStyleSheet(QStringLiteral("#languageMenu{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* list = new QVBoxLayout(menu);
    list->setContentsMargins(4, 4, 4, 4);
    list->setSpacing(0);
    const QString shown = cubit_->state().shownLocaleCode();
    // Goes through byCode so that the marked entry matches the name in the field even when the
    // code is not in the list.
    const QString marked = AppLanguage::byCode(shown).code;
    for (const auto& language : AppLanguage::all()) {
        auto* entry = new QToolButton(menu);
        entry->setObjectName(QStringLiteral("languageEntry_") + language.code);
        entry->setText(language.name);
        // The list has a 4px margin on each side, so an entry is 360 - 8 = 352 wide.
        entry->setFixedSize(kFieldWidth - 8, 40);
        entry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Right-to-left layout puts the check mark at the right of the name.
        entry->setLayoutDirection(Qt::RightToLeft);
        entry->setCheckable(true);
        entry->setChecked(language.code == marked);
        if (language.code == marked) entry->setIcon(AppIcons::checkMark().icon());
        const QString code = language.code;
        connect(entry, &QToolButton::clicked, this, [this, code] {
            // Closing first means the redraw caused by the new pending code already finds the menu
            // gone.
            closeMenu();
            if (cubit_) cubit_->setPendingLocaleCode(code);
        });
        list->addWidget(entry);
    }
    menu->setFixedWidth(kFieldWidth);
    menu->adjustSize();
    // The menu is a child of the page, not of the scrolled content, so the position is mapped to
    // the page: 48 + 4 = 52 below the top of the field.
    const QPoint below = dropdown_->mapTo(this, QPoint(0, dropdown_->height() + 4));
    menu->move(below);
    menu->show();
    menu->raise();
    // Set before menuEntry and render, which both read it.
    menu_ = menu;
    // The list holds the keys while it is open, so that Escape reaches it wherever they were.
    menu->installEventFilter(this);
    if (QToolButton* current = menuEntry(marked)) current->setFocus(Qt::OtherFocusReason);
    render(cubit_->state());
}

// A key press that the focused entry ignores goes on to its parent, the list, where this filter
// sees it. Returning true ends it there, so Escape closes the menu and does nothing else.
bool ProfileSettingsPage::eventFilter(QObject* watched, QEvent* event) {
    // An entry leaves Escape to the list around it.
    if (watched == menu_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        closeMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Harmless when nothing is open, as null widgets are skipped. The focus is checked before hiding,
// since hiding a widget takes the focus away from what is inside it.
void ProfileSettingsPage::closeMenu() {
    // The keys the list held go back to the field it opened from rather than nowhere.
    if (menu_ && menu_->isAncestorOf(window()->focusWidget())) dropdown_->setFocus(Qt::OtherFocusReason);
    // Hidden at once: a menu closed from a timer inside a nested loop is deleted only later.
    for (QWidget* gone : {menu_.data(), backdrop_.data()}) {
        if (!gone) continue;
        gone->hide();
        // Deletion is deferred because this can run inside the click of an entry, which is a child
        // of the list being deleted.
        gone->deleteLater();
    }
    // Cleared before the redraw, so that the field is drawn closed, and without waiting for the
    // deletion, so that the menu can be opened again at once.
    menu_ = nullptr;
    backdrop_ = nullptr;
    if (cubit_) render(cubit_->state());
}

}  // namespace tovix::app_settings
