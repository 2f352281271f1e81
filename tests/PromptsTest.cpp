#include "console/routines/Prompts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace console::routines {
namespace {

struct ChoiceCase {
  std::string entry;
  bool allowMinusSign;
  std::optional<std::int32_t> expected;
};

// Names the case in a failure report; GoogleTest looks this name up.
void PrintTo(const ChoiceCase& c, std::ostream* os) {  // NOLINT(readability-identifier-naming)
  *os << '"' << c.entry << "\" minus " << (c.allowMinusSign ? "allowed" : "refused");
}

class ParseNumberedChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ParseNumberedChoiceTest, ReadsWholeEntryAsNumber) {
  EXPECT_EQ(parseNumberedChoice(GetParam().entry, GetParam().allowMinusSign), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Valid, ParseNumberedChoiceTest,
    ::testing::Values(
        ChoiceCase{"1", true, 1}, ChoiceCase{"01", true, 1}, ChoiceCase{"+2", true, 2},
        ChoiceCase{"+2", false, 2}, ChoiceCase{"003", false, 3}, ChoiceCase{"0", true, 0},
        ChoiceCase{"-0", true, 0},  // a number, but no menu offers 0
        ChoiceCase{"-7", true, -7}, ChoiceCase{"\xEF\xBC\x91", true, 1},  // fullwidth one
        ChoiceCase{"+\xEF\xBC\x90\xEF\xBC\x92", false, 2},                // fullwidth "02"
        ChoiceCase{"\xD9\xA1\xD9\xA0", true, 10},                         // Arabic-Indic "10"
        ChoiceCase{"\xDB\xB3", true, 3},      // extended Arabic-Indic three
        ChoiceCase{"\xE0\xA5\xA9", true, 3},  // Devanagari three
        ChoiceCase{"\xEA\xAF\xB9", true, 9},  // Meetei Mayek nine, last run
        ChoiceCase{"1\xD9\xA2", true, 12},    // scripts may mix
        ChoiceCase{"2147483647", true, 2147483647}, ChoiceCase{"-2147483648", true, INT32_MIN},
        ChoiceCase{"000000000000000000002147483647", false, 2147483647}));

INSTANTIATE_TEST_SUITE_P(
    Invalid, ParseNumberedChoiceTest,
    ::testing::Values(ChoiceCase{"", true, std::nullopt}, ChoiceCase{" 1", true, std::nullopt},
                      ChoiceCase{"1 ", true, std::nullopt}, ChoiceCase{"1.0", true, std::nullopt},
                      ChoiceCase{"+", true, std::nullopt}, ChoiceCase{"-", true, std::nullopt},
                      ChoiceCase{"+-1", true, std::nullopt}, ChoiceCase{"--1", true, std::nullopt},
                      ChoiceCase{"1+", true, std::nullopt}, ChoiceCase{"1\n", true, std::nullopt},
                      ChoiceCase{"\t1", true, std::nullopt}, ChoiceCase{"0x1", true, std::nullopt},
                      ChoiceCase{"-1", false, std::nullopt}, ChoiceCase{"-0", false, std::nullopt},
                      ChoiceCase{"2147483648", true, std::nullopt},
                      ChoiceCase{"-2147483649", true, std::nullopt},
                      ChoiceCase{"99999999999999999999", true, std::nullopt},
                      ChoiceCase{"\xC2\xB2", true, std::nullopt},      // superscript two: not Nd
                      ChoiceCase{"\xE2\x85\xA0", true, std::nullopt},  // Roman numeral one
                      ChoiceCase{"\xD9\xAA", true, std::nullopt},  // Arabic percent, after a run
                      ChoiceCase{"\xEF\xBC\x9A", true, std::nullopt},      // fullwidth colon
                      ChoiceCase{"\xF0\x9D\x9F\x8F", true, std::nullopt},  // mathematical bold one
                      ChoiceCase{"\xF0\x90\x92\xA1", true, std::nullopt},  // Osmanya one
                      ChoiceCase{"\xC0\xB1", true, std::nullopt},          // overlong "1"
                      ChoiceCase{"\xE0\x99\xA1", true, std::nullopt},      // overlong U+0661
                      ChoiceCase{"\xD9", true, std::nullopt},              // truncated
                      ChoiceCase{"\xEF\xBC", true, std::nullopt},          // truncated
                      ChoiceCase{std::string("1\0", 2), true, std::nullopt}));

}  // namespace
}  // namespace console::routines
