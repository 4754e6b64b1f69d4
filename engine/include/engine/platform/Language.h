// Language: the player's language, from a locale code or the process environment.
// Anything not recognised counts as English, the game's fallback.
#pragma once

#include <string_view>

namespace engine {

enum class LanguageType {
    ENGLISH,
    JAPANESE,
    CHINESE,
    KOREAN,
    FRENCH,
    GERMAN,
    SPANISH,
    ITALIAN,
    PORTUGUESE,
    RUSSIAN,
};

// Accepts "ja", "ja_JP", "ja_JP.UTF-8", "ja-JP", "en_US@euro", case-insensitive.
LanguageType languageFromCode(std::string_view code);
// The two-letter code ("en", "ja", ...).
const char* languageCode(LanguageType language);
// The first non-empty of LC_ALL, LC_MESSAGES and LANG, as POSIX orders them; unset,
// "C" and "POSIX" give English.
LanguageType detectSystemLanguage();

}  // namespace engine
