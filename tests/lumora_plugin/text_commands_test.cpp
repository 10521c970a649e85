// Text as the exact ESC/POS bytes the printer gets, code pages, and the one-call commands.
#include "plugin_fixture.h"

namespace lumora_test {
namespace {

// Returns an empty vector when from is at or past the end, so a write that came out too short
// fails the comparison instead of forming an invalid iterator.
std::vector<uint8_t> Tail(const std::vector<uint8_t>& bytes, size_t from) {
  return from >= bytes.size() ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes.begin() + from, bytes.end());
}

TEST_F(PrinterPluginTest, PrintTextWritesTheStylePrefixTheTextAndOneLineFeed) {
  connect();
  ASSERT_TRUE(call("printText", {{"text", values.Str("abc")}}).ok());
  // Six style commands of three bytes make 18, then come three letters and the line feed: 22
  // bytes, sent in a single write to handle 1.
  EXPECT_EQ(Hex(fake.written()), "1B 61 00 1B 4D 00 1B 45 00 1D 42 00 1B 2D 00 1D 21 00 61 62 63 0A");
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"WriteData 1 22"}));

  // Out-of-range input is narrowed, not refused: alignment 5 becomes 2 and -1 becomes 0. Attribute
  // 0x188 gives emphasis and underline 2, while the bits of 0x006 change nothing. Of textSize only
  // the low byte counts, each half cut to three bits: 0xFF becomes 77 and 0x111 becomes 11.
  const struct {
    int32_t alignment;
    int32_t attribute;
    int32_t textSize;
    const char* prefix;
  } styles[] = {
      {5, 0, 0, "1B 61 02 1B 4D 00 1B 45 00 1D 42 00 1B 2D 00 1D 21 00"},
      {-1, 0, 0, "1B 61 00 1B 4D 00 1B 45 00 1D 42 00 1B 2D 00 1D 21 00"},
      {1, 0x188, 0, "1B 61 01 1B 4D 00 1B 45 01 1D 42 00 1B 2D 02 1D 21 00"},
      {0, 0x091, 0, "1B 61 00 1B 4D 01 1B 45 00 1D 42 01 1B 2D 01 1D 21 00"},
      {0, 0x006, 0xFF, "1B 61 00 1B 4D 00 1B 45 00 1D 42 00 1B 2D 00 1D 21 77"},
      {0, 0, 0x111, "1B 61 00 1B 4D 00 1B 45 00 1D 42 00 1B 2D 00 1D 21 11"},
  };
  for (const auto& s : styles) {
    // written() gathers everything since the last reset, so each case starts by clearing it. The
    // plug-in keeps its own connection and stays connected.
    fake.reset();
    ASSERT_TRUE(call("printText", {{"text", values.Str("x\n")},
                                   {"alignment", values.I32(s.alignment)},
                                   {"attribute", values.I32(s.attribute)},
                                   {"textSize", values.I64(s.textSize)}})
                    .ok());
    // A text ending in a line feed gets no second one.
    EXPECT_EQ(Hex(fake.written()), std::string(s.prefix) + " 78 0A") << s.attribute;
  }

  fake.reset();
  ASSERT_TRUE(call("printText", {{"text", values.Str("")}}).ok());
  // The 18 bytes of style commands and a line feed: empty text still prints an empty line.
  EXPECT_EQ(fake.written().size(), 19u);
  EXPECT_EQ(fake.written().back(), 0x0A);
}

