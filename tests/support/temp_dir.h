#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace tovix::test {

// A fresh folder for each test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    QString tempPath(const QString& name = {}) const { return name.isEmpty() ? dir_.path() : QDir(dir_.path()).filePath(name); }
    const QTemporaryDir& tempDir() const { return dir_; }

private:
    QTemporaryDir dir_;
};

}  // namespace tovix::test
