/*
 * Shows the payment dialog and collects scanned wallet codes from the keyboard. The bloc's state
 * and a few view flags (the face, scan or QR, the processing stage, a dismissed error) are the
 * input of render(), which picks one of five stacked bodies and decides whether keys are captured.
 * While capturing, an application-wide event filter gathers characters until Enter and sends them
 * to the bloc as one code. Errors pull the view to the scan face and remember where it was. The
 * dialog ends through the finished signal, emitted once, which open() turns into its result.
 */
#include "features/tovix_pay/presentation/tovix_pay_qr_view.h"

#include "core/localization/translator.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/parts/loaders.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/utils/printer/zint_vector.h"
#include "core/utils/ui_helpers/modal_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tovix::tovix_pay {

namespace {

// Always returns a square of the requested side. It starts out white, so an empty symbol or an
// exception leaves a blank image rather than a null one.
QPixmap qrPixmapOf(const QString& url, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::white);
    try {
        const pdf::ZintVector symbol = pdf::zintQrCode(url);
        if (symbol.size.isEmpty()) return pixmap;
        QPainter p(&pixmap);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // A reader finds the code only inside a white margin of four modules; the narrowest bar
        // is one module wide.
        double module = std::max(symbol.size.width(), symbol.size.height());
        for (const QRectF& bar : symbol.bars) module = std::min({module, bar.width(), bar.height()});
        const double quiet = 4 * module;
        // The margin is added on both sides before scaling. A symbol 25 units wide with a
        // narrowest bar of 1 gets a margin of 4 on each side, so at a side of 192 the scale is 192
        // / 33, about 5.8 pixels per unit.
        const double scale = side / (std::max(symbol.size.width(), symbol.size.height()) + 2 * quiet);
        for (const QRectF& bar : symbol.bars) {
            p.drawRect(QRectF((bar.x() + quiet) * scale, (bar.y() + quiet) * scale, bar.width() * scale, bar.height() * scale));
        }
    } catch (...) {
        // An address zint refuses leaves a blank square; the invoice can still be paid by scan.
    }
    return pixmap;
}

