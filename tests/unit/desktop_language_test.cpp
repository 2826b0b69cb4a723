/*
 * Checks, one parameterised case per locale name, that LanguageIdOfLocale maps a locale string to
 * its numeric language id, with codeset and modifier suffixes ignored, and that C, POSIX, C.UTF-8,
 * empty and unknown names all give the same id as en_US.
 */
#include "platform/settings/desktop_language.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace halvorn {
namespace {

struct LocaleCase {
    std::string locale;
    int id;
};

// gtest calls this to name each parameter in failure output; the quotes keep an empty locale
// visible.
void PrintTo(const LocaleCase& c, std::ostream* out) { *out << '"' << c.locale << '"'; }

class DesktopLanguageTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DesktopLanguageTest, LocaleNamesGiveTheirLanguage) {
    EXPECT_EQ(LanguageIdOfLocale(GetParam().locale), GetParam().id) << GetParam().locale;
}

INSTANTIATE_TEST_SUITE_P(
    Names, DesktopLanguageTest,
    ::testing::Values(LocaleCase{"zh_CN.UTF-8", 2052}, LocaleCase{"zh_SG", 2052},
                      LocaleCase{"zh", 2052}, LocaleCase{"zh_TW.UTF-8", 1028},
                      LocaleCase{"zh_HK.Big5HKSCS", 1028}, LocaleCase{"en_US.UTF-8", 1033},
                      LocaleCase{"de_DE@euro", 1031}, LocaleCase{"pt_BR.UTF-8", 1046},
                      LocaleCase{"C", 1033}, LocaleCase{"POSIX", 1033}, LocaleCase{"", 1033},
                      LocaleCase{"C.UTF-8", 1033}, LocaleCase{"xx_YY", 1033}));

}  // namespace
}  // namespace halvorn
