// Registration, the argument rules every method shares, connecting and the printer's status.
#include "plugin_fixture.h"

namespace lumora_test {
namespace {

using Kind = Answer::Kind;

TEST_F(PrinterPluginTest, RegistersBothChannelsAndAnswersUnknownNamesAsNotImplemented) {
  EXPECT_EQ(host->methodChannel(), "dev.velmor.lumora");
  EXPECT_EQ(host->streamChannel(), "dev.velmor.lumora/discovery");
  // Names are compared whole and with their case: "PrintText" and "connect " with a trailing space
  // are as unknown as the empty name.
  for (const char* name : {"PrintText", "print", "", "connect "}) {
    const Answer answer = call(name);
    EXPECT_EQ(answer.kind, Kind::kNotImplemented) << name;
    // Counts the replies, so a method that answers twice or not at all is caught as well.
    EXPECT_EQ(answer.answers, 1) << name;
  }
}

TEST_F(PrinterPluginTest, MethodsWithoutAConnectionAnswerNotConnectedAfterTheirOwnChecks) {
  EXPECT_TRUE(call("isConnected").ok());
  EXPECT_FALSE(call("isConnected").flag);
  // Having no printer is no error here; the caller gets an empty list.
  const Answer bonded = call("getBondedDevices");
  EXPECT_TRUE(bonded.ok());
  EXPECT_EQ(bonded.type, kLumoraList);
  EXPECT_EQ(bonded.size, 0u);
  EXPECT_TRUE(call("disconnect").ok());

  // Called without arguments. printText lacks its required text and still answers not_connected,
  // so for it the connection is checked before the argument.
  for (const char* name : {"getStatus", "initialize", "printText", "selectCodePage", "setAlignment", "feedLine",
                           "cutPaper", "printHorizontalLine", "printBitmap"}) {
    ExpectError(call(name), "not_connected", "no active printer connection");
  }
  // These check their arguments first.
  ExpectError(call("feedLine", {{"lines", values.I32(256)}}), "invalid_args", "lines must be between 0 and 255");
  // Here the order is the other way round: a missing argument is reported even though no printer
  // is connected.
  ExpectError(call("sendRawCommand"), "invalid_args", "sendRawCommand requires 'bytes'");
  ExpectError(call("printBarCode"), "invalid_args", "printBarCode requires 'content'");
  ExpectError(call("printQRCode"), "invalid_args", "printQRCode requires 'content'");
  // An empty byte list counts as present, so the call gets past the argument check and stops at
  // the connection.
  ExpectError(call("sendRawCommand", {{"bytes", values.Bytes({})}}), "not_connected", "no active printer connection");
  ExpectError(call("printBarCode", {{"content", values.Str("123")}}), "not_connected", "no active printer connection");
  // None of the refusals above may have reached the SDK.
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(PrinterPluginTest, ArgumentsCountOnlyInAMapAndOnlyInTheirOwnKind) {
  // The fixture's connect() leaves the call record empty and a printer with handle 1 open, so the
  // list at the end starts with the first FeedLine.
  connect();
  // Not a map: every key is absent, so the text is missing and one line is fed.
  const LumoraValue list = values.List({values.Str("text")});
  ExpectError(host->call("printText", &list), "invalid_args", "printText requires 'text'");
  EXPECT_TRUE(host->call("feedLine", &list).ok());
  // 64-bit integers are read like 32-bit ones; a double or a text is not an integer.
  EXPECT_TRUE(call("feedLine", {{"lines", values.I32(3)}}).ok());
  EXPECT_TRUE(call("feedLine", {{"lines", values.I64(3)}}).ok());
  // A value of the wrong kind is no error for an optional argument. It is treated as absent, so
  // 7.0 and "9" each feed the default single line.
  EXPECT_TRUE(call("feedLine", {{"lines", values.Double(7.0)}}).ok());
  EXPECT_TRUE(call("feedLine", {{"lines", values.Str("9")}}).ok());
  // Only a boolean is a boolean.
  EXPECT_TRUE(call("cutPaper", {{"half", values.I32(0)}}).ok());
  // Gives mode 0, whereas the integer 0 just before is ignored and leaves the default, mode 1.
  EXPECT_TRUE(call("cutPaper", {{"half", values.Bool(false)}}).ok());
  // Only a byte list is bytes.
  ExpectError(call("sendRawCommand", {{"bytes", values.List({values.I32(27), values.I32(64)})}}), "invalid_args",
              "sendRawCommand requires 'bytes'");
  // Each entry reads as the function, the handle and then the arguments. The first FeedLine comes
  // from the list that was not a map.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"FeedLine 1 1", "FeedLine 1 3", "FeedLine 1 3", "FeedLine 1 1",
                                                    "FeedLine 1 1", "CutPaper 1 1", "CutPaper 1 0"}));
}

