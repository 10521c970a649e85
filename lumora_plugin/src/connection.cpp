// Opening, closing and asking after the one printer connection.
#include "printer_sdk.h"

#include <algorithm>

namespace lumora {

namespace {

// Keeps at most one printer handle, opened by Connect and shared by the other methods through
// printer_ and connected_. Connect turns the transport and address into the SDK's port string, and
// sets connected_ only once the port is open. Every outcome is answered through the MethodResult.
std::string PortSetting(const std::string& type, const std::string& address) {
  if (type == "usb") return "USB," + address;
  std::string host = address;
  // Only a single colon is read as host and port: "printer:9100" becomes "NET,printer,9100". An
  // IPv6 address has more colons and stays as it is.
  if (std::count(host.begin(), host.end(), ':') == 1) std::replace(host.begin(), host.end(), ':', ',');
  return "NET," + host;
}

}  // namespace

void PrinterSdkState::Connect(const Arguments& args, MethodResult& result) {
  const std::optional<std::string> type = args.String("type");
  const std::optional<std::string> address = type ? args.String("address") : std::nullopt;
  if (!type || !address) {
    result.Error("invalid_args", "connect requires 'type' and 'address' string arguments");
    return;
  }
  // Comes after the check for missing arguments, so a malformed call leaves the current connection
  // alone, while any later refusal, such as an unknown type, has already closed it.
  Disconnect();
  if (*type == "bluetooth") {
    result.Error("unsupported_transport",
                 "The XPrinter Windows SDK does not support direct Bluetooth connections. Use USB or TCP.");
    return;
  }
  if (*type != "usb" && *type != "tcp") {
    result.Error("invalid_args", "unknown connection type: " + *type);
    return;
  }
  if (*type == "tcp" && address->empty()) {
    result.Error("invalid_args", "TCP address must not be empty");
    return;
  }
  if (!EnsureSdkLoaded()) {
    result.Error("sdk_unavailable", last_load_error_);
    return;
  }
  printer_ = sdk_.InitPrinter("");
  if (printer_ == nullptr) {
    result.Error("connect_fail", "InitPrinter returned null");
    return;
  }
  const std::u16string setting = platform_.Utf8ToUtf16(PortSetting(*type, *address));
  const int32_t code = sdk_.OpenPort(printer_, setting.c_str());
  if (code != 0) {
    // The handle exists although the port did not open; it is released and cleared here so that no
    // later call uses it.
    sdk_.ReleasePrinter(printer_);
    printer_ = nullptr;
    result.Error("connect_fail", FormatSdkFailure("OpenPort", code));
    return;
  }
  connected_ = true;
  code_page_index_ = 0;
  result.Success(true);
}

void PrinterSdkState::DisconnectMethod(const Arguments&, MethodResult& result) {
  Disconnect();
  result.Success();
}

void PrinterSdkState::IsConnected(const Arguments&, MethodResult& result) { result.Success(connected_); }

void PrinterSdkState::GetBondedDevices(const Arguments&, MethodResult& result) { result.SuccessEmptyList(); }

void PrinterSdkState::GetStatus(const Arguments&, MethodResult& result) {
  if (!RequireConnection(result)) return;
  int32_t state = 0;
  // A failed query is answered as a successful call with the value -1, not as an error.
  if (sdk_.GetPrinterState(printer_, &state) != 0) {
    result.Success(int32_t{-1});
    return;
  }
  // Bit 0x04 moves to 0x10, bits 0x08, 0x20 and 0x40 stay in place and the rest are dropped: 0x0C
  // becomes 0x18.
  result.Success(static_cast<int32_t>(((state & 0x04) << 2) | (state & 0x68)));
}

}  // namespace lumora
