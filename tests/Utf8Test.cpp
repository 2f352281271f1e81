/*
 * Checks the conversions between UTF-8 and UTF-16 and the PasswordEntry built from them. Decoding
 * never fails on the ill-formed input tested here but puts U+FFFD in its place, and the expected
 * strings fix how many marks each sequence gives. The conversion tests go both ways, so text must
 * survive the round trip unchanged.
 */
#include "console/text/Utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/terminal/PasswordEntry.h"
#include "support/CaseName.h"

namespace console {
namespace {

// `count` replacement characters (U+FFFD) in UTF-8.
std::string fffd(std::size_t count = 1) {
  std::string marks;
  for (std::size_t i = 0; i < count; ++i) marks += "\xEF\xBF\xBD";
  return marks;
}

struct DecodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeUtf8Test : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, ReplacesEachIllFormedSubpart) {
  EXPECT_EQ(decodeUtf8(GetParam().input), GetParam().expected);
}

// A well-formed beginning that is cut off gives one mark, so E2 82 becomes one. Bytes that cannot
// continue a sequence count separately: C0 AF gives two, ED A0 80 three and F4 90 80 80 four.
// "\xFF" and "b" are separate literals because b is a hex digit and would extend the escape. The
// length 3 for NulKept is needed since a C string would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeUtf8Test,
                         ::testing::Values(DecodeCase{"PlainAscii", "plain ascii", "plain ascii"},
                                           DecodeCase{"WellFormed", "caf\xC3\xA9 \xF0\x9F\x98\x80",
                                                      "caf\xC3\xA9 \xF0\x9F\x98\x80"},
                                           DecodeCase{"InvalidByte",
                                                      "a\xFF"
                                                      "b",
                                                      "a" + fffd() + "b"},
                                           DecodeCase{"TruncatedAtTheEnd", "\xC3", fffd()},
                                           DecodeCase{"TruncatedSubpartGivesOneMark",
                                                      "\xE2\x82"
                                                      "x",
                                                      fffd() + "x"},
                                           DecodeCase{"OverlongForm", "\xC0\xAF", fffd(2)},
                                           DecodeCase{"Surrogate", "\xED\xA0\x80", fffd(3)},
                                           DecodeCase{"BeyondUnicode", "\xF4\x90\x80\x80", fffd(4)},
                                           DecodeCase{"LoneContinuationBytes", "\x80\x80", fffd(2)},
                                           DecodeCase{"ReplacementCharacterKept", fffd(), fffd()},
                                           DecodeCase{"NulKept", std::string("a\0b", 3),
                                                      std::string("a\0b", 3)}),
                         test::caseName);

TEST(Utf16Test, CountsAndConvertsCodeUnitsBothWays) {
  const std::string text =
      "abc\xC3\xA9\xE2\x82\xAC"
      "de\xF0\x9F\x98\x80";  // 7 BMP + 1 astral
  // utf8ToUtf16 receives only a pointer, so the buffer must already have the right size. The
  // assertion stops the test before the call if the count is not 9, which is 7 units plus a
  // surrogate pair.
  ASSERT_EQ(utf16Length(text), 9U);
  std::u16string units(9, u'\0');
  utf8ToUtf16(text, units.data());
  EXPECT_EQ(units, u"abc\u00E9\u20ACde\U0001F600");
  std::string back;
  utf16ToUtf8(units, back);
  EXPECT_EQ(back, text);
  EXPECT_EQ(utf8Length(units), text.size());
}

TEST(Utf16Test, UnpairedSurrogateBecomesReplacement) {
  std::string out;
  // Only the lone surrogate is replaced; the "x" after it is kept, not swallowed as its missing
  // half.
  utf16ToUtf8(std::u16string(1, char16_t{0xD800}) + u"x", out);
  EXPECT_EQ(out, fffd() + "x");
}

TEST(PasswordEntryTest, RoundTripsAndCompares) {
  const PasswordEntry a = PasswordEntry::fromUtf8("p\xC3\xA4ss \xF0\x9F\x98\x80");
  EXPECT_EQ(a.size(), 7U);
  EXPECT_EQ(a.toUtf8(), "p\xC3\xA4ss \xF0\x9F\x98\x80");
  EXPECT_TRUE(a == PasswordEntry::fromUtf8("p\xC3\xA4ss \xF0\x9F\x98\x80"));
  // Differs only in the case of the first letter, so the comparison must be exact.
  EXPECT_FALSE(a == PasswordEntry::fromUtf8("P\xC3\xA4ss \xF0\x9F\x98\x80"));
  PasswordEntry moved = PasswordEntry::fromUtf8("secret");
  PasswordEntry target = std::move(moved);
  EXPECT_EQ(target.size(), 6U);
  // A moved-from entry is empty.
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_EQ(moved.size(), 0U);
}

}  // namespace
}  // namespace console
