/*
 * Pins down which typed entries parseNumberedChoice accepts as a menu number and which it turns
 * into no value. One parameterized test compares the result for each row of two tables, the valid
 * entries and the invalid ones. An entry counts only if the whole of it is an optional sign
 * followed by decimal digits that fit a signed 32-bit integer. Whether a menu really offers the
 * number is not decided here.
 */
#include "console/routines/Prompts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "support/CaseName.h"

namespace console::routines {
namespace {

struct ChoiceCase {
  const char* name;
  // A std::string rather than a C string, so that an entry can hold a NUL byte, as the last
  // invalid case does.
  std::string entry;
  // Affects the minus sign alone: a plus sign is accepted with either setting.
  bool allowMinusSign;
  // No value means the entry was refused, which keeps a refusal distinct from a valid 0.
  std::optional<std::int32_t> expected;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class ParseNumberedChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ParseNumberedChoiceTest, ReadsWholeEntryAsNumber) {
  EXPECT_EQ(parseNumberedChoice(GetParam().entry, GetParam().allowMinusSign), GetParam().expected);
}

// Digits may come from several scripts, even within one entry: the bytes D9 A2 are U+0662, digit
// two, so "1" followed by them gives 1 * 10 + 2 = 12. Leading zeros do not count towards overflow,
// so a limit on the entry's length could not replace the range check.
INSTANTIATE_TEST_SUITE_P(
    Valid, ParseNumberedChoiceTest,
    ::testing::Values(
        ChoiceCase{"One", "1", true, 1}, ChoiceCase{"LeadingZero", "01", true, 1},
        ChoiceCase{"Plus", "+2", true, 2}, ChoiceCase{"PlusWithoutMinus", "+2", false, 2},
        ChoiceCase{"LeadingZeros", "003", false, 3}, ChoiceCase{"Zero", "0", true, 0},
        ChoiceCase{"MinusZero", "-0", true, 0},  // a number, but no menu offers 0
        ChoiceCase{"Minus", "-7", true, -7}, ChoiceCase{"FullwidthOne", "\xEF\xBC\x91", true, 1},
        ChoiceCase{"PlusFullwidthZeroTwo", "+\xEF\xBC\x90\xEF\xBC\x92", false, 2},
        ChoiceCase{"ArabicIndicTen", "\xD9\xA1\xD9\xA0", true, 10},
        ChoiceCase{"ExtendedArabicIndicThree", "\xDB\xB3", true, 3},
        ChoiceCase{"DevanagariThree", "\xE0\xA5\xA9", true, 3},
        ChoiceCase{"MeeteiMayekNineOfTheLastRun", "\xEA\xAF\xB9", true, 9},
        ChoiceCase{"ScriptsMixed", "1\xD9\xA2", true, 12},
        ChoiceCase{"Largest", "2147483647", true, 2147483647},
        ChoiceCase{"Smallest", "-2147483648", true, INT32_MIN},
        ChoiceCase{"LargestAfterManyZeros", "000000000000000000002147483647", false, 2147483647}),
    test::caseName);

// Several rows sit just past a boundary: 2147483648 is one above the largest value, and U+066A and
// U+FF1A directly follow the digit nine of their scripts. The overlong forms C0 B1 and E0 99 A1
// would decode to the accepted digits U+0031 and U+0661 if the decoder did not insist on the
// shortest encoding. Digits that need four bytes are refused. The NUL case passes its length
// explicitly, since otherwise the string would end at the NUL and become a valid "1".
INSTANTIATE_TEST_SUITE_P(
    Invalid, ParseNumberedChoiceTest,
    ::testing::Values(ChoiceCase{"Empty", "", true, std::nullopt},
                      ChoiceCase{"LeadingBlank", " 1", true, std::nullopt},
                      ChoiceCase{"TrailingBlank", "1 ", true, std::nullopt},
                      ChoiceCase{"Decimal", "1.0", true, std::nullopt},
                      ChoiceCase{"PlusAlone", "+", true, std::nullopt},
                      ChoiceCase{"MinusAlone", "-", true, std::nullopt},
                      ChoiceCase{"PlusMinus", "+-1", true, std::nullopt},
                      ChoiceCase{"TwoMinuses", "--1", true, std::nullopt},
                      ChoiceCase{"TrailingPlus", "1+", true, std::nullopt},
                      ChoiceCase{"TrailingLineFeed", "1\n", true, std::nullopt},
                      ChoiceCase{"LeadingTab", "\t1", true, std::nullopt},
                      ChoiceCase{"Hexadecimal", "0x1", true, std::nullopt},
                      ChoiceCase{"MinusRefused", "-1", false, std::nullopt},
                      ChoiceCase{"MinusZeroRefused", "-0", false, std::nullopt},
                      ChoiceCase{"OverLargest", "2147483648", true, std::nullopt},
                      ChoiceCase{"UnderSmallest", "-2147483649", true, std::nullopt},
                      ChoiceCase{"FarTooLarge", "99999999999999999999", true, std::nullopt},
                      ChoiceCase{"SuperscriptTwoIsNoDecimalDigit", "\xC2\xB2", true, std::nullopt},
                      ChoiceCase{"RomanNumeralOne", "\xE2\x85\xA0", true, std::nullopt},
                      ChoiceCase{"ArabicPercentAfterARun", "\xD9\xAA", true, std::nullopt},
                      ChoiceCase{"FullwidthColon", "\xEF\xBC\x9A", true, std::nullopt},
                      ChoiceCase{"MathematicalBoldOne", "\xF0\x9D\x9F\x8F", true, std::nullopt},
                      ChoiceCase{"OsmanyaOne", "\xF0\x90\x92\xA1", true, std::nullopt},
                      ChoiceCase{"OverlongOne", "\xC0\xB1", true, std::nullopt},
                      ChoiceCase{"OverlongArabicIndicOne", "\xE0\x99\xA1", true, std::nullopt},
                      ChoiceCase{"TruncatedTwoBytes", "\xD9", true, std::nullopt},
                      ChoiceCase{"TruncatedThreeBytes", "\xEF\xBC", true, std::nullopt},
                      ChoiceCase{"NulAfterDigit", std::string("1\0", 2), true, std::nullopt}),
    test::caseName);

}  // namespace
}  // namespace console::routines
