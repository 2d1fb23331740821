#pragma once
// Player names of one writing system: a name mixing, say, Latin with a Cyrillic letter
// that looks like a Latin one would pass for another player's name.
#include <string>

namespace zv::web {

// True when every letter of `name` is of one script, beside digits, punctuation, spaces
// and combining marks. Han goes with Hiragana and Katakana (Japanese) and with Hangul
// (Korean). Letters made to look like others (fullwidth forms, mathematical and letterlike
// symbols, enclosed letters) count as scripts of their own, and so never mix with the
// letters they imitate.
bool SingleScript(const std::u32string& name);

}  // namespace zv::web
