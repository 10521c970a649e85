// A stand-in for the printer vendor's SDK: the fourteen entry points, recording every call and
// every byte written, with result codes and status bits the tests choose. Built without
// SetCodePage as well, to stand for a library that lacks an export.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// C linkage keeps the plain function names, so the library's entry points can be found by name,
// and default visibility exports them even in a build that hides symbols.
#define FAKE_SDK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Everything the fake remembers, held in one object so that a reset can replace it as a whole.
struct FakeSdk {
  std::vector<std::string> calls;
  std::vector<uint8_t> written;
  // Keyed by entry point name; a name that is not in the map returns 0, which stands for success.
  std::map<std::string, int32_t> results;
  bool init_returns_null = false;
  int32_t state_bits = 0;
  // Starts at 1 because handle 0 would be a null pointer, the same as a failed InitPrinter.
  intptr_t next_handle = 1;
  std::string image_path;
  std::vector<uint8_t> image_bytes;
};

// The one shared instance, made on first use. The SDK functions and the test controls both go
// through it, which is how a test steers the next call and reads back the last.
FakeSdk& Fake() {
  static FakeSdk fake;
  return fake;
}

std::string HandleText(void* handle) { return std::to_string(reinterpret_cast<intptr_t>(handle)); }

// Logs the call before looking up its result, so a call that is set to fail appears in the record
// too. With OpenPort set to -17, the line is added and -17 is returned.
int32_t Record(const std::string& name, const std::string& call) {
  Fake().calls.push_back(call);
  const auto it = Fake().results.find(name);
  return it == Fake().results.end() ? 0 : it->second;
}

// Puts one space between parts, so "FeedLine", "1" and "3" become "FeedLine 1 3". An empty part at
// the end leaves a trailing space.
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out.push_back(' ');
    out += part;
  }
  return out;
}

// Makes a port setting readable in the record. ASCII is copied, and any other unit is written as a
// backslash, "u" and its decimal value, so U+0414 shows as 1044. A null pointer gives an empty
// text.
std::string FromUtf16(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) {
    const char16_t c = *text;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
  }
  return out;
}

}  // namespace