// The icon, then the title on one line and the caption below it, wrapped within the tile.
QPushButton* optionTile(const QString& titleKey, const QString& captionKey, const QString& name, const QPixmap& icon, QWidget* parent) {
    auto* tile = new QPushButton(parent);
    tile->setObjectName(name);
    // The stylesheet selects tiles by this property, since each tile has an object name of its
    // own.
    tile->setProperty("tovixPayOption", true);
    // The button's own text is empty because the words are in child labels, so assistive tools
    // need the name set here.
    tile->setAccessibleName(tovix::tr(titleKey));
    tile->setFixedSize(512, 144);
    // A click does not move the keyboard focus to the tile.
    tile->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(16);
    auto* picture = new QLabel(tile);
    picture->setPixmap(icon);
    row->addWidget(picture, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    auto* title = new QLabel(tovix::tr(titleKey), tile);
    title->setObjectName(QStringLiteral("tovixPayOptionTitle"));
    texts->addWidget(title);
    if (!captionKey.isEmpty()) {
        auto* caption = new QLabel(tovix::tr(captionKey), tile);
        caption->setObjectName(QStringLiteral("tovixPayOptionCaption"));
        caption->setWordWrap(true);
        texts->addWidget(caption);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The labels cover most of the tile; letting the mouse through them makes a press anywhere
    // count as a press on the button.
    for (auto* label : tile->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

// A banner with a spinner that turns in eight steps of 45 degrees a second.
class StatusBanner : public QFrame {
public:
    // Hands the two labels back through the reference parameters so that the caller can set their
    // texts later. The banner stays their parent and deletes them with itself.
    StatusBanner(const QString& name, QLabel*& title, QLabel*& subtitle, bool spinning, QWidget* parent) : QFrame(parent) {
        setObjectName(name);
        setFixedSize(512, 128);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24, 16, 24, 16);
        spinner_ = new QLabel(this);
        spinner_->setFixedSize(32, 32);
        spinner_->setVisible(spinning);
        row->addWidget(spinner_);
        auto* texts = new QVBoxLayout;
        title = new QLabel(this);
        title->setObjectName(QStringLiteral("tovixPayBannerTitle"));
        subtitle = new QLabel(this);
        subtitle->setObjectName(QStringLiteral("tovixPayBannerSubtitle"));
        subtitle->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        if (spinning) {
            auto* timer = new QTimer(this);
            timer->setInterval(125);
            connect(timer, &QTimer::timeout, this, [this] {
                step_ = (step_ + 1) % 8;
                spinner_->update();
                drawSpinner();
            });
            timer->start();
            drawSpinner();
        }
    }

private:
    void drawSpinner() {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre of the 32 by 32 picture, so the rotation turns the arc in
        // place; step 3 draws it at 135 degrees.
        p.translate(16, 16);
        p.rotate(step_ * 45.0);
        QPen pen(QColor(0x1F, 0x78, 0xFF), 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, so this is three quarters of a circle;
        // the gap is what makes the turning visible.
        p.drawArc(QRectF(-12, -12, 24, 24), 0, 270 * 16);
        spinner_->setPixmap(pm);
    }
    QLabel* spinner_ = nullptr;
    int step_ = 0;
};

}  // namespace

TovixPayQrView::TovixPayQrView(TovixPayQrViewArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("tovixPayQrView"));
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral(
        "#tovixPayQrView{background:white;border-radius:24px;}"
        "#tovixPayTitle{font-size:28px;font-weight:700;color:#222222;}"
        "#tovixPaySubtitle{font-size:16px;color:#6F6F6F;}"
        "QPushButton#tovixPayBack{border:none;border-radius:18px;background:#F2F4F7;padding:8px 16px;font-size:15px;}"
        "QPushButton[tovixPayOption=\"true\"]{border:1px solid #1F78FF;border-radius:16px;background:white;}"
        "QPushButton[tovixPayOption=\"true\"]:disabled{border-color:#E0E0E0;}"
        "#tovixPayOptionTitle{color:#1F78FF;font-size:17px;font-weight:600;}"
        "#tovixPayOptionCaption{color:#222222;font-size:15px;}"
        "#tovixPayOptionTitle:disabled,#tovixPayOptionCaption:disabled{color:#BDBDBD;}"
        "#tovixPayStatus{background:#EAF2FF;border-radius:16px;}"
        "#tovixPayStatus QLabel{color:#1F78FF;}"
        "#tovixPayError{background:#FFF1F0;border-radius:16px;}"
        "#tovixPayError QLabel{color:#E53935;}"
        "#tovixPayBannerTitle{font-size:18px;font-weight:700;}"
        "#tovixPayBannerSubtitle{font-size:15px;}"
        "#tovixPayWallets{border:2px dashed #E0E0E0;border-radius:16px;}"
        "#tovixPayShimmer{background:#F2F4F7;border-radius:16px;}"
        "QLineEdit#tovixPayPaste{min-height:44px;border:1px solid #E0E0E0;border-radius:12px;padding:0 14px;font-size:16px;}"));
    TovixPayBlocArgs blocArgs;
    blocArgs.amount = args_.amount;
    blocArgs.fiscalizationMode = args_.withOfd ? TovixPayFiscalizationMode::viaOfd : TovixPayFiscalizationMode::viaEpos;
    blocArgs.onboardingRepository = args_.onboarding;
    blocArgs.orderId = args_.orderId;
    blocArgs.repository = args_.repository;
    blocArgs.shopId = args_.shopId;
    // A child of the view, so it lives until the view's base destructor deletes its children.
    bloc_ = new TovixPayBloc(blocArgs, this);
    bloc_->setPollInterval(args_.pollIntervalMs);
    processingTimer_ = new QTimer(this);
    processingTimer_->setSingleShot(true);
    processingTimer_->setInterval(kProcessingMs);
    // If a submitted code is still undecided when this fires, the paying text changes to the
    // processing text. It alters only the wording, not the payment.
    connect(processingTimer_, &QTimer::timeout, this, [this] {
        processing_ = true;
        render();
    });
    // The order matters: render() writes to widgets that build() creates, and the subscription
    // must exist before the first event so that no state is missed.
    build();
    stateSub_ = bloc_->listen([this](const TovixPayState& s) { onState(s); });
    render();
    bloc_->add(TovixPayInitialEvent{});
}

// The filter comes off first and the subscription is cancelled before the bloc closes, so no key
// or state reaches a view that is being taken apart.
TovixPayQrView::~TovixPayQrView() {
    setCapturing(false);
    stateSub_.cancel();
    bloc_->close();
}

void TovixPayQrView::setProcessingInterval(int ms) { processingTimer_->setInterval(ms); }

void TovixPayQrView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    auto* header = new QHBoxLayout;
    auto* headText = new QVBoxLayout;
    auto* back = new QPushButton(QStringLiteral("‹  ") + tovix::tr(QStringLiteral("TOVIX_PAY_BACK")), this);
    back->setObjectName(QStringLiteral("tovixPayBack"));
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QPushButton::clicked, this, &TovixPayQrView::showScan);
    backPill_ = back;
    logo_ = new QLabel(this);
    logo_->setPixmap(AppIcons::tovixLogo().pixmap());
    auto* topRow = new QHBoxLayout;
    topRow->addWidget(back);
    topRow->addWidget(logo_);
    topRow->addStretch();
    headText->addLayout(topRow);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("tovixPayTitle"));
    subtitle_ = new QLabel(this);
    subtitle_->setObjectName(QStringLiteral("tovixPaySubtitle"));
    subtitle_->setWordWrap(true);
    headText->addWidget(title_);
    headText->addWidget(subtitle_);
    header->addLayout(headText, 1);
    auto* close = new CircularButton(AppIcons::close(), this);
    close->setObjectName(QStringLiteral("tovixPayClose"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, &TovixPayQrView::closeUnpaid);
    closeButton_ = close;
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    bodies_ = new QStackedWidget(this);
    column->addWidget(bodies_);

    // Adds an empty body to the stack and returns it with its layout. The first body added becomes
    // the current one, so the loading body must stay first.
    const auto centred = [this](const QString& name) {
        auto* body = new QWidget(bodies_);
        body->setObjectName(name);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        bodies_->addWidget(body);
        return std::pair{body, layout};
    };

    {
        auto [body, layout] = centred(QStringLiteral("tovixPayLoadingBody"));
        // The placeholders shimmer while the loading body is the one shown.
        QList<MakeShimmer*> shimmers;
        // The heights match the wallet strip and the option tile of the scan body, so the layout
        // keeps its shape when loading ends.
        for (int height : {128, 144}) {
            auto* box = new QFrame;
            box->setObjectName(QStringLiteral("tovixPayShimmer"));
            box->setFixedSize(512, height);
            auto* shimmer = new MakeShimmer(box, false, body);
            layout->addWidget(shimmer, 0, Qt::AlignHCenter);
            shimmers.push_back(shimmer);
        }
        loadingBody_ = body;
        // Switches a shimmer only when its running state differs from whether the loading body is
        // shown, so repeated calls change nothing.
        const auto follow = [this, body, shimmers] {
            for (auto* shimmer : shimmers) {
                if (shimmer->isLoading() != (bodies_->currentWidget() == body)) shimmer->setLoading(!shimmer->isLoading());
            }
        };
        connect(bodies_, &QStackedWidget::currentChanged, body, follow);
        // The loading body became current before the connection was made, so the first run has to
        // be done by hand.
        follow();
    }
    {
        auto [body, layout] = centred(QStringLiteral("tovixPayScanBody"));
        auto* strip = new QFrame(body);
        strip->setObjectName(QStringLiteral("tovixPayWallets"));
        strip->setFixedSize(512, 128);
        auto* logos = new QHBoxLayout(strip);
        logos->setAlignment(Qt::AlignCenter);
        logos->setSpacing(32);
        // The order is relied on in render(), which keeps only index 1, Payme, when the shop does
        // not take all wallets.
        for (const AppIcon* icon : {&AppIcons::tovixPayClick(), &AppIcons::tovixPayPayme(), &AppIcons::tovixPayUzum()}) {
            auto* logo = new QLabel(strip);
            logo->setPixmap(icon->pixmap());
            logos->addWidget(logo);
            wallets_ << logo;
        }
        walletStrip_ = strip;
        layout->addWidget(strip, 0, Qt::AlignHCenter);
        auto* showQr = optionTile(QStringLiteral("TOVIX_PAY_OPTION_SHOW_QR_TITLE"), QStringLiteral("TOVIX_PAY_OPTION_SHOW_QR_CAPTION"),
                                  QStringLiteral("tovixPayShowQr"), AppIcons::qrCode(QColor(0x1F, 0x78, 0xFF), 32).pixmap(), body);
        connect(showQr, &QPushButton::clicked, this, &TovixPayQrView::showQr);
        layout->addWidget(showQr, 0, Qt::AlignHCenter);
        paste_ = new QLineEdit(body);
        paste_->setObjectName(QStringLiteral("tovixPayPaste"));
        paste_->setFixedWidth(512);
        paste_->setPlaceholderText(tovix::tr(QStringLiteral("TOVIX_PAY_PASTE_CODE")));
        // The field for typing or pasting a code appears only in the QA environment; elsewhere it
        // exists but stays hidden.
        paste_->setVisible(args_.qaEnvironment);
        // Takes the same path as a scanned code: trimmed, ignored when empty, then sent to the
        // bloc and announced to onCodeSent().
        connect(paste_, &QLineEdit::returnPressed, this, [this] {
            const QString code = paste_->text().trimmed();
            paste_->clear();
            if (code.isEmpty()) return;
            bloc_->add(TovixPayScanEvent{code});
            onCodeSent(code);
        });
        layout->addWidget(paste_, 0, Qt::AlignHCenter);
        scanBody_ = body;
    }
    {
        auto [body, layout] = centred(QStringLiteral("tovixPayQrBody"));
        // This banner's texts never change, so the labels are needed only here; the paying and
        // error banners keep theirs in members for render().
        QLabel* t = nullptr;
        QLabel* st = nullptr;
        auto* banner = new StatusBanner(QStringLiteral("tovixPayStatus"), t, st, true, body);
        t->setText(tovix::tr(QStringLiteral("TOVIX_PAY_PENDING_TITLE")));
        st->setText(tovix::tr(QStringLiteral("TOVIX_PAY_PENDING_SUBTITLE")));
        layout->addWidget(banner, 0, Qt::AlignHCenter);
        qrImage_ = new QLabel(body);
        qrImage_->setObjectName(QStringLiteral("tovixPayQrImage"));
        qrImage_->setFixedSize(192, 192);
        layout->addWidget(qrImage_, 0, Qt::AlignHCenter);
        qrBody_ = body;
    }
    {
        auto [body, layout] = centred(QStringLiteral("tovixPayPayingBody"));
        layout->addWidget(new StatusBanner(QStringLiteral("tovixPayStatus"), payingTitle_, payingSubtitle_, true, body), 0, Qt::AlignHCenter);
        auto* showQr = optionTile(QStringLiteral("TOVIX_PAY_OPTION_SHOW_QR_TITLE"), QStringLiteral("TOVIX_PAY_OPTION_SHOW_QR_CAPTION"),
                                  QStringLiteral("tovixPayShowQrDisabled"), AppIcons::qrCode(QColor(0xBD, 0xBD, 0xBD), 32).pixmap(), body);
        // Shown greyed to keep the place of the tile from the scan body, while leaving for the QR
        // face is not possible during a submission.
        showQr->setEnabled(false);
        layout->addWidget(showQr, 0, Qt::AlignHCenter);
        payingBody_ = body;
    }
    {
        auto [body, layout] = centred(QStringLiteral("tovixPayErrorBody"));
        layout->addWidget(new StatusBanner(QStringLiteral("tovixPayError"), errorTitle_, errorSubtitle_, false, body), 0, Qt::AlignHCenter);
        auto* retryTile = optionTile(QStringLiteral("TOVIX_PAY_RETRY"), QString(), QStringLiteral("tovixPayRetry"), AppIcons::exchange().pixmap(), body);
        // One tile serves two errors. A failed payment starts the attempt again, while a scan
        // error is only put away because its invoice is still open.
        connect(retryTile, &QPushButton::clicked, this, [this] {
            if (std::holds_alternative<TovixPayFailed>(bloc_->state())) {
                retry();
            } else {
                dismissScanError();
            }
        });
        layout->addWidget(retryTile, 0, Qt::AlignHCenter);
        retryOption_ = retryTile;
        errorBody_ = body;
    }

    // The keyboard: Ctrl+Q shows the QR face and back, Ctrl+R retries or puts a scan error
    // away, Escape closes on the scan face.
    auto* qrKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    qrKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(qrKey, &QShortcut::activated, this, [this] {
        if (face_ == Face::qr) {
            showScan();
        } else if (bodyName() == QLatin1String("scan")) {
            showQr();
        }
    });
    auto* retryKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    retryKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(retryKey, &QShortcut::activated, this, [this] {
        // render() hides the tile for failures that cannot be retried, and the visibility test
        // makes the shortcut respect that. Going through click() keeps the choice between retrying
        // and dismissing in one place.
        if (retryOption_->isVisibleTo(this) && bodyName() == QLatin1String("error")) static_cast<QPushButton*>(retryOption_)->click();
    });
    // Lets the view itself hold the keyboard focus, which open() gives it.
    setFocusPolicy(Qt::StrongFocus);
}

