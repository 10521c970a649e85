// The few operating-system calls the plug-in makes, behind one contract: the Windows build uses
// the system's own calls, every other build a portable stand-in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumora {

#if defined(_WIN32)
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

class Platform {
 public:
  virtual ~Platform() = default;

  // Full path of the running executable; empty when it cannot be read.
  virtual std::u16string ExecutablePath() = 0;
  // Loads a library. With a folder the path is absolute and the library's own dependencies are
  // found beside it; without one the bare name is looked for in the application's and the
  // system's folders only. Null on failure, with the system's error number.
  virtual void* OpenLibrary(const std::u16string& path, bool has_folder, uint32_t& error) = 0;
  virtual void* FindExport(void* library, const char* name) = 0;
  virtual void CloseLibrary(void* library) = 0;

  // Strict: an invalid sequence gives an empty result.
  virtual std::u16string Utf8ToUtf16(std::string_view text) = 0;
  // Characters the code page lacks are replaced as the system does; code page 0 is the system's
  // narrow encoding. Empty when the conversion fails.
  virtual std::string Utf16ToCodePage(std::u16string_view text, uint32_t code_page) = 0;

  // The temporary folder ending in its separator; empty when it cannot be read.
  virtual std::u16string TempFolder() = 0;
  virtual uint32_t ProcessId() = 0;
  // The short form of a path where the system has one; empty when there is none.
  virtual std::u16string ShortPath(const std::u16string& path) = 0;

  enum class WriteResult { kWritten,
                           kOpenFailed,
                           kWriteFailed };
  // Raw bytes, truncating any existing file.
  virtual WriteResult WriteBytes(const std::u16string& path, std::span<const uint8_t> bytes) = 0;
  virtual bool RemoveFile(const std::u16string& path) = 0;
};

// The platform of this build.
Platform& SystemPlatform();

}  // namespace lumora