FAKE_SDK_EXPORT void* InitPrinter(const char* model) {
  // Does not use Record(), since the result is a handle and not a code. Quotes tell an empty model
  // ('') from a null one.
  Fake().calls.push_back(Join({"InitPrinter", model == nullptr ? "(null)" : "'" + std::string(model) + "'"}));
  if (Fake().init_returns_null) return nullptr;
  // The handle is a plain counter dressed as a pointer; the fake prints it and does not
  // dereference it.
  return reinterpret_cast<void*>(Fake().next_handle++);
}
FAKE_SDK_EXPORT int32_t ReleasePrinter(void* h) { return Record("ReleasePrinter", Join({"ReleasePrinter", HandleText(h)})); }
FAKE_SDK_EXPORT int32_t OpenPort(void* h, const char16_t* setting) {
  return Record("OpenPort", Join({"OpenPort", HandleText(h), FromUtf16(setting)}));
}
FAKE_SDK_EXPORT int32_t ClosePort(void* h) { return Record("ClosePort", Join({"ClosePort", HandleText(h)})); }
FAKE_SDK_EXPORT int32_t WriteData(void* h, const uint8_t* data, int32_t size) {
  const int32_t code = Record("WriteData", Join({"WriteData", HandleText(h), std::to_string(size)}));
  // The bytes are kept even when the call is set to fail. Successive writes are joined, so tests
  // see one stream however it was split.
  Fake().written.insert(Fake().written.end(), data, data + size);
  return code;
}
FAKE_SDK_EXPORT int32_t PrinterInitialize(void* h) {
  return Record("PrinterInitialize", Join({"PrinterInitialize", HandleText(h)}));
}
FAKE_SDK_EXPORT int32_t FeedLine(void* h, int32_t lines) {
  return Record("FeedLine", Join({"FeedLine", HandleText(h), std::to_string(lines)}));
}
FAKE_SDK_EXPORT int32_t CutPaper(void* h, int32_t mode) {
  return Record("CutPaper", Join({"CutPaper", HandleText(h), std::to_string(mode)}));
}
FAKE_SDK_EXPORT int32_t SetAlign(void* h, int32_t alignment) {
  return Record("SetAlign", Join({"SetAlign", HandleText(h), std::to_string(alignment)}));
}
FAKE_SDK_EXPORT int32_t PrintBarCode(void* h, int32_t type, const char* data, int32_t width, int32_t height,
                                     int32_t alignment, int32_t hri) {
  return Record("PrintBarCode", Join({"PrintBarCode", HandleText(h), std::to_string(type), data,
                                      std::to_string(width), std::to_string(height), std::to_string(alignment),
                                      std::to_string(hri)}));
}
FAKE_SDK_EXPORT int32_t PrintSymbol(void* h, int32_t type, const char* data, int32_t level, int32_t width,
                                    int32_t height, int32_t alignment) {
  return Record("PrintSymbol", Join({"PrintSymbol", HandleText(h), std::to_string(type), data,
                                     std::to_string(level), std::to_string(width), std::to_string(height),
                                     std::to_string(alignment)}));
}
FAKE_SDK_EXPORT int32_t PrintImage(void* h, const char* path, int32_t mode) {
  // The picture is read while the call lasts, as the real SDK does.
  Fake().image_path = path;
  // Emptied before the file is opened, so a file that cannot be read shows as size 0 and not as
  // the picture before it.
  Fake().image_bytes.clear();
  if (std::FILE* file = std::fopen(path, "rb")) {
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) Fake().image_bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  // The path changes with every picture, so a fixed word takes its place in the record; the real
  // one is kept in image_path.
  return Record("PrintImage", Join({"PrintImage", HandleText(h), "<image>", std::to_string(mode)}));
}
FAKE_SDK_EXPORT int32_t GetPrinterState(void* h, int32_t* state) {
  // Logs the caller's value as it arrived, before the next line may overwrite it.
  const int32_t code = Record("GetPrinterState", Join({"GetPrinterState", HandleText(h), std::to_string(*state)}));
  // On failure the caller's variable is left as it was.
  if (code == 0) *state = Fake().state_bits;
  return code;
}
#if !defined(FAKE_SDK_WITHOUT_SET_CODE_PAGE)
FAKE_SDK_EXPORT int32_t SetCodePage(void* h, int32_t page) {
  return Record("SetCodePage", Join({"SetCodePage", HandleText(h), std::to_string(page)}));
}
#endif

// The tests' controls.
FAKE_SDK_EXPORT void FakeSdkReset(int keep_handles) {
  // Saved first, because the assignment below sets the counter back to 1 along with all the rest.
  const intptr_t next = Fake().next_handle;
  Fake() = FakeSdk{};
  // Used while a printer is still open, so that the next handle differs from the one already given
  // out.
  if (keep_handles != 0) Fake().next_handle = next;
}
// Holds for every later call of that entry until it is set again or the fake is reset; 0 restores
// success.
FAKE_SDK_EXPORT void FakeSdkSetResult(const char* entry, int32_t code) { Fake().results[entry] = code; }
FAKE_SDK_EXPORT void FakeSdkSetInitReturnsNull(int value) { Fake().init_returns_null = value != 0; }
FAKE_SDK_EXPORT void FakeSdkSetStateBits(int32_t bits) { Fake().state_bits = bits; }
FAKE_SDK_EXPORT size_t FakeSdkCallCount() { return Fake().calls.size(); }
// at() throws for an index past the end. The pointer is good until another call is recorded or the
// fake is reset.
FAKE_SDK_EXPORT const char* FakeSdkCall(size_t index) { return Fake().calls.at(index).c_str(); }
FAKE_SDK_EXPORT size_t FakeSdkWrittenSize() { return Fake().written.size(); }
// The pointer may be null while nothing has been written, so read the size with it; a later write
// can move the bytes.
FAKE_SDK_EXPORT const uint8_t* FakeSdkWritten() { return Fake().written.data(); }
FAKE_SDK_EXPORT const char* FakeSdkImagePath() { return Fake().image_path.c_str(); }
FAKE_SDK_EXPORT size_t FakeSdkImageSize() { return Fake().image_bytes.size(); }