void TovixPayQrView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && face_ == Face::scan) {
        closeUnpaid();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString TovixPayQrView::titleText() const { return title_->text(); }
QString TovixPayQrView::subtitleText() const { return subtitle_->text(); }
// Empty for the bodies whose banner is fixed or absent; only paying and error have texts that
// render() sets.
QString TovixPayQrView::bannerTitle() const {
    const QString body = bodyName();
    if (body == QLatin1String("paying")) return payingTitle_->text();
    if (body == QLatin1String("error")) return errorTitle_->text();
    return QString();
}
QString TovixPayQrView::bannerSubtitle() const {
    const QString body = bodyName();
    if (body == QLatin1String("paying")) return payingSubtitle_->text();
    if (body == QLatin1String("error")) return errorSubtitle_->text();
    return QString();
}

// Collects what the retry tile would show. isVisibleTo() asks about the tile rather than the
// screen, so it also works before the window is shown.
QStringList TovixPayQrView::retryTexts() const {
    QStringList out;
    const auto* tile = static_cast<const QPushButton*>(retryOption_);
    if (!tile->text().isEmpty()) out << tile->text();
    for (const auto* label : tile->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->isVisibleTo(tile)) out << label->text();
    }
    return out;
}

QString TovixPayQrView::bodyName() const {
    QWidget* current = bodies_->currentWidget();
    if (current == scanBody_) return QStringLiteral("scan");
    if (current == qrBody_) return QStringLiteral("qr");
    if (current == payingBody_) return QStringLiteral("paying");
    if (current == errorBody_) return QStringLiteral("error");
    // Stands for the loading body, the only one not compared above; a body added later needs its
    // own line.
    return QStringLiteral("loading");
}

