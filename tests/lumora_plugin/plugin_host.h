// A small host for the printer plug-in: loads the library with the dynamic loader, registers it
// through its C export and calls methods through the messenger, as a real host would; and the
// controls of the fake SDK that the plug-in loads from the program's folder.
#pragma once

#include "lumora_plugin/lumora_plugin_c_api.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace lumora_test {

// Owns the storage behind the C values it makes, so they stay valid while it lives.
class Values {
 public:
  LumoraValue Null();
  LumoraValue Bool(bool value);
  LumoraValue I32(int32_t value);
  LumoraValue I64(int64_t value);
  LumoraValue Double(double value);
  LumoraValue Str(std::string value);
  LumoraValue Bytes(std::vector<uint8_t> value);
  LumoraValue List(std::vector<LumoraValue> items);
  LumoraValue Map(std::vector<std::pair<std::string, LumoraValue>> entries);

 private:
  std::deque<std::string> strings_;
  std::deque<std::vector<uint8_t>> bytes_;
  std::deque<std::vector<LumoraValue>> lists_;
  std::deque<std::vector<LumoraMapEntry>> maps_;
};

struct Answer {
  enum class Kind { kNone,
                    kSuccess,
                    kError,
                    kNotImplemented };
  Kind kind = Kind::kNone;
  int answers = 0;
  LumoraValueType type = kLumoraNull;
  int64_t number = 0;
  bool flag = false;
  size_t size = 0;
  std::string code;
  std::string message;
  bool detailsNull = false;

  bool ok() const { return kind == Kind::kSuccess; }
};

// A result object that records its answers into the given answer.
LumoraMethodResult RecordInto(Answer& answer);

// The fake SDK's recordings and switches.
struct FakeSdk {
  // Forgets every recording and switch; with keepHandles the next printer handle stays.
  void reset(bool keepHandles = false) const;
  void setResult(const char* entry, int32_t code) const;
  void setInitReturnsNull(bool value) const;
  void setStateBits(int32_t bits) const;
  std::vector<std::string> calls() const;
  std::vector<uint8_t> written() const;
  std::string imagePath() const;
  size_t imageSize() const;

  void* library = nullptr;
};

// Opens the fake SDK at a path (the same file the plug-in loads gives the same state).
FakeSdk OpenFakeSdk(const std::string& path);

class PluginHost {
 public:
  // Loads the plug-in library and registers it.
  explicit PluginHost(const std::string& plugin_path);
  // Releases the registrar: the plug-in object is destroyed.
  ~PluginHost();

  bool registered() const { return handler_ != nullptr && plugin_ != nullptr; }
  std::string methodChannel() const { return method_channel_; }
  std::string streamChannel() const { return stream_channel_; }

  Answer call(const std::string& method, const LumoraValue* arguments = nullptr);
  // Listen and cancel on the discovery channel: 0 when accepted, with the refusal's texts.
  int listen(std::string* code, std::string* message);
  int cancel();
  void release();

 private:
  static void setMethodCallHandler(void* context, const char* channel, LumoraMethodCallHandler handler,
                                   void* user_data);
  static void setStreamHandler(void* context, const char* channel, LumoraStreamListenHandler listen,
                               LumoraStreamCancelHandler cancel, void* user_data);
  static void addPlugin(void* context, void* plugin, void (*destroy)(void*));

  LumoraMessenger messenger_{};
  LumoraPluginRegistrar registrar_{};
  LumoraMethodCallHandler handler_ = nullptr;
  void* handler_data_ = nullptr;
  LumoraStreamListenHandler listen_ = nullptr;
  LumoraStreamCancelHandler cancel_ = nullptr;
  void* stream_data_ = nullptr;
  void* plugin_ = nullptr;
  void (*destroy_)(void*) = nullptr;
  std::string method_channel_;
  std::string stream_channel_;
};

std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace lumora_test