TEST_F(PrinterPluginTest, TextIsEncodedForTheSelectedCodeTable) {
  connect();
  // The page is the printer's table index, not a code page number: 17 selects 866. Characters the
  // page lacks turn into 3F, as the Cyrillic text under index 0 shows.
  const struct {
    int32_t page;
    const char* text;
    const char* bytes;
  } cases[] = {
      {17, "Привет", "8F E0 A8 A2 A5 E2"},
      {17, "Ёж №1", "F0 A6 20 FC 31"},
      {16, "café €5", "63 61 66 E9 20 80 35"},
      {0, "Ça ½", "80 61 20 AB"},
      {2, "Øre", "9D 72 65"},
      {19, "€", "D5"},
      {0, "Да", "3F 3F"},
      // Not in the table: the system's narrow encoding, UTF-8 here.
      {99, "Да", "D0 94 D0 B0"},
      {-3, "ok", "6F 6B"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(call("selectCodePage", {{"page", values.I32(c.page)}}).ok());
    // Clears the recorded SetCodePage call; the page chosen is kept by the plug-in and survives
    // the reset.
    fake.reset();
    ASSERT_TRUE(call("printText", {{"text", values.Str(c.text)}}).ok());
    // Skips the 18 bytes of style commands, leaving the encoded text and its line feed.
    EXPECT_EQ(Hex(Tail(fake.written(), 18)), std::string(c.bytes) + " 0A") << c.page << " " << c.text;
  }
  // Text that is not UTF-8 goes out as its own bytes.
  ASSERT_TRUE(call("selectCodePage", {{"page", values.I32(17)}}).ok());
  fake.reset();
  // The lone 80 makes the whole string invalid UTF-8, so it is sent unconverted although page 866
  // is selected.
  ASSERT_TRUE(call("printText", {{"text", values.Str(std::string("a\x80z", 3))}}).ok());
  EXPECT_EQ(Hex(Tail(fake.written(), 18)), "61 80 7A 0A");
}

TEST_F(PrinterPluginTest, CodePageChangesOnlyOnSuccessAndInitializeResetsIt) {
  connect();
  ASSERT_TRUE(call("selectCodePage").ok());
  // Without an argument the page defaults to index 17.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetCodePage 1 17"}));
  // The failure stays switched on until the reset below, which is needed before the next call can
  // succeed.
  fake.setResult("SetCodePage", -9);
  ExpectError(call("selectCodePage", {{"page", values.I32(16)}}), "print_fail",
              "SetCodePage failed: failed to write data (code=-9)");
  fake.reset();
  ASSERT_TRUE(call("printText", {{"text", values.Str("Я")}}).ok());
  // Page 866 encodes the letter as 9F. Had the failed change to index 16 taken effect, the letter
  // would be missing from the page and come out as 3F.
  EXPECT_EQ(Hex(Tail(fake.written(), 18)), "9F 0A");  // still 866

  fake.setResult("PrinterInitialize", -7);
  ExpectError(call("initialize"), "print_fail", "PrinterInitialize failed: invalid I/O handle (code=-7)");
  fake.reset();
  ASSERT_TRUE(call("initialize").ok());
  ASSERT_TRUE(call("printText", {{"text", values.Str("Я")}}).ok());
  // Page 437 has no Cyrillic, so the same letter now becomes a question mark; the 9F above shows
  // that the page was 866 before.
  EXPECT_EQ(Hex(Tail(fake.written(), 18)), "3F 0A");  // back to 437
}

TEST_F(PrinterPluginTest, OneCallCommandsPassTheirValuesAndAnswerSdkFailures) {
  connect();
  EXPECT_TRUE(call("setAlignment", {{"alignment", values.I32(7)}}).ok());
  EXPECT_TRUE(call("setAlignment").ok());
  EXPECT_TRUE(call("feedLine", {{"lines", values.I32(0)}}).ok());
  EXPECT_TRUE(call("feedLine", {{"lines", values.I32(255)}}).ok());
  // Refused before the SDK is reached, which is why the calls listed below hold no FeedLine with
  // -1.
  ExpectError(call("feedLine", {{"lines", values.I32(-1)}}), "invalid_args", "lines must be between 0 and 255");
  EXPECT_TRUE(call("cutPaper").ok());
  // The first number is the printer handle, the second the value: alignment 7 is narrowed to 2 and
  // a missing one becomes 0, while both ends of the line range pass unchanged.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetAlign 1 2", "SetAlign 1 0", "FeedLine 1 0", "FeedLine 1 255",
                                                    "CutPaper 1 1"}));

  const struct {
    const char* method;
    const char* entry;
    int32_t code;
    const char* message;
  } failures[] = {
      {"setAlignment", "SetAlign", -2, "SetAlign failed: invalid handle (code=-2)"},
      {"feedLine", "FeedLine", -10, "FeedLine failed: write timed out (code=-10)"},
      {"cutPaper", "CutPaper", 3, "CutPaper failed: SDK error (code=3)"},
  };
  // Each method runs with its default arguments, and its result is set back to 0 so that one
  // case's failure does not reach the next.
  for (const auto& f : failures) {
    fake.setResult(f.entry, f.code);
    ExpectError(call(f.method), "print_fail", f.message);
    fake.setResult(f.entry, 0);
  }
  // A failure leaves the connection open.
  EXPECT_TRUE(call("isConnected").flag);
}

