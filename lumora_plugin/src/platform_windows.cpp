// The platform calls of the Windows build.
#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumora {

namespace {

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

class WindowsPlatform final : public Platform {
 public:
  std::u16string ExecutablePath() override {
    std::vector<wchar_t> buffer(260);
    for (;;) {
      const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (length == 0) return {};
      if (length < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
      buffer.resize(buffer.size() * 2);
    }
  }

  void* OpenLibrary(const std::u16string& path, bool has_folder, uint32_t& error) override {
    // Beside the program, the SDK's own dependencies are found in its folder and the default
    // ones. A bare name cannot be searched for "in its own folder", so it is looked for in the
    // program's and the system's folders only, never in the working folder.
    const DWORD flags = has_folder ? (LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)
                                   : (LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE module = LoadLibraryExW(Wide(path), nullptr, flags);
    error = module == nullptr ? static_cast<uint32_t>(GetLastError()) : 0;
    return reinterpret_cast<void*>(module);
  }

  void* FindExport(void* library, const char* name) override {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
    void* pointer = nullptr;
    static_assert(sizeof(address) == sizeof(pointer));
    std::memcpy(&pointer, &address, sizeof(pointer));
    return pointer;
  }

  void CloseLibrary(void* library) override { FreeLibrary(static_cast<HMODULE>(library)); }

  std::u16string Utf8ToUtf16(std::string_view text) override {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
    const int size = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (needed <= 0) return {};
    std::u16string out(static_cast<size_t>(needed), u'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size,
                            reinterpret_cast<wchar_t*>(out.data()), needed) != needed) {
      return {};
    }
    return out;
  }

  std::string Utf16ToCodePage(std::u16string_view text, uint32_t code_page) override {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int size = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(code_page, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string out(static_cast<size_t>(needed), '\0');
    if (WideCharToMultiByte(code_page, 0, wide, size, out.data(), needed, nullptr, nullptr) != needed) return {};
    return out;
  }

  std::u16string TempFolder() override {
    wchar_t buffer[260];
    const DWORD length = GetTempPathW(260, buffer);
    if (length == 0 || length > 260) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
  }

  uint32_t ProcessId() override { return static_cast<uint32_t>(GetCurrentProcessId()); }

  std::u16string ShortPath(const std::u16string& path) override {
    wchar_t buffer[260];
    const DWORD length = GetShortPathNameW(Wide(path), buffer, 260);
    if (length < 1 || length > 260) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
  }

  WriteResult WriteBytes(const std::u16string& path, std::span<const uint8_t> bytes) override {
    std::FILE* file = _wfopen(Wide(path), L"wb");
    if (file == nullptr) return WriteResult::kOpenFailed;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed ? WriteResult::kWritten : WriteResult::kWriteFailed;
  }

  bool RemoveFile(const std::u16string& path) override { return DeleteFileW(Wide(path)) != 0; }
};

}  // namespace

Platform& SystemPlatform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace lumora

#endif
