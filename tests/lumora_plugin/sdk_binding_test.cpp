// Loading the SDK, its failure texts, the text conversions and the temporary file, on a platform
// whose folders and file writes the tests choose.
#include "plugin_host.h"
#include "printer_sdk.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace lumora_test {
namespace {

// Widens byte by byte, which is right only for ASCII; the test folders' paths must therefore be
// ASCII.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The system's calls, but for the program's path and, when asked, a failing file write.
class ChosenPlatform : public lumora::Platform {
 public:
  std::u16string executable;
  // Each attempt in order, with its has_folder flag; it is recorded before the loader runs, so
  // failed attempts count too.
  std::vector<std::pair<std::u16string, bool>> opened;
  bool failWrites = false;

  std::u16string ExecutablePath() override { return executable; }
  void* OpenLibrary(const std::u16string& path, bool has_folder, uint32_t& error) override {
    opened.emplace_back(path, has_folder);
    return system().OpenLibrary(path, has_folder, error);
  }
  void* FindExport(void* library, const char* name) override { return system().FindExport(library, name); }
  void CloseLibrary(void* library) override { system().CloseLibrary(library); }
  std::u16string Utf8ToUtf16(std::string_view text) override { return system().Utf8ToUtf16(text); }
  std::string Utf16ToCodePage(std::u16string_view text, uint32_t page) override {
    return system().Utf16ToCodePage(text, page);
  }
  std::u16string TempFolder() override { return system().TempFolder(); }
  uint32_t ProcessId() override { return system().ProcessId(); }
  std::u16string ShortPath(const std::u16string& path) override { return system().ShortPath(path); }
  WriteResult WriteBytes(const std::u16string& path, std::span<const uint8_t> bytes) override {
    // A failing write still puts the first byte on disk, leaving a partial file for the caller to
    // clean up. It needs at least one byte of input.
    const WriteResult result = system().WriteBytes(path, bytes.first(failWrites ? 1 : bytes.size()));
    // Only a successful write is turned into a failure; an error from the system itself is passed
    // on unchanged.
    return failWrites && result == WriteResult::kWritten ? WriteResult::kWriteFailed : result;
  }
  bool RemoveFile(const std::u16string& path) override { return system().RemoveFile(path); }

 private:
  static lumora::Platform& system() { return lumora::SystemPlatform(); }
};

// Calls the state directly, without the plug-in's registration, so that a test can supply its own
// platform. The answer is complete when HandleMethodCall returns.
Answer Call(lumora::PrinterSdkState& state, const std::string& method, const LumoraValue* args) {
  Answer answer;
  const LumoraMethodResult c_result = RecordInto(answer);
  lumora::MethodResult result(&c_result);
  state.HandleMethodCall(method, lumora::Arguments(args), result);
  return answer;
}

class SdkBindingTest : public ::testing::Test {
 protected:
  // The temporary FakeSdk has no destructor that closes the library, so the file stays loaded and
  // the state under test meets the same, freshly reset recordings.
  void SetUp() override { OpenFakeSdk(LUMORA_FAKE_SDK_PATH).reset(); }
  Answer connect(lumora::PrinterSdkState& state) {
    const LumoraValue args = values.Map({{"type", values.Str("usb")}, {"address", values.Str("")}});
    return Call(state, "connect", &args);
  }
  Values values;
  ChosenPlatform platform;
};

// For example, code -8 gives "OpenPort failed: failed to open port (code=-8)". The positive 5 and
// the -18 just past the listed range check that unlisted codes fall back to "SDK error" but still
// show their number.
TEST(SdkFailureText, NamesTheOperationTheCodesTextAndTheCode) {
  const struct {
    int32_t code;
    const char* text;
    // clang-format off
  } cases[] = {{-1, "invalid parameter"},    {-2, "invalid handle"},        {-3, "not implemented"},
               {-4, "insufficient memory"},  {-5, "image load failed"},     {-6, "invalid image format"},
               {-7, "invalid I/O handle"},   {-8, "failed to open port"},   {-9, "failed to write data"},
               {-10, "write timed out"},     {-11, "failed to read data"},  {-12, "read timed out"},
               {-13, "SDK error"},           {-14, "SDK error"},            {-15, "SDK error"},
               {-16, "invalid USB path"},    {-17, "USB device not found"}, {5, "SDK error"},
               {-18, "SDK error"}};
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(lumora::FormatSdkFailure("OpenPort", c.code),
              "OpenPort failed: " + std::string(c.text) + " (code=" + std::to_string(c.code) + ")");
  }
}

