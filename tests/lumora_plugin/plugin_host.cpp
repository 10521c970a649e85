/*
 * Drives the plug-in through its C interface and the fake SDK through its exported functions.
 * Constructing a host loads the library and passes a registrar to its export; the callbacks behind
 * that registrar store the plug-in's handlers in the host, and call(), listen() and cancel() then
 * invoke them. Results come back through C callbacks that write into an Answer on the caller's
 * stack, so a method has to answer before its handler returns. Argument values hold plain pointers
 * into a Values object, which must outlive their use.
 */
#include "plugin_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>

namespace lumora_test {

namespace {

// Value-initialization zeroes the remaining fields, so a value without data has null pointers and
// size 0.
LumoraValue Typed(LumoraValueType type) {
  LumoraValue value{};
  value.type = type;
  return value;
}

// Looks the export up anew at each use. The cast is unchecked: Fn has to match the export's real
// signature, or the call is undefined.
template <typename Fn>
Fn Symbol(void* library, const char* name) {
  void* address = dlsym(library, name);
  if (address == nullptr) throw std::runtime_error(std::string("missing symbol ") + name);
  return reinterpret_cast<Fn>(address);
}

// Takes only scalars from the value: for a string, list or map the answer keeps the type and size
// but not the contents, so no pointer outlives the callback.
void OnSuccess(void* context, const LumoraValue* value) {
  auto* answer = static_cast<Answer*>(context);
  ++answer->answers;
  answer->kind = Answer::Kind::kSuccess;
  answer->type = value->type;
  answer->number = value->int_value;
  answer->flag = value->bool_value != 0;
  answer->size = value->size;
}

// The texts are copied into strings, so the plug-in's buffers need to last only for this callback.
void OnError(void* context, const char* code, const char* message, const LumoraValue* details) {
  auto* answer = static_cast<Answer*>(context);
  ++answer->answers;
  answer->kind = Answer::Kind::kError;
  answer->code = code;
  answer->message = message;
  // A missing details pointer and a value of type null count as the same.
  answer->detailsNull = details == nullptr || details->type == kLumoraNull;
}

void OnNotImplemented(void* context) {
  auto* answer = static_cast<Answer*>(context);
  ++answer->answers;
  answer->kind = Answer::Kind::kNotImplemented;
}

}  // namespace

// The result carries the answer's address as its context, so the answer must stay in place until
// the last callback has run.
LumoraMethodResult RecordInto(Answer& answer) {
  return LumoraMethodResult{&answer, &OnSuccess, &OnError, &OnNotImplemented};
}

LumoraValue Values::Null() { return Typed(kLumoraNull); }

LumoraValue Values::Bool(bool value) {
  LumoraValue v = Typed(kLumoraBool);
  v.bool_value = value ? 1 : 0;
  return v;
}

LumoraValue Values::I32(int32_t value) {
  LumoraValue v = Typed(kLumoraInt32);
  v.int_value = value;
  return v;
}

LumoraValue Values::I64(int64_t value) {
  LumoraValue v = Typed(kLumoraInt64);
  v.int_value = value;
  return v;
}

LumoraValue Values::Double(double value) {
  LumoraValue v = Typed(kLumoraDouble);
  v.double_value = value;
  return v;
}

// The deque is what keeps earlier values valid: emplace_back at its end never moves existing
// elements. In a vector, growth would move short strings together with their inline characters and
// leave data dangling.
LumoraValue Values::Str(std::string value) {
  const std::string& stored = strings_.emplace_back(std::move(value));
  LumoraValue v = Typed(kLumoraString);
  v.data = stored.data();
  v.size = stored.size();
  return v;
}

LumoraValue Values::Bytes(std::vector<uint8_t> value) {
  const std::vector<uint8_t>& stored = bytes_.emplace_back(std::move(value));
  LumoraValue v = Typed(kLumoraUint8List);
  v.data = stored.data();
  v.size = stored.size();
  return v;
}

// Copies the items shallowly: nested strings, lists and maps still point into the Values that made
// them, which must live as long as this list.
LumoraValue Values::List(std::vector<LumoraValue> items) {
  const std::vector<LumoraValue>& stored = lists_.emplace_back(std::move(items));
  LumoraValue v = Typed(kLumoraList);
  v.items = stored.data();
  v.size = stored.size();
  return v;
}

// Keys are stored through Str, so they live as long as this object. Order and duplicate keys are
// kept as given, which lets a test pass a map that repeats a key.
LumoraValue Values::Map(std::vector<std::pair<std::string, LumoraValue>> entries) {
  std::vector<LumoraMapEntry> stored;
  for (auto& [key, value] : entries) stored.push_back(LumoraMapEntry{Str(key), value});
  const std::vector<LumoraMapEntry>& kept = maps_.emplace_back(std::move(stored));
  LumoraValue v = Typed(kLumoraMap);
  v.entries = kept.data();
  v.size = kept.size();
  return v;
}

// Opening an already loaded file returns the same library, so each FakeSdk for one path controls
// the same state. The handle is not closed here, and copies of the struct may share it.
FakeSdk OpenFakeSdk(const std::string& path) {
  FakeSdk fake;
  fake.library = dlopen(path.c_str(), RTLD_NOW);
  if (fake.library == nullptr) throw std::runtime_error("cannot open the fake SDK: " + std::string(dlerror()));
  return fake;
}

void FakeSdk::reset(bool keepHandles) const { Symbol<void (*)(int)>(library, "FakeSdkReset")(keepHandles ? 1 : 0); }
void FakeSdk::setResult(const char* entry, int32_t code) const {
  Symbol<void (*)(const char*, int32_t)>(library, "FakeSdkSetResult")(entry, code);
}
void FakeSdk::setInitReturnsNull(bool value) const {
  Symbol<void (*)(int)>(library, "FakeSdkSetInitReturnsNull")(value ? 1 : 0);
}
void FakeSdk::setStateBits(int32_t bits) const { Symbol<void (*)(int32_t)>(library, "FakeSdkSetStateBits")(bits); }

// Copies each text into a string, so the list stays as it was when a later reset clears the
// recordings.
std::vector<std::string> FakeSdk::calls() const {
  const size_t count = Symbol<size_t (*)()>(library, "FakeSdkCallCount")();
  const auto call = Symbol<const char* (*)(size_t)>(library, "FakeSdkCall");
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.emplace_back(call(i));
  return out;
}

std::vector<uint8_t> FakeSdk::written() const {
  const size_t size = Symbol<size_t (*)()>(library, "FakeSdkWrittenSize")();
  const uint8_t* data = Symbol<const uint8_t* (*)()>(library, "FakeSdkWritten")();
  // With nothing written the data pointer is not used, whatever it holds.
  return size == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + size);
}

