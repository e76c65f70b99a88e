// window_probe_hook.dll: loaded by Windows (or Wine) into the thread of the window window_probe
// checks, where the control's font handle is valid. Answers one question: is the control's
// caption drawn with real glyphs?
//
// Wine draws a character that no font of the face's chain (the face, then its FontLink entries)
// has as the face's empty box, the same box for every such character. So each Chinese character
// of the caption, drawn alone in the control's own font into a memory bitmap, is compared with
// U+E000 (private use: in none of the fonts) drawn the same way; a real glyph looks different.
// Every two different Chinese characters of the caption must also look different from each other,
// which boxes of another shape than U+E000's would not.
//
// Each control is drawn the way its class draws text: an edit control shapes its text through
// Uniscribe (ScriptString*, with Uniscribe's own font fallback), the others through DrawText;
// under Wine the two fall back to other fonts, so one can show boxes where the other does not.
#include <windows.h>
#include <usp10.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "probe_hook.h"
#include "probe_text.h"

namespace {

using probe::jsonString;
using probe::utf8;

// `text` drawn white on black with `font`, as the bitmap's pixels.
std::vector<std::uint32_t> render(HFONT font, const std::wstring& text, int size, bool shaped) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all = {0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  if (shaped) {
    // As an edit control lays out a line of its text.
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    if (SUCCEEDED(ScriptStringAnalyse(dc, text.c_str(), int(text.size()), int(text.size() * 3 / 2 + 16), -1,
                                      SSA_LINK | SSA_FALLBACK | SSA_GLYPHS | SSA_TAB, -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, &analysis))) {
      ScriptStringOut(analysis, 0, 0, 0, nullptr, 0, 0, FALSE);
      ScriptStringFree(&analysis);
    }
  } else {
    DrawTextW(dc, text.c_str(), int(text.size()), &all, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
  }
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(p, p + std::size_t(size) * std::size_t(size));
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

bool hasInk(const std::vector<std::uint32_t>& pixels) {
  for (const auto p : pixels)
    if ((p & 0xFFFFFF) != 0) return true;
  return false;
}

bool isHan(wchar_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

std::string legibility(HWND w) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  // A control without a font of its own draws with the system font.
  const HFONT used = font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW logFont = {};
  GetObjectW(used, sizeof logFont, &logFont);
  std::wstring text(std::size_t(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(w, text.data(), int(text.size()))));
  std::wstring han;
  for (const wchar_t c : text)
    if (isHan(c) && han.find(c) == std::wstring::npos) han += c;

  // The face the font mapper chose for the request: the one whose FontLink entry applies.
  wchar_t chosen[LF_FACESIZE] = {};
  if (const HDC dc = CreateCompatibleDC(nullptr)) {
    const HGDIOBJ old = SelectObject(dc, used);
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    SelectObject(dc, old);
    DeleteDC(dc);
  }

  const int size = 3 * (logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight ? logFont.lfHeight : 16) + 16;
  wchar_t className[64] = {};
  GetClassNameW(w, className, 64);
  const bool shaped = lstrcmpiW(className, L"Edit") == 0;
  const auto missing = render(used, std::wstring(1, wchar_t(0xE000)), size, shaped);
  int likeMissing = 0, blank = 0;
  std::vector<std::vector<std::uint32_t>> glyphs;
  for (const wchar_t c : han) {
    glyphs.push_back(render(used, std::wstring(1, c), size, shaped));
    if (!hasInk(glyphs.back())) ++blank;
    else if (glyphs.back() == missing) ++likeMissing;
  }
  bool distinct = true;
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    for (std::size_t j = i + 1; j < glyphs.size(); ++j)
      if (glyphs[i] == glyphs[j]) distinct = false;

  const bool legible = !han.empty() && likeMissing == 0 && blank == 0 && distinct;
  return "{\"text\": " + jsonString(utf8(text)) + ", \"face\": " + jsonString(utf8(logFont.lfFaceName)) +
         ", \"chosen_face\": " + jsonString(utf8(chosen)) +
         ", \"drawn_by\": " + (shaped ? "\"uniscribe\"" : "\"drawtext\"") +
         ", \"own_font\": " + (font ? "true" : "false") + ", \"height\": " + std::to_string(logFont.lfHeight) +
         ", \"han\": " + std::to_string(han.size()) + ", \"like_missing\": " + std::to_string(likeMissing) +
         ", \"blank\": " + std::to_string(blank) + ", \"distinct\": " + (distinct ? "true" : "false") +
         ", \"missing_has_ink\": " + (hasInk(missing) ? "true" : "false") +
         ", \"legible\": " + (legible ? "true" : "false") + "}";
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK probeCallWndProc(int code, WPARAM wp, LPARAM lp) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lp);
  static const UINT question = RegisterWindowMessageW(kProbeLegibleMessage);
  if (code == HC_ACTION && sent->message == question) {
    const std::wstring blockName = L"window_probe_answer_" + std::to_wstring(sent->wParam);
    if (const HANDLE block = OpenFileMappingW(FILE_MAP_WRITE, FALSE, blockName.c_str())) {
      if (auto* out = static_cast<char*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, kProbeAnswerSize))) {
        const std::string answer = legibility(sent->hwnd);
        const std::size_t n = answer.size() < kProbeAnswerSize - 1 ? answer.size() : kProbeAnswerSize - 1;
        answer.copy(out, n);
        out[n] = '\0';
        UnmapViewOfFile(out);
      }
      CloseHandle(block);
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
