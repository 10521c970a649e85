#pragma once

// English texts from the shipped translation files and icons from the source tree, for as long as
// a gallery or widget test lives; afterwards the other tests read message keys as themselves
// again, and the icon folder is the one before.

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"

namespace tovix::test {

class ShippedTextsAndIcons {
public:
    ShippedTextsAndIcons() : iconFolder_(AppIcon::folder()) {
        Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
        Translator::instance().setLanguage(QStringLiteral("en"));
        AppIcon::setFolder(QStringLiteral(TOVIX_SOURCE_DIR "/assets/icons/svg"));
    }
    ~ShippedTextsAndIcons() {
        Translator::instance().load(QStringLiteral("/nonexistent"));
        Translator::instance().setLanguage(QStringLiteral("ru"));
        AppIcon::setFolder(iconFolder_);
    }
    ShippedTextsAndIcons(const ShippedTextsAndIcons&) = delete;
    ShippedTextsAndIcons& operator=(const ShippedTextsAndIcons&) = delete;

private:
    QString iconFolder_;
};

}  // namespace tovix::test
