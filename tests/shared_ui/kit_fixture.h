#pragma once

#include "core/localization/translator.h"
#include "core/shared_ui/styles/app_icons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tovix::test {

// Widget tests of the screen kit: English texts from the shipped files, icons from the
// source tree, one shown and active window.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Translator::instance().load(QStringLiteral(TOVIX_SOURCE_DIR "/assets/translations"));
        Translator::instance().setLanguage(QStringLiteral("en"));
        AppIcon::setFolder(QStringLiteral(TOVIX_SOURCE_DIR "/assets/icons/svg"));
        window = std::make_unique<QWidget>();
        window->resize(1390, 900);
    }
    void TearDown() override {
        window.reset();
        AppIcon::setFolder(QString());
    }
    void showWindow() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::unique_ptr<QWidget> window;
};

}  // namespace tovix::test