void TovixPayQrView::setFace(Face face) {
    face_ = face;
    render();
}

void TovixPayQrView::showQr() { setFace(Face::qr); }
void TovixPayQrView::showScan() { setFace(Face::scan); }

// The remembered face is not applied at once, because the bloc loads first. If the payment failed
// on the QR face, savedFace_ is qr; it moves to faceToRestore_, and onState() returns to that face
// when the next link is showing.
void TovixPayQrView::retry() {
    bloc_->add(TovixPayRetryEvent{});
    faceToRestore_ = savedFace_;
    savedFace_.reset();
}

// The bloc's state still holds the scan error, so a flag hides it from render() until onCodeSent()
// clears the flag for the next code. The face goes back to where it was before the error.
void TovixPayQrView::dismissScanError() {
    scanErrorDismissed_ = true;
    face_ = savedFace_.value_or(Face::scan);
    savedFace_.reset();
    render();
}

void TovixPayQrView::closeUnpaid() {
    // Closing is possible on the scan face only, matching the close button, which is hidden on the
    // QR face. Setting done_ makes finished go out a single time, whichever of closing and success
    // comes first.
    if (face_ != Face::scan || done_) return;
    done_ = true;
    setCapturing(false);
    Q_EMIT finished(payment::TovixPayResult{false, QString(), QString()});
}

