/*
 * Maps a POSIX locale name to a language identifier by its language part, splitting Chinese by
 * territory. It also reads the messages locale from the environment in the order the C library
 * uses.
 */
#include "platform/settings/desktop_language.h"

#include <cstdlib>

namespace halvorn {

namespace {

struct LocaleLanguage {
    std::string_view language;  // ISO 639 code, as the locale name starts
    int id;
};

constexpr LocaleLanguage kLanguages[] = {
    {"en", kEnglishLanguageId},
    {"ja", 1041},
    {"ko", 1042},
    {"de", 1031},
    {"fr", 1036},
    {"es", 3082},
    {"it", 1040},
    {"pt", 1046},
    {"ru", 1049},
    {"pl", 1045},
    {"tr", 1055},
    {"vi", 1066},
    {"id", 1057},
    {"th", 1054},
};

}  // namespace

int LanguageIdOfLocale(std::string_view locale) {
    // "zh_TW.UTF-8" becomes "zh_TW" and then language "zh"; "de_DE@euro" becomes "de_DE" and then
    // "de". A name with no "_" is its own language.
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    const std::string_view language = name.substr(0, name.find('_'));
    if (language == "zh") {
        const std::string_view territory =
            name.size() > language.size() ? name.substr(language.size() + 1) : "";
        return territory == "TW" || territory == "HK" || territory == "MO" ? 1028 : 2052;
    }
    for (const LocaleLanguage& entry : kLanguages) {
        if (entry.language == language) return entry.id;
    }
    // "C", "POSIX" and empty names end here too, since they match no entry.
    return kEnglishLanguageId;
}

std::string_view DesktopMessagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

}  // namespace halvorn
