// Reading a method call's arguments and answering it, over the host's C values.
#pragma once

#include "lumora_plugin/lumora_plugin_c_api.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

// The call's arguments count only when they are a map; every key is absent otherwise.
class Arguments {
 public:
  explicit Arguments(const LumoraValue* value);

  // A 32- or 64-bit integer, used as a signed 32-bit one; anything else gives the fallback.
  int32_t Int(std::string_view key, int32_t fallback) const;
  // Only a boolean counts.
  bool Bool(std::string_view key, bool fallback) const;
  std::optional<std::string> String(std::string_view key) const;
  // Only a byte list counts, not a list of integers.
  std::optional<std::span<const uint8_t>> Bytes(std::string_view key) const;

 private:
  const LumoraValue* Find(std::string_view key) const;
  const LumoraValue* map_ = nullptr;
};

// Answers a call once; later answers are dropped.
class MethodResult {
 public:
  explicit MethodResult(const LumoraMethodResult* result);

  void Success();
  void Success(bool value);
  void Success(int32_t value);
  void SuccessEmptyList();
  void Error(std::string_view code, std::string_view message);
  void NotImplemented();

  bool answered() const { return answered_; }

 private:
  bool Take();
  void Send(const LumoraValue& value);
  const LumoraMethodResult* result_;
  bool answered_ = false;
};

}  // namespace lumora
