// The printer vendor's SDK as the plug-in sees it: the entry points it resolves, the plug-in's
// state and the steps every printing method shares.
#pragma once

#include "method_channel.h"
#include "platform.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora {

using PrinterHandle = void*;
// One calling convention on x64; the SDK takes its port setting as UTF-16.
using InitPrinterFn = PrinterHandle (*)(const char* model);
using ReleasePrinterFn = int32_t (*)(PrinterHandle);
using OpenPortFn = int32_t (*)(PrinterHandle, const char16_t* setting);
using ClosePortFn = int32_t (*)(PrinterHandle);
using WriteDataFn = int32_t (*)(PrinterHandle, const uint8_t* data, int32_t size);
using PrinterInitializeFn = int32_t (*)(PrinterHandle);
using FeedLineFn = int32_t (*)(PrinterHandle, int32_t lines);
using CutPaperFn = int32_t (*)(PrinterHandle, int32_t mode);
using SetAlignFn = int32_t (*)(PrinterHandle, int32_t alignment);
using PrintBarCodeFn = int32_t (*)(PrinterHandle, int32_t type, const char* data, int32_t width,
                                   int32_t height, int32_t alignment, int32_t hri);
using PrintSymbolFn = int32_t (*)(PrinterHandle, int32_t type, const char* data, int32_t level,
                                  int32_t width, int32_t height, int32_t alignment);
using PrintImageFn = int32_t (*)(PrinterHandle, const char* path, int32_t mode);
using GetPrinterStateFn = int32_t (*)(PrinterHandle, int32_t* state);
using SetCodePageFn = int32_t (*)(PrinterHandle, int32_t page);

struct SdkEntryPoints {
  InitPrinterFn InitPrinter = nullptr;
  ReleasePrinterFn ReleasePrinter = nullptr;
  OpenPortFn OpenPort = nullptr;
  ClosePortFn ClosePort = nullptr;
  WriteDataFn WriteData = nullptr;
  PrinterInitializeFn PrinterInitialize = nullptr;
  FeedLineFn FeedLine = nullptr;
  CutPaperFn CutPaper = nullptr;
  SetAlignFn SetAlign = nullptr;
  PrintBarCodeFn PrintBarCode = nullptr;
  PrintSymbolFn PrintSymbol = nullptr;
  PrintImageFn PrintImage = nullptr;
  GetPrinterStateFn GetPrinterState = nullptr;
  SetCodePageFn SetCodePage = nullptr;
};

inline constexpr const char* kSdkLibraryName = "printer.sdk.dll";

// "<operation> failed: <text of the code> (code=<code>)".
std::string FormatSdkFailure(std::string_view operation, int32_t code);

// The ESC t table number's Windows code page; 0 (the system's) for a table not listed.
uint32_t CodePageForIndex(int32_t index);

// The whole state of one plug-in object. Every call comes on the host's platform thread.
class PrinterSdkState {
 public:
  explicit PrinterSdkState(Platform& platform);
  ~PrinterSdkState();
  PrinterSdkState(const PrinterSdkState&) = delete;
  PrinterSdkState& operator=(const PrinterSdkState&) = delete;

  // Answers every call exactly once and lets no exception out.
  void HandleMethodCall(std::string_view method, const Arguments& args, MethodResult& result);

  bool connected() const { return connected_ && printer_ != nullptr; }
  int32_t code_page_index() const { return code_page_index_; }

  // Steps the methods share.
  bool EnsureSdkLoaded();
  bool RequireConnection(MethodResult& result);
  void RunSdkCommand(std::string_view operation, int32_t (*entry)(PrinterHandle, int32_t),
                     MethodResult& result, int32_t value);
  template <typename Entry>
  void RunSdkTextCommand(std::string_view operation, Entry entry, MethodResult& result, int32_t first,
                         const std::string& text, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (!RequireConnection(result)) return;
    const int32_t code = entry(printer_, first, text.c_str(), a, b, c, d);
    AnswerCode(operation, code, result);
  }
  void WriteRaw(std::string_view operation, std::span<const uint8_t> bytes, MethodResult& result);
  void Disconnect();
  std::string EncodeForCodePage(std::string_view text, int32_t index);

 private:
  using Method = void (PrinterSdkState::*)(const Arguments&, MethodResult&);
  static const std::pair<std::string_view, Method> kMethods[];

  void AnswerCode(std::string_view operation, int32_t code, MethodResult& result);

  // Connection and status.
  void Connect(const Arguments& args, MethodResult& result);
  void DisconnectMethod(const Arguments& args, MethodResult& result);
  void IsConnected(const Arguments& args, MethodResult& result);
  void GetBondedDevices(const Arguments& args, MethodResult& result);
  void GetStatus(const Arguments& args, MethodResult& result);
  // Text and printer commands.
  void Initialize(const Arguments& args, MethodResult& result);
  void PrintText(const Arguments& args, MethodResult& result);
  void SelectCodePage(const Arguments& args, MethodResult& result);
  void SetAlignment(const Arguments& args, MethodResult& result);
  void FeedLine(const Arguments& args, MethodResult& result);
  void CutPaper(const Arguments& args, MethodResult& result);
  void SendRawCommand(const Arguments& args, MethodResult& result);
  void PrintHorizontalLine(const Arguments& args, MethodResult& result);
  // Images, barcodes and QR codes.
  void PrintBitmap(const Arguments& args, MethodResult& result);
  void PrintBarCode(const Arguments& args, MethodResult& result);
  void PrintQRCode(const Arguments& args, MethodResult& result);
  std::u16string WriteImageTempFile(std::span<const uint8_t> bytes);
  std::string ToShortAnsiPath(const std::u16string& path);

  Platform& platform_;
  SdkEntryPoints sdk_{};
  void* module_ = nullptr;
  std::string last_load_error_;
  PrinterHandle printer_ = nullptr;
  bool connected_ = false;
  int32_t code_page_index_ = 0;
};

// The image file kind from its first bytes: ".png", ".jpg", ".bmp", ".gif", or empty.
std::string_view ImageExtension(std::span<const uint8_t> bytes);

// The horizontal rule as an ESC/POS raster; throws std::bad_alloc when it cannot be held.
std::vector<uint8_t> HorizontalLineRaster(int32_t width_dots, int32_t height_rows);

// The 18 style bytes that open every printed text.
std::vector<uint8_t> TextStylePrefix(int32_t alignment, int32_t attribute, int32_t text_size);

}  // namespace lumora
