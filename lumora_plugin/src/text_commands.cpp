// Text as ESC/POS bytes, and the commands that map onto one SDK call each.
#include "printer_sdk.h"

#include <algorithm>

namespace lumora {

namespace {

int32_t ClampAlignment(int32_t alignment) { return std::clamp(alignment, 0, 2); }

}  // namespace

std::vector<uint8_t> TextStylePrefix(int32_t alignment, int32_t attribute, int32_t text_size) {
  const auto flag = [&](int32_t bit) -> uint8_t { return (attribute & bit) != 0 ? 1 : 0; };
  const uint8_t underline = (attribute & 0x100) != 0 ? 2 : ((attribute & 0x080) != 0 ? 1 : 0);
  return {0x1B, 0x61, static_cast<uint8_t>(ClampAlignment(alignment)),
          0x1B, 0x4D, flag(0x001),
          0x1B, 0x45, flag(0x008),
          0x1D, 0x42, flag(0x010),
          0x1B, 0x2D, underline,
          0x1D, 0x21, static_cast<uint8_t>((text_size & 0xFF) & 0x77)};
}

std::vector<uint8_t> HorizontalLineRaster(int32_t width_dots, int32_t height_rows) {
  const size_t row_bytes = (static_cast<size_t>(width_dots) + 7) / 8;
  const size_t rows = static_cast<size_t>(height_rows);
  std::vector<uint8_t> raster;
  raster.reserve(8 + row_bytes * rows);
  raster.insert(raster.end(), {0x1D, 0x76, 0x30, 0x00, static_cast<uint8_t>(row_bytes & 0xFF),
                               static_cast<uint8_t>(row_bytes >> 8), static_cast<uint8_t>(rows & 0xFF),
                               static_cast<uint8_t>(rows >> 8)});
  raster.resize(8 + row_bytes * rows, 0xFF);
  return raster;
}

void PrinterSdkState::PrintText(const Arguments& args, MethodResult& result) {
  if (!RequireConnection(result)) return;
  const std::optional<std::string> text = args.String("text");
  if (!text) {
    result.Error("invalid_args", "printText requires 'text'");
    return;
  }
  std::vector<uint8_t> bytes = TextStylePrefix(args.Int("alignment", 0), args.Int("attribute", 0),
                                               args.Int("textSize", 0));
  const std::string encoded = EncodeForCodePage(*text, code_page_index_);
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  if (bytes.back() != 0x0A) bytes.push_back(0x0A);
  WriteRaw("printText", bytes, result);
}

void PrinterSdkState::SelectCodePage(const Arguments& args, MethodResult& result) {
  const int32_t page = args.Int("page", 17);
  if (!RequireConnection(result)) return;
  const int32_t code = sdk_.SetCodePage(printer_, page);
  if (code != 0) {
    result.Error("print_fail", FormatSdkFailure("SetCodePage", code));
    return;
  }
  code_page_index_ = page;
  result.Success();
}

void PrinterSdkState::SetAlignment(const Arguments& args, MethodResult& result) {
  RunSdkCommand("SetAlign", sdk_.SetAlign, result, ClampAlignment(args.Int("alignment", 0)));
}

void PrinterSdkState::FeedLine(const Arguments& args, MethodResult& result) {
  const int32_t lines = args.Int("lines", 1);
  if (lines < 0 || lines > 255) {
    result.Error("invalid_args", "lines must be between 0 and 255");
    return;
  }
  RunSdkCommand("FeedLine", sdk_.FeedLine, result, lines);
}

void PrinterSdkState::CutPaper(const Arguments& args, MethodResult& result) {
  RunSdkCommand("CutPaper", sdk_.CutPaper, result, args.Bool("half", true) ? 1 : 0);
}

void PrinterSdkState::Initialize(const Arguments&, MethodResult& result) {
  if (!RequireConnection(result)) return;
  const int32_t code = sdk_.PrinterInitialize(printer_);
  if (code != 0) {
    result.Error("print_fail", FormatSdkFailure("PrinterInitialize", code));
    return;
  }
  code_page_index_ = 0;
  result.Success();
}

void PrinterSdkState::SendRawCommand(const Arguments& args, MethodResult& result) {
  const std::optional<std::span<const uint8_t>> bytes = args.Bytes("bytes");
  if (!bytes) {
    result.Error("invalid_args", "sendRawCommand requires 'bytes'");
    return;
  }
  WriteRaw("sendRawCommand", *bytes, result);
}

void PrinterSdkState::PrintHorizontalLine(const Arguments& args, MethodResult& result) {
  if (!RequireConnection(result)) return;
  const int32_t width = args.Int("widthDots", 384);
  const int32_t height = args.Int("heightRows", 4);
  const int32_t alignment = args.Int("alignment", 1);
  if (width < 1 || width > 65535 || height < 1 || height > 65535) {
    result.Error("invalid_args", "widthDots and heightRows must be between 1 and 65535");
    return;
  }
  const int32_t code = sdk_.SetAlign(printer_, ClampAlignment(alignment));
  if (code != 0) {
    result.Error("print_fail", FormatSdkFailure("SetAlign", code));
    return;
  }
  std::vector<uint8_t> raster;
  try {
    raster = HorizontalLineRaster(width, height);
  } catch (const std::bad_alloc&) {
    // The largest rule needs half a gigabyte; without it the answer says so instead of the host
    // going down.
    result.Error("print_fail", FormatSdkFailure("printHorizontalLine", -4));
    return;
  }
  WriteRaw("printHorizontalLine", raster, result);
}

}  // namespace lumora
