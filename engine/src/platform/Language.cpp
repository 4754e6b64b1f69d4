/*
 * Maps between LanguageType values and short language codes through one table that both directions
 * search. The system's language is read from the locale environment variables, whose value goes
 * through the same code parser. English is the answer when nothing matches.
 */
#include <engine/platform/Language.h>

#include <cstdlib>
#include <string>

namespace engine {

namespace {

struct LanguageEntry {
    LanguageType language;
    const char* code;
};

constexpr LanguageEntry kLanguages[] = {
    {LanguageType::ENGLISH, "en"}, {LanguageType::JAPANESE, "ja"}, {LanguageType::CHINESE, "zh"},
    {LanguageType::KOREAN, "ko"},  {LanguageType::FRENCH, "fr"},   {LanguageType::GERMAN, "de"},
    {LanguageType::SPANISH, "es"}, {LanguageType::ITALIAN, "it"},  {LanguageType::PORTUGUESE, "pt"},
    {LanguageType::RUSSIAN, "ru"},
};

}  // namespace

LanguageType languageFromCode(std::string_view code) {
    // The language is whatever comes before the territory, codeset or modifier.
    const std::size_t end = code.find_first_of("_-.@");
    // The copy is there to be lowercased: pt_BR.UTF-8 becomes pt and EN-us becomes en. Without a
    // separator, end is npos and the whole code is kept.
    std::string lang(code.substr(0, end));
    for (char& c : lang) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const LanguageEntry& e : kLanguages) {
        if (lang == e.code) return e.language;
    }
    return LanguageType::ENGLISH;
}

const char* languageCode(LanguageType language) {
    for (const LanguageEntry& e : kLanguages) {
        if (e.language == language) return e.code;
    }
    return "en";
}

LanguageType detectSystemLanguage() {
    // The first variable that is set and not empty decides, even if its language is unknown:
    // LC_ALL=C beside LANG=fr_FR gives English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return languageFromCode(value);
    }
    return LanguageType::ENGLISH;
}

}  // namespace engine