void TovixPayQrView::onState(const TovixPayState& state) {
    const auto* showing = std::get_if<TovixPayShowing>(&state);
    // Either kind of error ends the processing stage and brings up the scan face, where the error
    // body has its header and close button.
    if (std::holds_alternative<TovixPayFailed>(state) || (showing && showing->scanError)) {
        processingTimer_->stop();
        processing_ = false;
        // Only the first error saves the face. A second error state would otherwise find face_
        // already at scan and overwrite a saved qr.
        if (!savedFace_) savedFace_ = face_;
        face_ = Face::scan;
    } else if (showing && faceToRestore_) {
        face_ = *faceToRestore_;
        faceToRestore_.reset();
    }
    if (const auto* success = std::get_if<TovixPaySuccess>(&state); success && !done_) {
        done_ = true;
        // Capturing ends before the signal goes out, so keys typed while the dialog closes are no
        // longer swallowed or sent.
        setCapturing(false);
        render();
        Q_EMIT finished(payment::TovixPayResult{true, success->invoiceId, success->receiptUrl.value_or(QString())});
        return;
    }
    render();
}

// Rebuilds everything visible from the state and the view's flags, so it can be called after any
// change. The order of the branches is the priority: a failed payment, a running submission, an
// undismissed scan error, then the chosen face, and loading when there is no invoice to show.
void TovixPayQrView::render() {
    const TovixPayState& state = bloc_->state();
    const auto* showing = std::get_if<TovixPayShowing>(&state);
    const auto* failed = std::get_if<TovixPayFailed>(&state);
    const bool qr = face_ == Face::qr;
    backPill_->setVisible(qr);
    logo_->setVisible(!qr);
    closeButton_->setVisible(!qr);
    title_->setText(tovix::tr(qr ? QStringLiteral("TOVIX_PAY_TITLE_QR") : QStringLiteral("TOVIX_PAY_TITLE_SCAN")));
    subtitle_->setText(failed ? QString() : tovix::tr(qr ? QStringLiteral("TOVIX_PAY_SUBTITLE_QR") : QStringLiteral("TOVIX_PAY_SUBTITLE_SCAN")));

    // Stays false for the paying, QR and loading bodies; the branches that accept keys set it.
    bool captures = false;
    if (failed) {
        // A failure that cannot be retried shows its own translated message as the title, with no
        // subtitle and no tile. A retryable one gets the general wording, and its message is not
        // shown.
        errorTitle_->setText(failed->retryable ? tovix::tr(QStringLiteral("TOVIX_PAY_ERROR_TITLE")) : tovix::tr(failed->message.value_or(QString())));
        errorSubtitle_->setText(failed->retryable ? tovix::tr(QStringLiteral("TOVIX_PAY_ERROR_SUBTITLE")) : QString());
        retryOption_->setVisible(failed->retryable);
        bodies_->setCurrentWidget(errorBody_);
        captures = failed->retryable;
    } else if (showing && showing->submitting) {
        payingTitle_->setText(tovix::tr(processing_ ? QStringLiteral("TOVIX_PAY_PROCESSING_TITLE") : QStringLiteral("TOVIX_PAY_PAYING_TITLE")));
        payingSubtitle_->setText(
            tovix::tr(processing_ ? QStringLiteral("TOVIX_PAY_PROCESSING_SUBTITLE") : QStringLiteral("TOVIX_PAY_PAYING_SUBTITLE")));
        bodies_->setCurrentWidget(payingBody_);
    } else if (showing && showing->scanError && !scanErrorDismissed_) {
        const auto failure = showing->scanFailure.value_or(payment::TovixPayScanFailure::unrecognised);
        errorTitle_->setText(tovix::tr(failure == payment::TovixPayScanFailure::undecided ? QStringLiteral("TOVIX_PAY_SCAN_UNDECIDED_TITLE")
                                       : failure == payment::TovixPayScanFailure::refused ? QStringLiteral("TOVIX_PAY_SCAN_REFUSED_TITLE")
                                                                                          : QStringLiteral("TOVIX_PAY_SCAN_ERROR_TITLE")));
        // A scan error without text still counts as an error. The subtitle then depends on the
        // wallets: one text when all are shown, another for a shop with Payme alone.
        const QString detail = !showing->scanError->isEmpty() ? tovix::tr(*showing->scanError)
                               : showing->showAllWallets      ? tovix::tr(QStringLiteral("TOVIX_PAY_SCAN_ERROR_SUBTITLE_ALL"))
                                                              : tovix::tr(QStringLiteral("TOVIX_PAY_SCAN_ERROR_SUBTITLE_PAYME"));
        errorSubtitle_->setText(detail);
        retryOption_->setVisible(true);
        bodies_->setCurrentWidget(errorBody_);
        // The next code can be scanned straight from the error body, without dismissing the error
        // first.
        captures = true;
    } else if (showing && !qr) {
        // With showAllWallets false only the logo at index 1 remains visible.
        for (int i = 0; i < wallets_.size(); ++i) wallets_[i]->setVisible(showing->showAllWallets || i == 1);
        bodies_->setCurrentWidget(scanBody_);
        captures = true;
    } else if (showing) {
        // render() runs on every state and face change, so the code is drawn again only when the
        // link differs from the one last drawn.
        if (qrFor_ != showing->checkoutUrl) {
            qrFor_ = showing->checkoutUrl;
            qrImage_->setPixmap(qrPixmapOf(qrFor_, 192));
        }
        bodies_->setCurrentWidget(qrBody_);
    } else {
        bodies_->setCurrentWidget(loadingBody_);
    }
    // Once done_ is set no later render can turn capturing on again.
    setCapturing(captures && !done_);
}

