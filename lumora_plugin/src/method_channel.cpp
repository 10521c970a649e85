#include "method_channel.h"

namespace lumora {

namespace {

bool KeyIs(const LumoraValue& key, std::string_view name) {
  return key.type == kLumoraString && key.size == name.size() &&
         (name.empty() || std::string_view(static_cast<const char*>(key.data), key.size) == name);
}

LumoraValue MakeValue(LumoraValueType type) {
  LumoraValue value{};
  value.type = type;
  return value;
}

}  // namespace

Arguments::Arguments(const LumoraValue* value) {
  if (value != nullptr && value->type == kLumoraMap && (value->size == 0 || value->entries != nullptr)) {
    map_ = value;
  }
}

const LumoraValue* Arguments::Find(std::string_view key) const {
  if (map_ == nullptr) return nullptr;
  for (size_t i = 0; i < map_->size; ++i) {
    if (KeyIs(map_->entries[i].key, key)) return &map_->entries[i].value;
  }
  return nullptr;
}

int32_t Arguments::Int(std::string_view key, int32_t fallback) const {
  const LumoraValue* value = Find(key);
  if (value == nullptr || (value->type != kLumoraInt32 && value->type != kLumoraInt64)) return fallback;
  // A 64-bit value beyond the 32-bit range keeps its low 32 bits, as a cast does.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value->int_value)));
}

bool Arguments::Bool(std::string_view key, bool fallback) const {
  const LumoraValue* value = Find(key);
  if (value == nullptr || value->type != kLumoraBool) return fallback;
  return value->bool_value != 0;
}

std::optional<std::string> Arguments::String(std::string_view key) const {
  const LumoraValue* value = Find(key);
  if (value == nullptr || value->type != kLumoraString) return std::nullopt;
  if (value->size == 0) return std::string();
  return std::string(static_cast<const char*>(value->data), value->size);
}

std::optional<std::span<const uint8_t>> Arguments::Bytes(std::string_view key) const {
  const LumoraValue* value = Find(key);
  if (value == nullptr || value->type != kLumoraUint8List) return std::nullopt;
  if (value->size == 0) return std::span<const uint8_t>();
  return std::span<const uint8_t>(static_cast<const uint8_t*>(value->data), value->size);
}

MethodResult::MethodResult(const LumoraMethodResult* result) : result_(result) {}

bool MethodResult::Take() {
  if (answered_ || result_ == nullptr) return false;
  answered_ = true;
  return true;
}

void MethodResult::Send(const LumoraValue& value) {
  if (Take() && result_->success != nullptr) result_->success(result_->context, &value);
}

void MethodResult::Success() { Send(MakeValue(kLumoraNull)); }

void MethodResult::Success(bool flag) {
  LumoraValue value = MakeValue(kLumoraBool);
  value.bool_value = flag ? 1 : 0;
  Send(value);
}

void MethodResult::Success(int32_t number) {
  LumoraValue value = MakeValue(kLumoraInt32);
  value.int_value = number;
  Send(value);
}

void MethodResult::SuccessEmptyList() { Send(MakeValue(kLumoraList)); }

void MethodResult::Error(std::string_view code, std::string_view message) {
  if (!Take() || result_->error == nullptr) return;
  const std::string code_text(code);
  const std::string message_text(message);
  const LumoraValue details = MakeValue(kLumoraNull);
  result_->error(result_->context, code_text.c_str(), message_text.c_str(), &details);
}

void MethodResult::NotImplemented() {
  if (Take() && result_->not_implemented != nullptr) result_->not_implemented(result_->context);
}

}  // namespace lumora
