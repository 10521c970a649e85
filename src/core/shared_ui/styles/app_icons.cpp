/*
 * Turns SVG files into pixmaps of a chosen size and tint. An icon holds just a file name, optional
 * dimensions and an optional colour; the folder is looked up and the file rendered whenever a size
 * or picture is needed, with parsed files kept in a cache. The functions at the end are the
 * catalogue, each built on one of four helpers that differ in which dimensions they fix. Icons
 * made earlier therefore follow a later change of folder.
 */
#include "core/shared_ui/styles/app_icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace tovix {

namespace {

// Guards the folder override alone; the renderer cache below has no lock.
QMutex g_folderMutex;
// Hands out a bare reference, so callers hold g_folderMutex for as long as they use it.
QString& folderOverride() {
    static QString folder;
    return folder;
}

// One renderer a file; pictures are drawn on the UI thread.
std::shared_ptr<QSvgRenderer> rendererFor(const QString& path) {
    // Keyed by full path, so the same file name in another folder gets its own renderer. Entries
    // stay until the program ends, and a file changed on disk is not read again.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.constFind(path);
    if (it != cache.constEnd()) return *it;
    auto renderer = std::make_shared<QSvgRenderer>(path);
    // A renderer that failed to load is kept too, so a missing file is tried once and stays
    // missing for this run.
    cache.insert(path, renderer);
    return renderer;
}

}  // namespace

AppIcon::AppIcon(QString file, std::optional<double> width, std::optional<double> height, std::optional<QColor> tint)
    : file_(std::move(file)), width_(width), height_(height), tint_(std::move(tint)) {}

QString AppIcon::folder() {
    QMutexLocker lock(&g_folderMutex);
    // Returns a copy made under the lock, which stays valid if another thread sets the folder
    // afterwards. An empty override means the folder beside the program.
    if (!folderOverride().isEmpty()) return folderOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/icons/svg"));
}

void AppIcon::setFolder(const QString& folder) {
    QMutexLocker lock(&g_folderMutex);
    folderOverride() = folder;
}

// Worked out anew on each call and not stored, which is how the fixed icons also follow setFolder.
QString AppIcon::path() const { return QDir(folder()).filePath(file_); }

QSizeF AppIcon::naturalSize() const {
    auto renderer = rendererFor(path());
    // An unreadable file gives an invalid size of -1 by -1, which the callers below handle.
    if (!renderer->isValid()) return {};
    const QRectF box = renderer->viewBoxF();
    // The view box keeps fractions; the default size, in whole units, stands in when the file has
    // no usable box.
    return box.isEmpty() ? QSizeF(renderer->defaultSize()) : box.size();
}

// With no dimension fixed this is the natural size, since that is passed as the space.
QSizeF AppIcon::size() const { return sizeIn(naturalSize()); }

QSizeF AppIcon::sizeIn(const QSizeF& space) const {
    // Both dimensions fixed: the answer needs no file, so it holds even when the file is missing.
    if (width_ && height_) return {*width_, *height_};
    const QSizeF natural = naturalSize();
    // A drawing of 12 by 16 has an aspect of 0.75: a fixed height of 24 gives a width of 18, a
    // fixed width of 24 a height of 32. Without a readable file the aspect is 1, so the icon
    // becomes a square.
    const double aspect = natural.height() > 0 ? natural.width() / natural.height() : 1.0;
    if (width_) return {*width_, aspect > 0 ? *width_ / aspect : *width_};
    if (height_) return {*height_ * aspect, *height_};
    // Nothing fixed: the icon takes the whole space, including its proportions, even where they
    // differ from the drawing's.
    return space;
}

QPixmap AppIcon::pixmap(qreal devicePixelRatio) const { return pixmap(naturalSize(), devicePixelRatio); }

QPixmap AppIcon::pixmap(const QSizeF& space, qreal devicePixelRatio) const {
    const QSizeF logical = sizeIn(space);
    // Rounded up so that no part is cut: 18 at a ratio of 1.25 is 22.5 and becomes 23 pixels.
    const QSize pixels(int(std::ceil(logical.width() * devicePixelRatio)), int(std::ceil(logical.height() * devicePixelRatio)));
    // Reached for an icon without fixed dimensions whose file is unreadable: -1 by -1 counts as
    // empty and yields a null pixmap.
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels; clearing it also gives the tint below a correct alpha to
    // work on.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        auto renderer = rendererFor(path());
        // With an unreadable file but a known size, the result is a transparent pixmap of that
        // size, so layouts keep their measure.
        if (renderer->isValid()) renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        if (tint_) {
            // SourceIn keeps the alpha already drawn and replaces the colour, so the whole drawing
            // takes on one tint, soft edges included, and the background stays clear.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), *tint_);
        }
    }
    QPixmap out = QPixmap::fromImage(std::move(image));
    // Makes 40 pixels at a ratio of 2 count as 20 logical units when drawn.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

