#pragma once

// The language the desktop speaks, as the language identifier the settings
// file stores, for a first start that has no stored choice yet.

#include <string_view>

namespace halvorn {

inline constexpr int kEnglishLanguageId = 1033;

// The identifier for a POSIX locale name such as "zh_CN.UTF-8" or "de_DE@euro"
// (1033, English, for "C", "POSIX", empty and unknown names). Chinese of
// Taiwan and Hong Kong gives 1028, other Chinese 2052.
int LanguageIdOfLocale(std::string_view locale);

// The locale of messages as the C library would choose it: LC_ALL, else
// LC_MESSAGES, else LANG (the first one set and not empty).
std::string_view DesktopMessagesLocale();

}  // namespace halvorn
