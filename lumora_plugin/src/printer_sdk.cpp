#include "printer_sdk.h"

#include <cstring>
#include <new>

namespace lumora {

namespace {

std::string_view SdkResultText(int32_t code) {
  switch (code) {
    case -1: return "invalid parameter";
    case -2: return "invalid handle";
    case -3: return "not implemented";
    case -4: return "insufficient memory";
    case -5: return "image load failed";
    case -6: return "invalid image format";
    case -7: return "invalid I/O handle";
    case -8: return "failed to open port";
    case -9: return "failed to write data";
    case -10: return "write timed out";
    case -11: return "failed to read data";
    case -12: return "read timed out";
    case -16: return "invalid USB path";
    case -17: return "USB device not found";
    default: return "SDK error";
  }
}

template <typename Fn>
bool ResolveExport(Platform& platform, void* module, const char* name, Fn& slot) {
  void* address = platform.FindExport(module, name);
  if (address == nullptr) return false;
  static_assert(sizeof(Fn) == sizeof(void*));
  std::memcpy(&slot, &address, sizeof(slot));
  return true;
}

}  // namespace

std::string FormatSdkFailure(std::string_view operation, int32_t code) {
  std::string message(operation);
  message.append(" failed: ");
  message.append(SdkResultText(code));
  message.append(" (code=");
  message.append(std::to_string(code));
  message.append(")");
  return message;
}

uint32_t CodePageForIndex(int32_t index) {
  switch (index) {
    case 0: return 437;
    case 2: return 850;
    case 3: return 860;
    case 4: return 863;
    case 5: return 865;
    case 16: return 1252;
    case 17: return 866;
    case 19: return 858;
    default: return 0;
  }
}

PrinterSdkState::PrinterSdkState(Platform& platform) : platform_(platform) {}

PrinterSdkState::~PrinterSdkState() {
  Disconnect();
  if (module_ != nullptr) {
    platform_.CloseLibrary(module_);
    module_ = nullptr;
  }
  sdk_ = {};
}

const std::pair<std::string_view, PrinterSdkState::Method> PrinterSdkState::kMethods[] = {
    {"connect", &PrinterSdkState::Connect},
    {"disconnect", &PrinterSdkState::DisconnectMethod},
    {"isConnected", &PrinterSdkState::IsConnected},
    {"getBondedDevices", &PrinterSdkState::GetBondedDevices},
    {"getStatus", &PrinterSdkState::GetStatus},
    {"initialize", &PrinterSdkState::Initialize},
    {"printText", &PrinterSdkState::PrintText},
    {"selectCodePage", &PrinterSdkState::SelectCodePage},
    {"setAlignment", &PrinterSdkState::SetAlignment},
    {"feedLine", &PrinterSdkState::FeedLine},
    {"cutPaper", &PrinterSdkState::CutPaper},
    {"sendRawCommand", &PrinterSdkState::SendRawCommand},
    {"printHorizontalLine", &PrinterSdkState::PrintHorizontalLine},
    {"printBitmap", &PrinterSdkState::PrintBitmap},
    {"printBarCode", &PrinterSdkState::PrintBarCode},
    {"printQRCode", &PrinterSdkState::PrintQRCode},
};

void PrinterSdkState::HandleMethodCall(std::string_view method, const Arguments& args, MethodResult& result) {
  try {
    for (const auto& [name, handler] : kMethods) {
      if (name == method) {
        (this->*handler)(args, result);
        return;
      }
    }
    result.NotImplemented();
  } catch (const std::bad_alloc&) {
    // A host must never be taken down by a call: memory that cannot be had is an answer too.
    if (!result.answered()) result.Error("print_fail", FormatSdkFailure(method, -4));
  } catch (...) {
    if (!result.answered()) result.Error("print_fail", std::string(method) + " failed: internal error");
  }
}

bool PrinterSdkState::EnsureSdkLoaded() {
  if (module_ != nullptr) return true;

  const std::u16string executable = platform_.ExecutablePath();
  const size_t separator = executable.find_last_of(u"\\/");
  const std::u16string folder =
      separator == std::u16string::npos ? std::u16string() : executable.substr(0, separator);
  std::u16string path;
  if (!folder.empty()) {
    path = folder;
    path.push_back(kPathSeparator);
  }
  for (const char* c = kSdkLibraryName; *c != '\0'; ++c) path.push_back(static_cast<char16_t>(*c));

  uint32_t error = 0;
  module_ = platform_.OpenLibrary(path, !folder.empty(), error);
  if (module_ == nullptr) {
    last_load_error_ = "Could not load printer.sdk.dll (Windows error " + std::to_string(error) + ")";
    return false;
  }

  SdkEntryPoints entries{};
  const char* missing = nullptr;
  auto resolve = [&](const char* name, auto& slot) {
    if (missing == nullptr && !ResolveExport(platform_, module_, name, slot)) missing = name;
  };
  resolve("InitPrinter", entries.InitPrinter);
  resolve("ReleasePrinter", entries.ReleasePrinter);
  resolve("OpenPort", entries.OpenPort);
  resolve("ClosePort", entries.ClosePort);
  resolve("WriteData", entries.WriteData);
  resolve("PrinterInitialize", entries.PrinterInitialize);
  resolve("FeedLine", entries.FeedLine);
  resolve("CutPaper", entries.CutPaper);
  resolve("SetAlign", entries.SetAlign);
  resolve("PrintBarCode", entries.PrintBarCode);
  resolve("PrintSymbol", entries.PrintSymbol);
  resolve("PrintImage", entries.PrintImage);
  resolve("GetPrinterState", entries.GetPrinterState);
  resolve("SetCodePage", entries.SetCodePage);
  if (missing != nullptr) {
    last_load_error_ = std::string("printer.sdk.dll is missing export ") + missing;
    platform_.CloseLibrary(module_);
    module_ = nullptr;
    sdk_ = {};
    return false;
  }
  sdk_ = entries;
  return true;
}

bool PrinterSdkState::RequireConnection(MethodResult& result) {
  if (connected()) return true;
  result.Error("not_connected", "no active printer connection");
  return false;
}

void PrinterSdkState::AnswerCode(std::string_view operation, int32_t code, MethodResult& result) {
  if (code != 0) {
    result.Error("print_fail", FormatSdkFailure(operation, code));
  } else {
    result.Success();
  }
}

void PrinterSdkState::RunSdkCommand(std::string_view operation, int32_t (*entry)(PrinterHandle, int32_t),
                                    MethodResult& result, int32_t value) {
  if (!RequireConnection(result)) return;
  AnswerCode(operation, entry(printer_, value), result);
}

void PrinterSdkState::WriteRaw(std::string_view operation, std::span<const uint8_t> bytes, MethodResult& result) {
  if (!RequireConnection(result)) return;
  if (bytes.empty()) {
    result.Success();
    return;
  }
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    // The SDK counts bytes in 32 bits; a longer write would be cut short without a word.
    AnswerCode(operation, -1, result);
    return;
  }
  AnswerCode(operation, sdk_.WriteData(printer_, bytes.data(), static_cast<int32_t>(bytes.size())), result);
}

void PrinterSdkState::Disconnect() {
  if (printer_ != nullptr && sdk_.ClosePort != nullptr) sdk_.ClosePort(printer_);
  if (printer_ != nullptr && sdk_.ReleasePrinter != nullptr) sdk_.ReleasePrinter(printer_);
  printer_ = nullptr;
  connected_ = false;
  code_page_index_ = 0;
}

std::string PrinterSdkState::EncodeForCodePage(std::string_view text, int32_t index) {
  if (text.empty()) return {};
  const std::u16string wide = platform_.Utf8ToUtf16(text);
  if (wide.empty()) return std::string(text);
  std::string converted = platform_.Utf16ToCodePage(wide, CodePageForIndex(index));
  if (converted.empty()) return std::string(text);
  return converted;
}

}  // namespace lumora