QIcon AppIcon::icon() const {
    QIcon icon;
    icon.addPixmap(pixmap(1.0));
    // The second picture has twice the pixels, for the toolkit to choose on high-density screens.
    icon.addPixmap(pixmap(2.0));
    return icon;
}

namespace AppIcons {

namespace {
AppIcon sized(const char* file, Size size, Color color) {
    // One value serves as width and height, giving a square. An unset size leaves both open, and
    // the icon then behaves like one from plain.
    return AppIcon(QString::fromLatin1(file), size, size, color);
}
AppIcon tall(const char* file, double height, Color color = {}) {
    // Only the height is fixed; the width follows from the drawing's proportions.
    return AppIcon(QString::fromLatin1(file), std::nullopt, height, color);
}
AppIcon box(const char* file, double width, double height, Color color = {}) {
    // Both dimensions are fixed, so the drawing is fitted to them whatever its own proportions.
    return AppIcon(QString::fromLatin1(file), width, height, color);
}
// No dimension is fixed: natural size by default, or the full space the caller passes.
AppIcon plain(const char* file, Color color = {}) { return AppIcon(QString::fromLatin1(file), {}, {}, color); }
}  // namespace

// Each use defines a function whose icon is built on the first call and then shared, so callers
// get a reference that stays valid while the program runs. The colour constants are likewise read
// at that first call.
#define TOVIX_FIXED_ICON(name, ...)              \
    const AppIcon& name() {                      \
        static const AppIcon icon = __VA_ARGS__; \
        return icon;                             \
    }

TOVIX_FIXED_ICON(tovixLogo, plain("tovix_logo.svg"))
TOVIX_FIXED_ICON(tovixLogoFull, plain("tovix_logo_full.svg"))
TOVIX_FIXED_ICON(setting, box("setting.svg", 20, 20))
TOVIX_FIXED_ICON(scan, box("scan.svg", 20, 20))
TOVIX_FIXED_ICON(cart, box("cart.svg", 20, 20))
TOVIX_FIXED_ICON(arrowRight, plain("arrow-right.svg"))
TOVIX_FIXED_ICON(arrowBack, plain("chevron_left.svg"))
TOVIX_FIXED_ICON(arrowDown, plain("chevron_down.svg"))
TOVIX_FIXED_ICON(us, plain("ic_us.svg"))
TOVIX_FIXED_ICON(ru, plain("ic_ru.svg"))
TOVIX_FIXED_ICON(uz, plain("ic_uz.svg"))
TOVIX_FIXED_ICON(wrench, plain("wrench.svg"))
TOVIX_FIXED_ICON(checkMark, plain("check_mark.svg"))
TOVIX_FIXED_ICON(add, plain("add_rounded_icon.svg"))
TOVIX_FIXED_ICON(barcode, plain("barcode.svg", kLightGrey))
TOVIX_FIXED_ICON(exclamation, box("exclamation.svg", 36, 42))
TOVIX_FIXED_ICON(tovixPayUzum, box("tovix_pay_uzum.svg", 81, 32))
TOVIX_FIXED_ICON(tovixPayPayme, box("tovix_pay_payme.svg", 99, 32))
TOVIX_FIXED_ICON(tovixPayClick, box("tovix_pay_click.svg", 95, 24))
TOVIX_FIXED_ICON(people, plain("people.svg"))
TOVIX_FIXED_ICON(boxOpen, plain("box_open.svg"))
TOVIX_FIXED_ICON(stats, plain("ic_stats.svg"))
TOVIX_FIXED_ICON(card, plain("card.svg"))

#undef TOVIX_FIXED_ICON

AppIcon expanding() { return box("ic_expanding.svg", 18, 18); }
// From here on the icons are returned by value, a new small object on each call; the costly parsed
// file still comes from the cache.
AppIcon calendar() { return box("ic_calendar.svg", 16, 16); }
AppIcon calendarDate() { return plain("ic_calendar_date.svg"); }
AppIcon client() { return tall("client.svg", 20); }
AppIcon menu() { return box("menu.svg", 20, 20); }
AppIcon phone() { return box("phone.svg", 20, 20); }
AppIcon zip() { return tall("zip.svg", 24); }
AppIcon icArrowDown() { return tall("arrow-down.svg", 24); }
AppIcon circleRightDown() { return tall("circle-down-arrow.svg", 24); }
AppIcon remove() { return plain("remove.svg"); }
AppIcon support() { return plain("support.svg"); }
AppIcon star() { return plain("star.svg"); }
AppIcon info() { return plain("info.svg"); }
AppIcon filter() { return plain("ic_filter.svg"); }
AppIcon whatsapp() { return plain("whatsup.svg"); }
// The tint is part of this icon, and the caller cannot change it.
AppIcon layers() { return tall("layers.svg", 18, kLightGrey); }
AppIcon time() { return box("time.svg", 28, 28, kBrandBlue); }
AppIcon exchange() { return box("exchange.svg", 28, 28, kBrandBlue); }
AppIcon noteFilled() { return box("note-filled.svg", 28, 28, kBrandBlue); }
AppIcon sandWatch() { return box("sand-watch.svg", 28, 28, kBrandBlue); }
// Same file as add, but 16 high and tinted, where add keeps its natural size and its own colours.
AppIcon addIcon() { return tall("add_rounded_icon.svg", 16, kBrandBlue); }
// Same file as exclamation, with the height fixed at 41 and the width following, where the other
// has a fixed box of 36 by 42.
AppIcon exclamationIcon() { return tall("exclamation.svg", 41, kBrandBlue); }
AppIcon activeProfile() { return plain("ic_active_profile.svg", kProfileBlue); }
AppIcon sale() { return plain("tag.svg", kDarkGrey); }

// For this icon and those like it below, an unset colour keeps the drawing's own colours and an
// unset size leaves the dimensions open.
AppIcon close(Color color, Size size) { return sized("close_icon.svg", size, color); }
AppIcon deleteIcon(Color color, Size size) { return sized("delete_icon.svg", size, color); }
AppIcon plus(Color color, Size size) { return sized("plus.svg", size, color); }
AppIcon percentage(Color color, Size size) { return sized("percentage.svg", size, color); }
AppIcon image(Color color, Size size) { return sized("image.svg", size, color); }
// Falls back to a 24 square, so this one has a fixed size even when the caller gives none.
AppIcon keyboard(Color color, Size size) { return sized("keyboard.svg", size.value_or(24), color); }
AppIcon warningTriangular(Color color, Size size) { return sized("warning_triangular.svg", size, color); }
AppIcon openLock(Color color, Size size) { return sized("open_lock.svg", size, color); }
AppIcon cashBox(Color color, Size size) { return sized("cashbox.svg", size, color); }
AppIcon question(Color color, Size size) { return sized("question.svg", size.value_or(16), color); }
// The size is the height here, not the edge of a square: the width depends on the drawing.
AppIcon search(Color color, Size size) { return tall("search.svg", size.value_or(24), color); }
AppIcon moneyBill(Color color, Size size) { return tall("money-bill.svg", size.value_or(24), color); }
AppIcon warningCircular(Color color, Size size) {
    // A given size makes a square; without one the icon gets a box of 36 by 41, which is not
    // square.
    if (size) return sized("warning_circular.svg", size, color);
    return box("warning_circular.svg", 36, 41, color);
}
// An unset colour means the profile blue, so the file's own colours do not show.
AppIcon profile(Color color, Size size) { return sized("profile.svg", size, color.value_or(kProfileBlue)); }

AppIcon cash(Color color) { return plain("ic_cash.svg", color); }
AppIcon giftCard(Color color) { return plain("gift_card.svg", color); }
AppIcon circleRightArrow(Color color) { return tall("circle-right-arrow.svg", 16, color); }
AppIcon wifiError(Color color) { return box("wifi_error.svg", 45, 45, color); }

AppIcon chevronLeft(Size size) { return sized("chevron_left.svg", size, kBrandBlue); }
// The empty colour leaves the drawing untinted.
AppIcon telegram(Size size) { return sized("telegram_circle.svg", size, {}); }
AppIcon copy(Size size) { return sized("copy.svg", size.value_or(20), kDarkGrey); }

AppIcon checkCircle(const QColor& color, double size) { return sized("check-circle.svg", size, color); }
AppIcon cube(const QColor& color) { return plain("cube.svg", color); }
AppIcon chevronDown(const QColor& color) { return plain("chevron_down.svg", color); }
AppIcon cubes(const QColor& color, Size size) { return sized("cubes.svg", size, color); }
AppIcon pen(const QColor& color, Size size) { return tall("pen.svg", size.value_or(24), color); }
// Shares its file with arrowDown and chevronDown; this one fixes the height, 24 unless given.
AppIcon arrowDownIcon(const QColor& color, Size size) { return tall("chevron_down.svg", size.value_or(24), color); }
AppIcon humo(const QColor& color) { return box("humo.svg", 20, 20, color); }
AppIcon uzcard(const QColor& color) { return box("uzcard.svg", 20, 20, color); }
AppIcon trash(Color color, Size size) { return sized("ic_trash.svg", size, color); }
// The size is the width here and the height follows; unset, both stay open.
AppIcon qrCode(const QColor& color, Size size) { return AppIcon(QStringLiteral("qr_code.svg"), size, std::nullopt, color); }

AppIcon barcodeIcon(double size, Color color) { return sized("barcode-icon.svg", size, color.value_or(kLightGrey)); }
// As with qrCode, the size sets the width alone.
AppIcon scales(double size, Color color) { return AppIcon(QStringLiteral("scales.svg"), size, std::nullopt, color); }
AppIcon minus(double size) { return sized("minus.svg", size, kBrandBlue); }

}  // namespace AppIcons

}  // namespace tovix