std::string FakeSdk::imagePath() const { return Symbol<const char* (*)()>(library, "FakeSdkImagePath")(); }
size_t FakeSdk::imageSize() const { return Symbol<size_t (*)()>(library, "FakeSdkImageSize")(); }

PluginHost::PluginHost(const std::string& plugin_path) {
  // Kept loaded for the process: the plug-in numbers its temporary files once a process.
  void* library = dlopen(plugin_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) throw std::runtime_error("cannot open the plug-in: " + std::string(dlerror()));
  const auto registerPlugin = Symbol<void (*)(LumoraPluginRegistrarRef)>(library, "LumoraPluginCApiRegisterWithRegistrar");
  // The plug-in gets this object's address and those of its two members, so a host must not be
  // copied or moved once it is built.
  messenger_.context = this;
  messenger_.set_method_call_handler = &PluginHost::setMethodCallHandler;
  messenger_.set_stream_handler = &PluginHost::setStreamHandler;
  registrar_.context = this;
  registrar_.messenger = &messenger_;
  registrar_.add_plugin = &PluginHost::addPlugin;
  // All callbacks are set by now, because registration may call them before it returns;
  // registered() tells afterwards whether both a method handler and a plug-in object arrived.
  registerPlugin(&registrar_);
}

PluginHost::~PluginHost() { release(); }

// Clearing destroy_ makes a second release, such as the destructor's after an explicit one, do
// nothing. With handler_ cleared, registered() turns false and call() may no longer be used.
void PluginHost::release() {
  if (destroy_ != nullptr) destroy_(plugin_);
  destroy_ = nullptr;
  plugin_ = nullptr;
  handler_ = nullptr;
}

// A null arguments pointer is sent as a value of type null. If the handler gives no answer, the
// returned one still has kind kNone and a count of 0.
Answer PluginHost::call(const std::string& method, const LumoraValue* arguments) {
  Answer answer;
  const LumoraMethodResult result = RecordInto(answer);
  Values values;
  LumoraValue none = values.Null();
  handler_(method.c_str(), arguments != nullptr ? arguments : &none, &result, handler_data_);
  return answer;
}

int PluginHost::listen(std::string* code, std::string* message) {
  LumoraStreamError error{nullptr, nullptr};
  Values values;
  LumoraValue none = values.Null();
  // No event sink is passed, so this checks only whether listening is accepted, not the events
  // that follow.
  const int refused = listen_(&none, nullptr, &error, stream_data_);
  // The output strings change only when the plug-in set a text, so a caller's initial value
  // survives an accepted listen.
  if (code != nullptr && error.code != nullptr) *code = error.code;
  if (message != nullptr && error.message != nullptr) *message = error.message;
  return refused;
}

int PluginHost::cancel() {
  LumoraStreamError error{nullptr, nullptr};
  Values values;
  LumoraValue none = values.Null();
  return cancel_(&none, &error, stream_data_);
}

// The context is the host set in the constructor. Assigning the channel name to a string copies
// it, so the plug-in's buffer may go afterwards.
void PluginHost::setMethodCallHandler(void* context, const char* channel, LumoraMethodCallHandler handler,
                                      void* user_data) {
  auto* host = static_cast<PluginHost*>(context);
  host->method_channel_ = channel;
  host->handler_ = handler;
  host->handler_data_ = user_data;
}

void PluginHost::setStreamHandler(void* context, const char* channel, LumoraStreamListenHandler listen,
                                  LumoraStreamCancelHandler cancel, void* user_data) {
  auto* host = static_cast<PluginHost*>(context);
  host->stream_channel_ = channel;
  host->listen_ = listen;
  host->cancel_ = cancel;
  host->stream_data_ = user_data;
}

// The host takes over the plug-in object here and hands it to destroy once, in release().
void PluginHost::addPlugin(void* context, void* plugin, void (*destroy)(void*)) {
  auto* host = static_cast<PluginHost*>(context);
  host->plugin_ = plugin;
  host->destroy_ = destroy;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Room for a space, two digits and the terminator; the first byte gets no space, so {0x1B, 0x0A}
  // becomes "1B 0A".
  char buffer[4];
  for (uint8_t byte : bytes) {
    std::snprintf(buffer, sizeof(buffer), "%s%02X", out.empty() ? "" : " ", byte);
    out += buffer;
  }
  return out;
}

}  // namespace lumora_test