void TovixPayQrView::setCapturing(bool on) {
    // Calls that change nothing return early, so the filter is installed and removed once per
    // change however often render() runs.
    if (on == capturing_) return;
    capturing_ = on;
    // Characters of an unfinished code are dropped, or they would become the start of the next
    // one.
    if (!on) buffer_.clear();
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool TovixPayQrView::eventFilter(QObject* watched, QEvent* event) {
    // Key-down only; a handled key goes no further, so it is seen once.
    if (!capturing_ || event->type() != QEvent::KeyPress || !watched->isWidgetType()) return QWidget::eventFilter(watched, event);
    // While the paste field has the focus it gets its keys as usual, and its own Enter handler
    // sends the code.
    if (paste_->hasFocus()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter ends a code: the presses 1, 2, 3 and Enter send "123". It is consumed even when the
    // buffer is empty, so it cannot trigger anything else in the application.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        submitBuffer();
        return true;
    }
    const QString text = key->text();
    // Control characters are let through, and so are Ctrl and Alt combinations. Escape, whose text
    // is character 27, therefore still reaches keyPressEvent() and can close the dialog.
    if (!text.isEmpty() && text.at(0).unicode() >= 32 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        buffer_ += text;
        return true;
    }
    return false;
}

void TovixPayQrView::submitBuffer() {
    // The buffer is emptied before the code is checked or sent, so each code starts afresh, even
    // after an Enter on blanks alone.
    const QString code = buffer_.trimmed();
    buffer_.clear();
    if (code.isEmpty() || !capturing_) return;
    bloc_->add(TovixPayScanEvent{code});
    onCodeSent(code);
}

// Begins the waiting display for a new code: the processing stage starts over with a full
// interval, and an error dismissed earlier no longer hides the next one.
void TovixPayQrView::onCodeSent(const QString&) {
    if (face_ == Face::qr) return;
    processingTimer_->stop();
    processing_ = false;
    scanErrorDismissed_ = false;
    processingTimer_->start();
    render();
}

// Creates the view, waits until its modal is closed and returns what finished delivered. The
// result is shared with the signal handler because it has to outlive the view; if the modal ends
// without the signal, the default-constructed result is returned.
QCoro::Task<payment::TovixPayResult> TovixPayQrView::open(QWidget* parent, TovixPayQrViewArgs args) {
    auto* view = new TovixPayQrView(std::move(args));
    auto result = std::make_shared<payment::TovixPayResult>();
    QObject::connect(view, &TovixPayQrView::finished, view, [view, result](const payment::TovixPayResult& r) {
        *result = r;
        closeModal(view);
    });
    view->setFocus();
    DialogOptions options;
    // A tap outside must not close the dialog, so that leaving it goes through closeUnpaid() or a
    // successful payment.
    options.barrierDismissible = false;
    auto showing = showDialogCustom<bool>(parent, view, options);
    co_await std::move(showing);
    co_return payment::TovixPayResult(*result);
}

}  // namespace tovix::tovix_pay