TEST_F(SdkBindingTest, TheLibraryIsLoadedFromTheProgramsFolderOnlyOnConnect) {
  const std::string folder = std::filesystem::path(LUMORA_FAKE_SDK_PATH).parent_path().string();
  // Only the folder part counts: the library is looked for beside this path, and no file called
  // host has to exist.
  platform.executable = Utf16(folder + "/host");
  {
    lumora::PrinterSdkState state(platform);
    // Without a connection the method is refused before the library is needed, so no attempt to
    // open it may be recorded.
    EXPECT_EQ(Call(state, "getStatus", nullptr).code, "not_connected");
    EXPECT_TRUE(platform.opened.empty());
    ASSERT_TRUE(connect(state).ok());
    ASSERT_TRUE(connect(state).ok());
    ASSERT_EQ(platform.opened.size(), 1u);  // once, for good
    EXPECT_EQ(platform.opened[0].first, Utf16(folder + "/printer.sdk.dll"));
    EXPECT_TRUE(platform.opened[0].second);
  }
  // Without a folder only the bare name, with the loader's own search.
  platform.opened.clear();
  // A path without a separator has no folder. The answer of the connect below is not checked,
  // since whether the bare name is found depends on the loader's search; what counts is the
  // recorded attempt.
  platform.executable = u"host";
  lumora::PrinterSdkState bare(platform);
  connect(bare);
  ASSERT_EQ(platform.opened.size(), 1u);
  EXPECT_EQ(platform.opened[0].first, u"printer.sdk.dll");
  EXPECT_FALSE(platform.opened[0].second);
}