TEST_F(PrinterPluginTest, RawCommandsAreWrittenUnchangedAndAnEmptyOneNotAtAll) {
  connect();
  ASSERT_TRUE(call("sendRawCommand", {{"bytes", values.Bytes({0x1B, 0x40, 0x00, 0xFF})}}).ok());
  EXPECT_EQ(Hex(fake.written()), "1B 40 00 FF");
  fake.reset();
  ASSERT_TRUE(call("sendRawCommand", {{"bytes", values.Bytes({})}}).ok());
  // An empty command succeeds without any SDK call, not with a write of zero bytes.
  EXPECT_TRUE(fake.calls().empty());
  fake.setResult("WriteData", -9);
  // Failures of WriteData are reported under the plug-in's method name, unlike those of SetAlign
  // or CutPaper, which name the SDK entry.
  ExpectError(call("sendRawCommand", {{"bytes", values.Bytes({0x0A})}}), "print_fail",
              "sendRawCommand failed: failed to write data (code=-9)");
  ExpectError(call("printText", {{"text", values.Str("a")}}), "print_fail",
              "printText failed: failed to write data (code=-9)");
}

TEST_F(PrinterPluginTest, HorizontalLineIsARasterOfBlackDots) {
  connect();
  ASSERT_TRUE(call("printHorizontalLine").ok());
  const std::vector<uint8_t> written = fake.written();
  // An 8-byte header, then 4 rows of 48 bytes, enough for 384 dots each; together they make the
  // 200 bytes of the single write below.
  ASSERT_EQ(written.size(), 8u + 48u * 4u);
  // The last four header bytes are the width in bytes and the height in rows, low byte first: 30
  // 00 is 48 and 04 00 is 4.
  EXPECT_EQ(Hex({written.begin(), written.begin() + 8}), "1D 76 30 00 30 00 04 00");
  EXPECT_TRUE(std::all_of(written.begin() + 8, written.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"SetAlign 1 1", "WriteData 1 200"}));

  fake.reset();
  ASSERT_TRUE(call("printHorizontalLine", {{"widthDots", values.I32(1)}, {"heightRows", values.I32(2)}, {"alignment", values.I32(-4)}})
                  .ok());
  // Widths are rounded up to whole bytes and filled completely: one dot takes a full FF in each of
  // the two rows.
  EXPECT_EQ(Hex(fake.written()), "1D 76 30 00 01 00 02 00 FF FF");
  EXPECT_EQ(fake.calls().front(), "SetAlign 1 0");

  fake.reset();
  ASSERT_TRUE(call("printHorizontalLine", {{"widthDots", values.I32(2049)}, {"heightRows", values.I32(300)}}).ok());
  const std::vector<uint8_t> wide = fake.written();
  // 2049 dots need 257 bytes, 0x0101, and 300 rows are 0x012C, so both sizes use their high byte
  // as well.
  EXPECT_EQ(Hex({wide.begin(), wide.begin() + 8}), "1D 76 30 00 01 01 2C 01");
  EXPECT_EQ(wide.size(), 8u + 257u * 300u);

  // Just outside the limits on either side, plus a negative height; one message covers both
  // values.
  for (auto [width, height] : {std::pair{0, 4}, std::pair{65536, 4}, std::pair{8, 0}, std::pair{8, -1}}) {
    ExpectError(call("printHorizontalLine", {{"widthDots", values.I32(width)}, {"heightRows", values.I32(height)}}),
                "invalid_args", "widthDots and heightRows must be between 1 and 65535");
  }
  fake.reset();
  fake.setResult("SetAlign", -1);
  ExpectError(call("printHorizontalLine"), "print_fail", "SetAlign failed: invalid parameter (code=-1)");
  // The alignment is set before any data goes out, so when it fails no part of the line is
  // printed.
  EXPECT_EQ(fake.written().size(), 0u);
}

}  // namespace
}  // namespace lumora_test