TEST_F(PrinterPluginTest, ConnectBuildsThePortSettingFromTypeAndAddress) {
  const struct {
    const char* type;
    const char* address;
    const char* setting;
  } cases[] = {
      {"usb", "", "USB,"},
      {"usb", "XP-80:1", "USB,XP-80:1"},
      {"tcp", "10.0.0.5:9100", "NET,10.0.0.5,9100"},
      {"tcp", "10.0.0.5", "NET,10.0.0.5"},
      {"tcp", "printer:9100", "NET,printer,9100"},
      {"tcp", "::1", "NET,::1"},
  };
  for (const auto& c : cases) {
    // Also restarts the handle numbers, which is why every case can expect handle 1.
    fake.reset();
    const Answer answer = call("connect", {{"type", values.Str(c.type)}, {"address", values.Str(c.address)}});
    ASSERT_TRUE(answer.ok()) << c.address;
    EXPECT_EQ(answer.type, kLumoraBool);
    EXPECT_TRUE(answer.flag);
    const std::vector<std::string> calls = fake.calls();
    ASSERT_EQ(calls.size(), 2u) << c.address;
    EXPECT_EQ(calls[0], "InitPrinter ''");
    EXPECT_EQ(calls[1], "OpenPort 1 " + std::string(c.setting));
    EXPECT_TRUE(call("isConnected").flag);
    // Without this the next connect would first close the old printer, and its record would hold
    // more than two calls.
    EXPECT_TRUE(call("disconnect").ok());
  }
}

TEST_F(PrinterPluginTest, RefusedConnectsAnswerTheirErrorAndLeaveNoPrinter) {
  connect();
  // An argument error keeps the current connection.
  ExpectError(call("connect", {{"type", values.Str("usb")}, {"address", values.I32(5)}}), "invalid_args",
              "connect requires 'type' and 'address' string arguments");
  // A missing type gets the same message as an address of the wrong kind.
  ExpectError(call("connect", {{"address", values.Str("x")}}), "invalid_args",
              "connect requires 'type' and 'address' string arguments");
  EXPECT_TRUE(call("isConnected").flag);
  EXPECT_TRUE(fake.calls().empty());

  // Past the argument check the connection is dropped first, whatever follows.
  ExpectError(call("connect", {{"type", values.Str("USB")}, {"address", values.Str("")}}), "invalid_args",
              "unknown connection type: USB");
  // The type is matched with its case, so "USB" is unknown, and by then the working connection has
  // already been given up.
  EXPECT_FALSE(call("isConnected").flag);
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"ClosePort 1", "ReleasePrinter 1"}));
  fake.reset();
  ExpectError(call("connect", {{"type", values.Str("bluetooth")}, {"address", values.Str("AA:BB")}}),
              "unsupported_transport",
              "The XPrinter Windows SDK does not support direct Bluetooth connections. Use USB or TCP.");
  ExpectError(call("connect", {{"type", values.Str("tcp")}, {"address", values.Str("")}}), "invalid_args",
              "TCP address must not be empty");
  // Both refusals come before InitPrinter, and with the old printer already gone there is nothing
  // left to close.
  EXPECT_TRUE(fake.calls().empty());

  fake.setInitReturnsNull(true);
  ExpectError(call("connect", {{"type", values.Str("usb")}, {"address", values.Str("")}}), "connect_fail",
              "InitPrinter returned null");
  fake.setInitReturnsNull(false);

  fake.reset();
  // The code is put into words in the message and also given as a number.
  fake.setResult("OpenPort", -17);
  ExpectError(call("connect", {{"type", values.Str("usb")}, {"address", values.Str("")}}), "connect_fail",
              "OpenPort failed: USB device not found (code=-17)");
  // The handle from InitPrinter has to be released although the port did not open. ClosePort is
  // absent because there is no open port to close.
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"InitPrinter ''", "OpenPort 1 USB,", "ReleasePrinter 1"}));
  EXPECT_FALSE(call("isConnected").flag);
  ExpectError(call("getStatus"), "not_connected", "no active printer connection");
}

