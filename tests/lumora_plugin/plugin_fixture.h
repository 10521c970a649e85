// A registered plug-in over the fake SDK beside the test program, with its own temporary folder.
#pragma once

#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace lumora_test {

// Gives each test a freshly loaded host, a reset fake SDK and a folder of its own; what call()
// builds in values stays valid until the test ends.
class PrinterPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = OpenFakeSdk(LUMORA_FAKE_SDK_PATH);
    fake.reset();
    // mkdtemp replaces the X's in place, so the pattern must be a writable array, not a literal.
    char pattern[] = "/tmp/lumora_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempFolder = pattern;
    // Set before the plug-in is loaded and called, so that a lookup of the temporary folder finds
    // this test's own one.
    setenv("TMPDIR", pattern, 1);
    host = std::make_unique<PluginHost>(LUMORA_PLUGIN_PATH);
    ASSERT_TRUE(host->registered());
  }

  void TearDown() override {
    // The plug-in object goes first, while its folder still exists; the error_code overload below
    // then keeps a failed removal from throwing.
    host.reset();
    std::error_code ignored;
    std::filesystem::remove_all(tempFolder, ignored);
  }

  Answer call(const std::string& method, std::vector<std::pair<std::string, LumoraValue>> args) {
    const LumoraValue map = values.Map(std::move(args));
    return host->call(method, &map);
  }
  Answer call(const std::string& method) { return host->call(method); }

  // Connected over USB, with the fake's recordings cleared.
  void connect() {
    ASSERT_TRUE(call("connect", {{"type", values.Str("usb")}, {"address", values.Str("XP-80")}}).ok());
    fake.reset(true);
  }

  std::vector<std::filesystem::path> tempFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(tempFolder)) files.push_back(entry.path());
    return files;
  }

  FakeSdk fake;
  Values values;
  std::unique_ptr<PluginHost> host;
  std::filesystem::path tempFolder;
};

// A count of exactly one matters: a second answer would overwrite the first one's kind and could
// otherwise pass unnoticed.
inline void ExpectError(const Answer& answer, const std::string& code, const std::string& message) {
  EXPECT_EQ(answer.answers, 1);
  EXPECT_EQ(answer.kind, Answer::Kind::kError);
  EXPECT_EQ(answer.code, code);
  EXPECT_EQ(answer.message, message);
  EXPECT_TRUE(answer.detailsNull);
}

}  // namespace lumora_test
