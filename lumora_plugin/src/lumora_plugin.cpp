// The library's one export: registers the method channel and the discovery channel.
#include "lumora_plugin/lumora_plugin_c_api.h"
#include "method_channel.h"
#include "printer_sdk.h"

#include <memory>

namespace lumora {

namespace {

// Connects the C interface of the host to PrinterSdkState. Registration creates one plug-in
// object, gives both channels a pointer to it and then passes its ownership to the registrar.
// Method calls reach the state through that pointer, while the discovery channel refuses every
// listener.
constexpr const char* kMethodChannel = "dev.velmor.lumora";
constexpr const char* kDiscoveryChannel = "dev.velmor.lumora/discovery";

class LumoraPlugin {
 public:
  LumoraPlugin() : state_(std::make_unique<PrinterSdkState>(SystemPlatform())) {}
  PrinterSdkState& state() { return *state_; }

 private:
  std::unique_ptr<PrinterSdkState> state_;
};

void HandleMethodCall(const char* method, const LumoraValue* arguments, const LumoraMethodResult* result,
                      void* user_data) {
  try {
    // Wrapping the result and the arguments happens inside the try block, so an exception thrown
    // there is held back as well.
    MethodResult answer(result);
    const Arguments args(arguments);
    static_cast<LumoraPlugin*>(user_data)->state().HandleMethodCall(method != nullptr ? method : "", args,
                                                                    answer);
  } catch (...) {
    // Nothing may cross into the host; the state has answered already whatever it could.
  }
}

// Non-zero tells the host that listening is refused. The texts are string literals, so they stay
// valid after the return.
int ListenForDevices(const LumoraValue*, const LumoraEventSink*, LumoraStreamError* error, void*) {
  if (error != nullptr) {
    error->code = "unsupported_transport";
    error->message = "Bluetooth discovery is not supported by the XPrinter Windows SDK";
  }
  return 1;
}

// No listen is ever accepted, so there is nothing to stop and cancelling succeeds.
int CancelDeviceListening(const LumoraValue*, LumoraStreamError*, void*) { return 0; }

void DestroyPlugin(void* plugin) { delete static_cast<LumoraPlugin*>(plugin); }

}  // namespace

}  // namespace lumora

extern "C" LUMORA_PLUGIN_EXPORT void LumoraPluginCApiRegisterWithRegistrar(LumoraPluginRegistrarRef registrar) {
  using namespace lumora;
  // All checks come before the first handler is installed, so an incomplete registrar is left
  // untouched.
  if (registrar == nullptr || registrar->messenger == nullptr || registrar->add_plugin == nullptr) return;
  const LumoraMessenger* messenger = registrar->messenger;
  if (messenger->set_method_call_handler == nullptr || messenger->set_stream_handler == nullptr) return;
  try {
    auto plugin = std::make_unique<LumoraPlugin>();
    // The handlers borrow the object; it must live as long as the host may call them.
    messenger->set_method_call_handler(messenger->context, kMethodChannel, &HandleMethodCall, plugin.get());
    messenger->set_stream_handler(messenger->context, kDiscoveryChannel, &ListenForDevices,
                                  &CancelDeviceListening, plugin.get());
    // Ownership moves to the registrar last, and DestroyPlugin later deletes the object with the
    // type it was created as.
    registrar->add_plugin(registrar->context, plugin.release(), &DestroyPlugin);
  } catch (...) {
    // Without memory for the plug-in the host goes on without it.
  }
}