TEST_F(SdkBindingTest, AMissingLibraryOrExportIsUnavailableAndTriedAgainNextTime) {
  // The process id keeps test programs running at the same time out of each other's folders.
  const std::filesystem::path empty = std::filesystem::path("/tmp") / ("lumora_empty_" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  platform.executable = Utf16((empty / "host").string());
  lumora::PrinterSdkState state(platform);
  Answer answer = connect(state);
  EXPECT_EQ(answer.code, "sdk_unavailable");
  // rfind from position 0 tests for a prefix. The error number depends on the system, so only the
  // text before it and the closing bracket are compared.
  EXPECT_EQ(answer.message.rfind("Could not load printer.sdk.dll (Windows error ", 0), 0u) << answer.message;
  EXPECT_EQ(answer.message.back(), ')');
  std::filesystem::remove_all(empty);

  platform.executable = Utf16(std::string(LUMORA_PARTIAL_SDK_DIR) + "/host");
  answer = connect(state);
  EXPECT_EQ(answer.code, "sdk_unavailable");
  EXPECT_EQ(answer.message, "printer.sdk.dll is missing export SetCodePage");
  answer = connect(state);
  EXPECT_EQ(answer.message, "printer.sdk.dll is missing export SetCodePage");
  // One attempt in the empty folder and two in the partial one: a library lacking an export is
  // opened again on the next connect, not remembered as loaded.
  EXPECT_EQ(platform.opened.size(), 3u);

  // The same state object recovers once a complete library is in place, so the earlier failures
  // left nothing behind that blocks it.
  platform.executable = Utf16(std::filesystem::path(LUMORA_FAKE_SDK_PATH).parent_path().string() + "/host");
  EXPECT_TRUE(connect(state).ok());
  EXPECT_TRUE(state.connected());
}

TEST_F(SdkBindingTest, AHalfWrittenPictureIsRemovedBeforeTheAnswer) {
  const std::filesystem::path folder = std::filesystem::path("/tmp") / ("lumora_write_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("TMPDIR", folder.c_str(), 1);
  platform.executable = Utf16(std::filesystem::path(LUMORA_FAKE_SDK_PATH).parent_path().string() + "/host");
  platform.failWrites = true;
  lumora::PrinterSdkState state(platform);
  ASSERT_TRUE(connect(state).ok());
  // The leading FF D8 is recognized as a JPEG, so the call gets past the check of the image kind
  // and reaches the write that fails.
  const LumoraValue args = values.Map({{"bytes", values.Bytes({0xFF, 0xD8, 0x00, 0x01})}});
  const Answer answer = Call(state, "printBitmap", &args);
  EXPECT_EQ(answer.code, "invalid_args");
  EXPECT_EQ(answer.message, "printBitmap supports PNG, JPEG, BMP, or GIF image bytes");
  // The failing platform did write one byte to a file, so an empty folder shows that the file was
  // removed by the time the call returned.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}

// In a child process: caps the address space so that the largest rule cannot be held.
int PrintTheLargestRuleWithoutTheMemory(ChosenPlatform& platform) {
  Values values;
  lumora::PrinterSdkState state(platform);
  const LumoraValue usb = values.Map({{"type", values.Str("usb")}, {"address", values.Str("")}});
  // Connects before the cap is set, since loading the library needs address space of its own.
  // Results 2 and 3 mark a failed setup, 1 a wrong answer.
  if (!Call(state, "connect", &usb).ok()) return 2;
  // Room for what the process holds now, not for half a gigabyte more.
  long pages = 0;
  // The first number in statm is the total size of the address space in pages, the same quantity
  // that RLIMIT_AS limits.
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  // Leaves 64 MiB of headroom. The rule below needs 8192 bytes for each of 65535 rows, 536,862,720
  // bytes in all, so its allocation must fail while small ones still succeed.
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
  const rlimit cap{limit, limit};
  if (setrlimit(RLIMIT_AS, &cap) != 0) return 3;
  const LumoraValue args = values.Map({{"widthDots", values.I32(65535)}, {"heightRows", values.I32(65535)}});
  const Answer answer = Call(state, "printHorizontalLine", &args);
  // Running out of memory has to look like an SDK failure with code -4, and to be answered exactly
  // once.
  const bool refused = answer.answers == 1 && answer.code == "print_fail" &&
                       answer.message == "printHorizontalLine failed: insufficient memory (code=-4)";
  if (!refused) std::fprintf(stderr, "answered %d: %s %s\n", answer.answers, answer.code.c_str(), answer.message.c_str());
  return refused ? 0 : 1;
}

TEST_F(SdkBindingTest, ARuleTooLargeForMemoryIsAnAnswerNotACrash) {
  platform.executable = Utf16(std::filesystem::path(LUMORA_FAKE_SDK_PATH).parent_path().string() + "/host");
  // The statement runs in a child process, so the memory cap never reaches the other tests. _Exit
  // ends the child at once with the function's result, without running destructors or exit
  // handlers.
  EXPECT_EXIT(std::_Exit(PrintTheLargestRuleWithoutTheMemory(platform)), ::testing::ExitedWithCode(0), "");
}

TEST(TextConversion, Utf8IsDecodedStrictly) {
  lumora::Platform& platform = lumora::SystemPlatform();
  EXPECT_EQ(platform.Utf8ToUtf16("Aж€"), u"Aж€");
  // A character above U+FFFF becomes a surrogate pair, here D83D DE42.
  EXPECT_EQ(platform.Utf8ToUtf16("\xF0\x9F\x99\x82"), u"\U0001F642");
  // Stray continuation bytes, overlong forms, an encoded surrogate, a value above U+10FFFF,
  // cut-off sequences and a byte UTF-8 never uses. One error empties the whole result: the last
  // case loses its valid "ok" as well.
  for (const char* invalid : {"\x80", "a\xBF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                              "\xC3", "\xFF", "ok\xE2\x82"}) {
    EXPECT_TRUE(platform.Utf8ToUtf16(invalid).empty()) << invalid;
  }
  EXPECT_TRUE(platform.Utf8ToUtf16("").empty());
}

TEST(TextConversion, CodePagesReplaceWhatTheyLackAndUnknownPagesFail) {
  lumora::Platform& platform = lumora::SystemPlatform();
  // Page 866 has the Cyrillic letter at 99 but neither the euro sign nor the accented e, so each
  // of those becomes a question mark.
  EXPECT_EQ(platform.Utf16ToCodePage(u"Щ€é", 866), std::string("\x99??", 3));
  // The surrogate pair is replaced as one character, giving one question mark and not two.
  EXPECT_EQ(platform.Utf16ToCodePage(u"a\U0001F642b", 1252), "a?b");
  // An unknown page gives an empty string, the same as empty text does, so a caller has to tell
  // the two apart by its input.
  EXPECT_EQ(platform.Utf16ToCodePage(u"x", 12345), "");
  EXPECT_EQ(platform.Utf16ToCodePage(u"", 866), "");
  EXPECT_EQ(lumora::CodePageForIndex(17), 866u);
  // 0 stands for an index that has no code page, whether negative or merely absent from the table.
  EXPECT_EQ(lumora::CodePageForIndex(-1), 0u);
  EXPECT_EQ(lumora::CodePageForIndex(1), 0u);
}

// Length counts as well as content: the PNG start is refused with seven bytes and accepted with
// eight, and GIF needs all six. The PNG case ends in zeros, so the first four bytes are enough to
// name it. Two bytes settle JPEG and BMP, whatever follows.
TEST(ImageKind, TheFirstBytesNameTheExtension) {
  const struct {
    std::vector<uint8_t> bytes;
    std::string_view extension;
  } cases[] = {
      {{0x89, 0x50, 0x4E, 0x47, 0, 0, 0, 0}, ".png"},
      {{0x89, 0x50, 0x4E, 0x47, 0, 0, 0}, ""},
      {{0xFF, 0xD8}, ".jpg"},
      {{0x42, 0x4D}, ".bmp"},
      {{0x42, 0x4D, 0x89, 0x50}, ".bmp"},
      {{0x47, 0x49, 0x46, 0x38, 0x39, 0x61}, ".gif"},
      {{0x47, 0x49, 0x46, 0x38, 0x39}, ""},
      {{0xFF}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lumora::ImageExtension(c.bytes), c.extension) << Hex(c.bytes);
}

}  // namespace
}  // namespace lumora_test
