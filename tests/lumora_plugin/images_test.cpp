// Pictures through a temporary file that never stays behind, barcodes and QR codes.
#include "plugin_fixture.h"

#include <unistd.h>

namespace lumora_test {
namespace {

// Just enough to be taken for a PNG. The fake stores the bytes without decoding them, so no real
// picture is needed.
const std::vector<uint8_t> kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00};

TEST_F(PrinterPluginTest, BitmapGoesThroughANumberedTemporaryFileThatIsRemovedAfterwards) {
  connect();
  ASSERT_TRUE(call("printBitmap", {{"bytes", values.Bytes(kPng)}}).ok());
  // The plugin runs inside the test process, so its process id is the one expected in the file
  // name.
  const std::string pid = std::to_string(getpid());
  // The path the SDK was given. By now the file itself is gone, so its content is checked through
  // the size the fake read during the call.
  const std::string first = fake.imagePath();
  EXPECT_EQ(std::filesystem::path(first).parent_path(), tempFolder);
  EXPECT_EQ(fake.imageSize(), kPng.size());
  // With no alignment given, 1 is set before the picture is printed.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetAlign 1 1", "PrintImage 1 <image> 0"}));

  // The kind follows the first bytes, and the number goes up by one a file.
  ASSERT_TRUE(call("printBitmap", {{"bytes", values.Bytes({0x42, 0x4D})}, {"alignment", values.I32(7)}}).ok());
  const std::string second = fake.imagePath();
  const std::string prefix = "xprinter_" + pid + "_";
  const std::string firstName = std::filesystem::path(first).filename().string();
  const std::string secondName = std::filesystem::path(second).filename().string();
  // rfind with position 0 tests whether the name starts with the prefix.
  ASSERT_EQ(firstName.rfind(prefix, 0), 0u) << firstName;
  ASSERT_EQ(secondName.rfind(prefix, 0), 0u) << secondName;
  // stoul stops at the dot, so "5.png" gives 5. The number is read and not assumed, because
  // pictures printed earlier in the same process have already raised it.
  const unsigned long n = std::stoul(firstName.substr(prefix.size()));
  EXPECT_EQ(firstName, prefix + std::to_string(n) + ".png");
  EXPECT_EQ(secondName, prefix + std::to_string(n + 1) + ".bmp");
  // Entries 0 and 1 belong to the first picture. The alignment 7 asked for here reaches the SDK as
  // 2.
  EXPECT_EQ(fake.calls()[2], "SetAlign 1 2");
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(PrinterPluginTest, BitmapFailuresAreAnsweredAsTheImageAndLeaveNoFile) {
  connect();
  // Makes the step before the picture fail. The answer still speaks of PrintImage, and the record
  // shows that the picture was not sent.
  fake.setResult("SetAlign", -9);
  ExpectError(call("printBitmap", {{"bytes", values.Bytes(kPng)}}), "print_fail",
              "PrintImage failed: failed to write data (code=-9)");
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetAlign 1 1"}));
  EXPECT_TRUE(tempFiles().empty());

  fake.reset();
  fake.setResult("PrintImage", -13);
  // Three bytes are enough to be accepted as a picture, so the error comes from the SDK call and
  // not from the check of the kind.
  ExpectError(call("printBitmap", {{"bytes", values.Bytes({0xFF, 0xD8, 0xFF})}}), "print_fail",
              "PrintImage failed: SDK error (code=-13)");
  // The temporary file existed while PrintImage ran, so this proves that it is removed on the
  // failure path too.
  EXPECT_TRUE(tempFiles().empty());

  ExpectError(call("printBitmap", {{"bytes", values.Bytes({})}}), "invalid_args",
              "printBitmap requires non-empty 'bytes'");
  // A text is not a byte list, whatever it spells, and gets the same answer as an empty list.
  ExpectError(call("printBitmap", {{"bytes", values.Str("GIF89a")}}), "invalid_args",
              "printBitmap requires non-empty 'bytes'");
  // Each of these is too short for the kind it begins like, or begins like none, and must be
  // refused before a file is made.
  const std::vector<std::vector<uint8_t>> unsupported = {
      {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A},  // seven bytes are not a PNG
      {0x47, 0x49, 0x46, 0x38, 0x39},              // nor five a GIF
      {0x00, 0x01, 0x02},
      {0x42}};
  for (const auto& bytes : unsupported) {
    ExpectError(call("printBitmap", {{"bytes", values.Bytes(bytes)}}), "invalid_args",
                "printBitmap supports PNG, JPEG, BMP, or GIF image bytes");
  }
  // A temporary folder that cannot be written reads the same way.
  setenv("TMPDIR", "/nonexistent/lumora", 1);
  // The same bytes were accepted at the start of the test, so the folder is the one thing that can
  // make them fail here.
  ExpectError(call("printBitmap", {{"bytes", values.Bytes(kPng)}}), "invalid_args",
              "printBitmap supports PNG, JPEG, BMP, or GIF image bytes");
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(PrinterPluginTest, BarcodesAndQrCodesPassTheCallersParametersOrTheDefaults) {
  connect();
  // Content alone gives type 73, width 2, height 80, alignment 1 and 0 for the last parameter.
  ASSERT_TRUE(call("printBarCode", {{"content", values.Str("4780001234567")}}).ok());
  ASSERT_TRUE(call("printBarCode", {{"content", values.Str("ABC-1")},
                                    {"type", values.I32(67)},
                                    {"width", values.I32(3)},
                                    {"height", values.I64(120)},
                                    {"alignment", values.I32(9)},
                                    {"hri", values.I32(2)}})
                  .ok());
  ASSERT_TRUE(call("printQRCode", {{"content", values.Str("https://pay.example/q?id=1")}}).ok());
  // One module size fills both width and height, so 6 is recorded as "6 6" and the default as "4
  // 4". The text reaches the SDK as UTF-8.
  ASSERT_TRUE(call("printQRCode", {{"content", values.Str("Ж")}, {"moduleSize", values.I32(6)}, {"errorCorrection", values.I32(51)}, {"alignment", values.I32(0)}})
                  .ok());
  // The barcode's alignment 9 is passed on unchanged, unlike the one for a bitmap, which is
  // brought into range first.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{
                              "PrintBarCode 1 73 4780001234567 2 80 1 0",
                              "PrintBarCode 1 67 ABC-1 3 120 9 2",
                              "PrintSymbol 1 49 https://pay.example/q?id=1 49 4 4 1",
                              "PrintSymbol 1 49 Ж 51 6 6 0",
                          }));
  fake.setResult("PrintBarCode", -6);
  ExpectError(call("printBarCode", {{"content", values.Str("1")}}), "print_fail",
              "PrintBarCode failed: invalid image format (code=-6)");
  fake.setResult("PrintSymbol", -4);
  ExpectError(call("printQRCode", {{"content", values.Str("1")}}), "print_fail",
              "PrintSymbol failed: insufficient memory (code=-4)");
  // PrintSymbol is still set to fail, yet the answer is about the argument, so the content is
  // checked before the SDK is called.
  ExpectError(call("printQRCode", {{"content", values.Bytes({0x31})}}), "invalid_args",
              "printQRCode requires 'content'");
}

}  // namespace
}  // namespace lumora_test
