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
        // The pointer stays where a test left it; park it in a corner so it rests over nothing
        // the next test opens.
        if (window->isVisible()) QTest::mouseMove(window.get(), QPoint(window->width() - 1, window->height() - 1));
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
