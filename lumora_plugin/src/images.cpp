// Pictures go to the SDK as a temporary file; barcodes and QR codes as its own commands.
#include "printer_sdk.h"

#include <algorithm>
#include <atomic>

namespace lumora {

namespace {

// Prints pictures, barcodes and symbols through the SDK. A picture is recognised by its first
// bytes, written to a temporary file, printed by path and removed again, whereas barcode and
// symbol content goes to the SDK as text. The counter is shared by the whole process, which keeps
// the file names of successive pictures apart.
std::atomic<uint32_t> image_file_counter{0};

// Widens byte by byte, which is right for ASCII only; the cast through unsigned char stops a
// negative char from being sign-extended.
void AppendAscii(std::u16string& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

// The caller must have checked the length: the comparison reads as many bytes as head holds,
// without looking at the size of bytes.
bool StartsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> head) {
  return std::equal(head.begin(), head.end(), bytes.begin());
}

}  // namespace

// An empty result means an unrecognised format, and WriteImageTempFile then writes nothing.
std::string_view ImageExtension(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 8 && StartsWith(bytes, {0x89, 0x50, 0x4E, 0x47})) return ".png";
  if (bytes.size() >= 2 && StartsWith(bytes, {0xFF, 0xD8})) return ".jpg";
  if (bytes.size() >= 2 && StartsWith(bytes, {0x42, 0x4D})) return ".bmp";
  if (bytes.size() >= 6 && StartsWith(bytes, {0x47, 0x49, 0x46})) return ".gif";
  return {};
}

// Returns the path of a complete file, which the caller must remove, or an empty string. Process
// id and counter make up the name: process 4120 writes its first PNG as xprinter_4120_0.png.
std::u16string PrinterSdkState::WriteImageTempFile(std::span<const uint8_t> bytes) {
  const std::string_view extension = ImageExtension(bytes);
  if (extension.empty()) return {};
  std::u16string path = platform_.TempFolder();
  if (path.empty()) return {};
  AppendAscii(path, "xprinter_");
  AppendAscii(path, std::to_string(platform_.ProcessId()));
  AppendAscii(path, "_");
  AppendAscii(path, std::to_string(image_file_counter.fetch_add(1)));
  AppendAscii(path, extension);
  switch (platform_.WriteBytes(path, bytes)) {
    case Platform::WriteResult::kWritten:
      return path;
    case Platform::WriteResult::kWriteFailed:
      // A half-written picture would stay in the temporary folder for good.
      platform_.RemoveFile(path);
      return {};
    case Platform::WriteResult::kOpenFailed:
      break;
  }
  return {};
}

// PrintImage takes a narrow path, so the short form is preferred and the full path is converted
// only when there is none.
std::string PrinterSdkState::ToShortAnsiPath(const std::u16string& path) {
  const std::u16string short_path = platform_.ShortPath(path);
  return platform_.Utf16ToCodePage(short_path.empty() ? path : short_path, 0);
}

void PrinterSdkState::PrintBitmap(const Arguments& args, MethodResult& result) {
  if (!RequireConnection(result)) return;
  const std::optional<std::span<const uint8_t>> bytes = args.Bytes("bytes");
  if (!bytes || bytes->empty()) {
    result.Error("invalid_args", "printBitmap requires non-empty 'bytes'");
    return;
  }
  const std::u16string path = WriteImageTempFile(*bytes);
  if (path.empty()) {
    result.Error("invalid_args", "printBitmap supports PNG, JPEG, BMP, or GIF image bytes");
    return;
  }
  // Out-of-range alignments are pulled to the nearest end, so 7 becomes 2; a missing one counts as
  // 1.
  int32_t code = sdk_.SetAlign(printer_, std::clamp(args.Int("alignment", 1), 0, 2));
  if (code == 0) {
    const std::string narrow = ToShortAnsiPath(path);
    // -5 stands in for an SDK code when the path has no narrow form, so this case is answered
    // through AnswerCode like a failed print.
    code = narrow.empty() ? -5 : sdk_.PrintImage(printer_, narrow.c_str(), 0);
  }
  // Reached whether or not alignment and printing succeeded, so the file is removed on each of
  // these paths.
  platform_.RemoveFile(path);
  AnswerCode("PrintImage", code, result);
}

void PrinterSdkState::PrintBarCode(const Arguments& args, MethodResult& result) {
  const std::optional<std::string> content = args.String("content");
  if (!content) {
    result.Error("invalid_args", "printBarCode requires 'content'");
    return;
  }
  const int32_t hri = args.Int("hri", 0);
  const int32_t alignment = args.Int("alignment", 1);
  const int32_t height = args.Int("height", 80);
  const int32_t width = args.Int("width", 2);
  const int32_t type = args.Int("type", 73);
  // The SDK function is handed over together with its arguments, whose order here differs from the
  // order in which they are read above.
  RunSdkTextCommand("PrintBarCode", sdk_.PrintBarCode, result, type, *content, width, height, alignment, hri);
}

void PrinterSdkState::PrintQRCode(const Arguments& args, MethodResult& result) {
  const std::optional<std::string> content = args.String("content");
  if (!content) {
    result.Error("invalid_args", "printQRCode requires 'content'");
    return;
  }
  // One size is passed for both size arguments of the symbol.
  const int32_t module_size = args.Int("moduleSize", 4);
  // This 49 is the default error correction level, separate from the equal symbol number passed
  // below.
  const int32_t level = args.Int("errorCorrection", 49);
  const int32_t alignment = args.Int("alignment", 1);
  // 49 is the QR code among the printer's symbols.
  RunSdkTextCommand("PrintSymbol", sdk_.PrintSymbol, result, 49, *content, level, module_size, module_size,
                    alignment);
}

}  // namespace lumora
