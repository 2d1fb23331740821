#include "web/core/name_script.h"

#include <cstdint>

namespace zv::web {
namespace {

// Scripts by the Unicode blocks that hold their letters; any block not listed is a script
// of its own (its number above kBlockBase), which is right for the rarer alphabets.
enum Script : std::uint32_t {
  kCommon = 0,  // digits, punctuation, symbols, spaces, combining marks
  kLatin,
  kGreek,
  kCyrillic,
  kArmenian,
  kHebrew,
  kArabic,
  kGeorgian,
  kHangul,
  kHiragana,
  kKatakana,
  kHan,
  kFullwidth,
  kLookAlike,  // letterlike, mathematical and enclosed letters
  kBlockBase = 0x100,
};

struct Range {
  char32_t first, last;
  Script script;
};

// Sorted by start; the gaps are blocks of their own.
constexpr Range kRanges[] = {
    {0x0000, 0x0040, kCommon},    {0x0041, 0x005a, kLatin},     {0x005b, 0x0060, kCommon},
    {0x0061, 0x007a, kLatin},     {0x007b, 0x00bf, kCommon},    {0x00c0, 0x00d6, kLatin},
    {0x00d7, 0x00d7, kCommon},    {0x00d8, 0x00f6, kLatin},     {0x00f7, 0x00f7, kCommon},
    {0x00f8, 0x02af, kLatin},     {0x02b0, 0x036f, kCommon},    {0x0370, 0x03ff, kGreek},
    {0x0400, 0x052f, kCyrillic},  {0x0530, 0x058f, kArmenian},  {0x0590, 0x05ff, kHebrew},
    {0x0600, 0x06ff, kArabic},    {0x0750, 0x077f, kArabic},    {0x08a0, 0x08ff, kArabic},
    {0x10a0, 0x10ff, kGeorgian},  {0x1100, 0x11ff, kHangul},    {0x1ab0, 0x1aff, kCommon},
    {0x1c80, 0x1c8f, kCyrillic},  {0x1c90, 0x1cbf, kGeorgian},  {0x1d00, 0x1dbf, kLatin},
    {0x1dc0, 0x1dff, kCommon},    {0x1e00, 0x1eff, kLatin},     {0x1f00, 0x1fff, kGreek},
    {0x2000, 0x20ff, kCommon},    {0x2100, 0x214f, kLookAlike}, {0x2150, 0x245f, kCommon},
    {0x2460, 0x24ff, kLookAlike}, {0x2500, 0x2bff, kCommon},    {0x2c60, 0x2c7f, kLatin},
    {0x2de0, 0x2dff, kCyrillic},  {0x2e00, 0x2e7f, kCommon},    {0x3000, 0x303f, kCommon},
    {0x3040, 0x309f, kHiragana},  {0x30a0, 0x30ff, kKatakana},  {0x3130, 0x318f, kHangul},
    {0x31f0, 0x31ff, kKatakana},  {0x3200, 0x33ff, kLookAlike}, {0x3400, 0x4dbf, kHan},
    {0x4e00, 0x9fff, kHan},       {0xa640, 0xa69f, kCyrillic},  {0xa720, 0xa7ff, kLatin},
    {0xab30, 0xab6f, kLatin},     {0xac00, 0xd7af, kHangul},    {0xf900, 0xfaff, kHan},
    {0xfb00, 0xfb06, kLatin},     {0xfb13, 0xfb17, kArmenian},  {0xfb1d, 0xfb4f, kHebrew},
    {0xfb50, 0xfdff, kArabic},    {0xfe00, 0xfe0f, kCommon},    {0xfe20, 0xfe2f, kCommon},
    {0xfe70, 0xfeff, kArabic},    {0xff00, 0xff64, kFullwidth}, {0xff65, 0xff9f, kKatakana},
    {0xffa0, 0xffdc, kHangul},    {0xffe0, 0xffef, kFullwidth}, {0x1d400, 0x1d7ff, kLookAlike},
    {0x1f000, 0x1f0ff, kCommon},  {0x1f100, 0x1f1ff, kLookAlike}, {0x1f200, 0x1faff, kCommon},
    {0x20000, 0x3134f, kHan},
};

std::uint32_t ScriptOf(char32_t c) {
  size_t lo = 0, hi = sizeof kRanges / sizeof kRanges[0];
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (c < kRanges[mid].first) {
      hi = mid;
    } else if (c > kRanges[mid].last) {
      lo = mid + 1;
    } else {
      return kRanges[mid].script;
    }
  }
  return kBlockBase + (c >> 7);  // a block of 128 not listed above
}

}  // namespace

bool SingleScript(const std::u32string& name) {
  // Han is written beside kana in Japanese and beside Hangul in Korean.
  bool japanese = true, korean = true;
  std::uint32_t first = kCommon;
  bool mixed = false;
  for (char32_t c : name) {
    const std::uint32_t s = ScriptOf(c);
    if (s == kCommon) continue;
    if (first == kCommon) first = s;
    mixed = mixed || s != first;
    japanese = japanese && (s == kHan || s == kHiragana || s == kKatakana);
    korean = korean && (s == kHan || s == kHangul);
  }
  return !mixed || japanese || korean;
}

}  // namespace zv::web