TEST_F(PrinterPluginTest, ASecondConnectReleasesTheFirstPrinterAndResetsTheCodePage) {
  connect();
  // Moves the selection away from index 0, so that the second connect has something to reset.
  ASSERT_TRUE(call("selectCodePage", {{"page", values.I32(17)}}).ok());
  // Clears the record but lets the handle numbers run on. The new printer gets handle 2 and can be
  // told apart from handle 1, which must be closed and released before InitPrinter is called
  // again.
  fake.reset(true);
  ASSERT_TRUE(call("connect", {{"type", values.Str("tcp")}, {"address", values.Str("10.0.0.9:9100")}}).ok());
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"ClosePort 1", "ReleasePrinter 1", "InitPrinter ''",
                                                    "OpenPort 2 NET,10.0.0.9,9100"}));
  // Index 0 again: Cyrillic has no letters in code page 437.
  fake.reset();
  ASSERT_TRUE(call("printText", {{"text", values.Str("Да")}}).ok());
  const std::vector<uint8_t> written = fake.written();
  // Skips the 18 bytes sent ahead of the text. Each of the two letters becomes one question mark,
  // not one for each of its UTF-8 bytes, and a line feed ends the text.
  EXPECT_EQ(Hex({written.begin() + 18, written.end()}), "3F 3F 0A");
}

// Bits 0x08, 0x20 and 0x40 pass through unchanged and 0x04 is moved to 0x10; the rest are dropped.
// So 0xFF gives 0x08 + 0x10 + 0x20 + 0x40 = 0x78, while 0x93, which contains a raw 0x10, gives 0.
TEST_F(PrinterPluginTest, StatusKeepsFourBitsAndReadsAFailureAsMinusOne) {
  connect();
  const struct {
    int32_t state;
    int64_t status;
  } cases[] = {{0xFF, 0x78}, {0x04, 0x10}, {0x01, 0}, {0x68, 0x68}, {0x08, 0x08}, {0x20, 0x20}, {0x40, 0x40}, {0x93, 0}};
  for (const auto& c : cases) {
    fake.setStateBits(c.state);
    const Answer answer = call("getStatus");
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.type, kLumoraInt32);
    EXPECT_EQ(answer.number, c.status) << c.state;
  }
  // The last number is what the state variable held on entry, so the plugin hands it over set to
  // zero.
  EXPECT_EQ(fake.calls().front(), "GetPrinterState 1 0");
  // A failed query is still a successful answer; callers recognise it by the value -1, which no
  // combination of the four bits can give.
  fake.setResult("GetPrinterState", -10);
  const Answer failed = call("getStatus");
  ASSERT_TRUE(failed.ok());
  EXPECT_EQ(failed.number, -1);
}

TEST_F(PrinterPluginTest, DiscoveryIsRefusedAndCancelAccepted) {
  std::string code;
  std::string message;
  // Non-zero means the stream was refused, and the code and message say why.
  EXPECT_NE(host->listen(&code, &message), 0);
  EXPECT_EQ(code, "unsupported_transport");
  EXPECT_EQ(message, "Bluetooth discovery is not supported by the XPrinter Windows SDK");
  // Cancelling succeeds even though no discovery was started.
  EXPECT_EQ(host->cancel(), 0);
}

TEST_F(PrinterPluginTest, ReleasingTheRegistrarClosesTheConnection) {
  connect();
  // No disconnect is sent; releasing alone must close the port and then free the handle.
  host->release();
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"ClosePort 1", "ReleasePrinter 1"}));
}

}  // namespace
}  // namespace lumora_test
