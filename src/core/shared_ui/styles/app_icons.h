#pragma once

// The application's one catalogue of pictograms: every screen takes its icons from here, so an
// icon's file, size and tint are decided in one place. Pictures are SVG files in
// "assets/icons/svg/" beside the program.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tovix {

class AppIcon {
public:
    AppIcon() = default;
    AppIcon(QString file, std::optional<double> width = std::nullopt, std::optional<double> height = std::nullopt,
            std::optional<QColor> tint = std::nullopt);

    const QString& file() const { return file_; }
    QString path() const;
    std::optional<double> width() const { return width_; }
    std::optional<double> height() const { return height_; }
    // Replaces the colours of the drawn parts; transparent parts stay transparent.
    std::optional<QColor> tint() const { return tint_; }

    // The file's own size.
    QSizeF naturalSize() const;
    // Width and height as given; one of them alone keeps the file's proportions; neither gives
    // the file's own size.
    QSizeF size() const;
    // The same, but a missing size takes the space given.
    QSizeF sizeIn(const QSizeF& space) const;

    QPixmap pixmap(qreal devicePixelRatio = 1.0) const;
    QPixmap pixmap(const QSizeF& space, qreal devicePixelRatio) const;
    QIcon icon() const;

    bool operator==(const AppIcon&) const = default;

    // The folder holding the SVG files; "assets/icons/svg" beside the program unless set.
    static QString folder();
    static void setFolder(const QString& folder);

private:
    QString file_;
    std::optional<double> width_;
    std::optional<double> height_;
    std::optional<QColor> tint_;
};

namespace AppIcons {

using Color = std::optional<QColor>;
using Size = std::optional<double>;

inline const QColor kBrandBlue{0x1F, 0x78, 0xFF};
inline const QColor kLightGrey{0xBD, 0xBD, 0xBD};
inline const QColor kProfileBlue{0x49, 0x93, 0xDD};
inline const QColor kDarkGrey{0x6F, 0x6F, 0x6F};

// Fixed pictures, created once and shared.
const AppIcon& tovixLogo();
const AppIcon& tovixLogoFull();
const AppIcon& setting();
const AppIcon& scan();
const AppIcon& cart();
const AppIcon& arrowRight();
const AppIcon& arrowBack();
const AppIcon& arrowDown();
const AppIcon& us();
const AppIcon& ru();
const AppIcon& uz();
const AppIcon& wrench();
const AppIcon& checkMark();
const AppIcon& add();
const AppIcon& barcode();
const AppIcon& exclamation();
const AppIcon& tovixPayUzum();
const AppIcon& tovixPayPayme();
const AppIcon& tovixPayClick();
const AppIcon& people();
const AppIcon& boxOpen();
const AppIcon& stats();
const AppIcon& card();

// Builders without parameters.
AppIcon expanding();
AppIcon calendar();
AppIcon calendarDate();
AppIcon client();
AppIcon menu();
AppIcon phone();
AppIcon zip();
AppIcon icArrowDown();
AppIcon circleRightDown();
AppIcon remove();
AppIcon support();
AppIcon star();
AppIcon info();
AppIcon filter();
AppIcon whatsapp();
AppIcon layers();
AppIcon time();
AppIcon exchange();
AppIcon noteFilled();
AppIcon sandWatch();
AppIcon addIcon();
AppIcon exclamationIcon();
AppIcon activeProfile();
AppIcon sale();

// Builders with an optional colour and size.
AppIcon close(Color color = {}, Size size = {});
AppIcon deleteIcon(Color color = {}, Size size = {});  // "delete" is a C++ keyword
AppIcon plus(Color color = {}, Size size = {});
AppIcon percentage(Color color = {}, Size size = {});
AppIcon image(Color color = {}, Size size = {});
AppIcon keyboard(Color color = {}, Size size = {});  // 24 without a size
AppIcon warningTriangular(Color color = {}, Size size = {});
AppIcon openLock(Color color = {}, Size size = {});
AppIcon cashBox(Color color = {}, Size size = {});
AppIcon question(Color color = {}, Size size = {});         // 16 without a size
AppIcon search(Color color = {}, Size size = {});           // the size is the height, 24 without one
AppIcon moneyBill(Color color = {}, Size size = {});        // the size is the height, 24 without one
AppIcon warningCircular(Color color = {}, Size size = {});  // 36 x 41 without a size
AppIcon profile(Color color = {}, Size size = {});          // profile blue without a colour

// Builders with an optional colour.
AppIcon cash(Color color = {});
AppIcon giftCard(Color color = {});
AppIcon circleRightArrow(Color color = {});
AppIcon wifiError(Color color = {});

// Builders with an optional size.
AppIcon chevronLeft(Size size = {});
AppIcon telegram(Size size = {});
AppIcon copy(Size size = {});  // 20 without a size

// Builders whose colour is required.
AppIcon checkCircle(const QColor& color, double size);
AppIcon cube(const QColor& color);
AppIcon chevronDown(const QColor& color);
AppIcon cubes(const QColor& color, Size size = {});
AppIcon pen(const QColor& color, Size size = {});            // the size is the height, 24 without one
AppIcon arrowDownIcon(const QColor& color, Size size = {});  // the size is the height, 24 without one
AppIcon humo(const QColor& color);
AppIcon uzcard(const QColor& color);
AppIcon trash(Color color, Size size = {});           // the colour may be none: no tint
AppIcon qrCode(const QColor& color, Size size = {});  // the size is the width

// Builders whose size is required.
AppIcon barcodeIcon(double size, Color color = {});  // light grey without a colour
AppIcon scales(double size, Color color = {});       // the size is the width
AppIcon minus(double size);

}  // namespace AppIcons

}  // namespace tovix
