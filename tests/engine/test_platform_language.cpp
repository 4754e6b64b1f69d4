#include <engine/platform/Language.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using engine::LanguageType;

namespace {

TEST(LanguageTest, LocaleCodesMapToTheirLanguage) {
    struct Case {
        const char* code;
        LanguageType expected;
    };
    const Case cases[] = {
        {"ja", LanguageType::JAPANESE},
        {"ja_JP", LanguageType::JAPANESE},
        {"ja_JP.UTF-8", LanguageType::JAPANESE},
        {"JA-jp", LanguageType::JAPANESE},
        {"en_US", LanguageType::ENGLISH},
        {"fr_FR@euro", LanguageType::FRENCH},
        {"zh_CN.GB2312", LanguageType::CHINESE},
        {"ko", LanguageType::KOREAN},
        {"C", LanguageType::ENGLISH},
        {"C.UTF-8", LanguageType::ENGLISH},
        {"POSIX", LanguageType::ENGLISH},
        {"", LanguageType::ENGLISH},
        {"xx_YY", LanguageType::ENGLISH},
        {"jav", LanguageType::ENGLISH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::languageFromCode(c.code), c.expected) << "code '" << c.code << "'";
    }
    EXPECT_STREQ(engine::languageCode(LanguageType::JAPANESE), "ja");
    EXPECT_EQ(engine::languageFromCode(engine::languageCode(LanguageType::GERMAN)),
              LanguageType::GERMAN);
}

TEST(LanguageTest, TheEnvironmentIsReadInPosixOrder) {
    using Env = std::optional<std::string>;
    struct Case {
        Env lcAll, lcMessages, lang;
        LanguageType expected;
    };
    const Case cases[] = {
        {{}, {}, {}, LanguageType::ENGLISH},
        {{}, {}, "ja_JP.UTF-8", LanguageType::JAPANESE},
        {{}, "fr_FR", "ja_JP", LanguageType::FRENCH},
        {"de_DE", "fr_FR", "ja_JP", LanguageType::GERMAN},
        {"C", {}, "ja_JP", LanguageType::ENGLISH},
        {"", "", "ja_JP", LanguageType::JAPANESE},  // empty counts as unset
        {{}, "POSIX", "ja_JP", LanguageType::ENGLISH},
    };
    for (const Case& c : cases) {
        auto apply = [](const char* name, const Env& value) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        };
        apply("LC_ALL", c.lcAll);
        apply("LC_MESSAGES", c.lcMessages);
        apply("LANG", c.lang);
        EXPECT_EQ(engine::detectSystemLanguage(), c.expected)
            << "LC_ALL=" << c.lcAll.value_or("(unset)")
            << " LC_MESSAGES=" << c.lcMessages.value_or("(unset)")
            << " LANG=" << c.lang.value_or("(unset)");
    }
}

}  // namespace
