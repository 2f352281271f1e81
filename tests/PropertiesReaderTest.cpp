/*
 * Exercises the parser for key and value text in the Java properties format, from separators and
 * comments to continuation lines and escapes. A table of cases goes through two routes that must
 * agree: parse takes the text in one call, while feed takes it in pieces and finish hands over the
 * table. Separate tests cover malformed Unicode escapes, which fail the whole read, and text that
 * holds no entries.
 */
#include "console/config/PropertiesReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "support/CaseName.h"
#include "support/RaisedError.h"

namespace console {
namespace {

struct ReadCase {
  const char* name;
  std::string text;
  // The key as it stands after unescaping, so an escaped separator appears here as the plain
  // character.
  std::string key;
  std::optional<std::string> expected;  // no value: the key is absent
};

// GoogleTest looks this name up to show a case in its messages.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Keeps an absent key apart from a key with an empty value: "IPADDR" alone on a line gives an
// empty string, not an absent value.
std::optional<std::string> lookUp(const PropertiesReader::Table& table, const std::string& key) {
  const auto it = table.find(key);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

class PropertiesReaderCaseTest : public ::testing::TestWithParam<ReadCase> {};

// Every case is read whole and also one byte a feed, so no state is lost between reads.
TEST_P(PropertiesReaderCaseTest, GivesTheExpectedValue) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(lookUp(PropertiesReader::parse(c.text), c.key), c.expected);

  PropertiesReader reader;
  // Single-byte pieces split every multi-byte construct, such as a CR LF pair, a backslash and its
  // line end, or the digits of a Unicode escape, so the reader has to remember where it was.
  for (const char byte : c.text) reader.feed(std::string_view(&byte, 1));
  // finish comes after the last piece, because a final line without a line end is still open until
  // then.
  EXPECT_EQ(lookUp(reader.finish(), c.key), c.expected);
}

// An odd run of backslashes before a line end joins the next line and drops its leading white
// space, while an even run is only escaped backslashes: two of them after "a" give a single one,
// and "B=c" stays an entry of its own. A surrogate pair becomes one character: D83D and DE00 give
// 10000 + F400 + 200 = 1F600 in hexadecimal, encoded as F0 9F 98 80. Half a pair gives U+FFFD
// instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertiesReaderCaseTest,
    ::testing::Values(
        ReadCase{"BlankEqualsBlank", "IPADDR = 10.0.0.1\n", "IPADDR", "10.0.0.1"},
        ReadCase{"Colon", "IPADDR:10.0.0.1\n", "IPADDR", "10.0.0.1"},
        ReadCase{"BlankOnly", "IPADDR 10.0.0.1\n", "IPADDR", "10.0.0.1"},
        ReadCase{"TabsAndFormFeedsAroundSeparator", "IPADDR\t\f=\t10.0.0.1", "IPADDR", "10.0.0.1"},
        ReadCase{"SecondSeparatorBelongsToValue", "IPADDR = = 1\n", "IPADDR", "= 1"},
        ReadCase{"TrailingBlankKept", "IPADDR=10.0.0.1 \n", "IPADDR", "10.0.0.1 "},
        ReadCase{"QuotesKept", "IPADDR=\"10.0.0.1\"\n", "IPADDR", "\"10.0.0.1\""},
        ReadCase{"LeadingWhiteSpaceSkipped", " \t\fIPADDR=1\n", "IPADDR", "1"},
        ReadCase{"CommentLinesIgnored", "#IPADDR=1\n  !IPADDR=2\n", "IPADDR", std::nullopt},
        ReadCase{"HashAfterValueKept", "# old\nIPADDR=10.0.0.1 # old\n", "IPADDR",
                 "10.0.0.1 # old"},
        ReadCase{"HashInsideKey", "A#B!=1\n", "A#B!", "1"},
        ReadCase{"LastOccurrenceWins", "IPADDR=1\nNETMASK=2\nIPADDR=3\n", "IPADDR", "3"},
        ReadCase{"CrLfLineEnds", "DEVICE=eth0\r\n\r\nIPADDR=10.0.0.1\r\nNETMASK=x\r\n", "IPADDR",
                 "10.0.0.1"},
        ReadCase{"CrLineEnds", "DEVICE=eth0\rIPADDR=10.0.0.1\r", "IPADDR", "10.0.0.1"},
        ReadCase{"NoFinalLineEnd", "DEVICE=eth0\nIPADDR=10.0.0.1", "IPADDR", "10.0.0.1"},
        ReadCase{"KeyAlone", "IPADDR\n", "IPADDR", ""},
        ReadCase{"KeyAndBlanksAlone", "IPADDR   \n", "IPADDR", ""},
        ReadCase{"EmptyValue", "IPADDR=\n", "IPADDR", ""},
        ReadCase{"LowerCaseKeyNotFound", "IPADDR=10.0.0.1\n", "ipaddr", std::nullopt},
        ReadCase{"Continuation", "IPADDR=10.0.\\\n   0.1\n", "IPADDR", "10.0.0.1"},
        ReadCase{"ContinuationAfterCrLf", "IPADDR=10.0.\\\r\n\t0.1\r\n", "IPADDR", "10.0.0.1"},
        ReadCase{"ContinuationAfterCr", "IPADDR=10.0.\\\r0.1\r", "IPADDR", "10.0.0.1"},
        ReadCase{"ContinuedKey", "IP\\\n  ADDR=1\n", "IPADDR", "1"},
        ReadCase{"ContinuedTextIsNoComment", "IPADDR=a\\\n  #b\n", "IPADDR", "a#b"},
        ReadCase{"EvenBackslashesDoNotContinue", "IPADDR=a\\\\\nB=c\n", "IPADDR", "a\\"},
        ReadCase{"LineAfterEvenBackslashesIsItsOwn", "IPADDR=a\\\\\nB=c\n", "B", "c"},
        ReadCase{"CommentLineDoesNotContinue", "# note \\\nIPADDR=1\n", "IPADDR", "1"},
        ReadCase{"ContinuationOntoEmptyLineEnds", "IPADDR=a\\\n\nB=1\n", "IPADDR", "a"},
        ReadCase{"BackslashAtEndOfFile", "IPADDR=a\\", "IPADDR", "a"},
        ReadCase{"ControlEscapes", "IPADDR=a\\tb\\nc\\rd\\fe\n", "IPADDR", "a\tb\nc\rd\fe"},
        ReadCase{"BackslashBeforeOtherCharacter", "IPADDR=\\q\\\\\\#\n", "IPADDR", "q\\#"},
        ReadCase{"EscapedSeparatorsInKey", "IP\\=AD\\:D\\ R=1\n", "IP=AD:D R", "1"},
        ReadCase{"UnicodeEscapesEitherCase", "IPADDR=\\u0041\\u00e9\\u00E9\n", "IPADDR",
                 "A\xC3\xA9\xC3\xA9"},
        ReadCase{"UnicodeEscapeInKey", "\\u0049PADDR=1\n", "IPADDR", "1"},
        ReadCase{"SurrogatePairEscapes", "IPADDR=\\uD83D\\uDE00\n", "IPADDR", "\xF0\x9F\x98\x80"},
        ReadCase{"UnpairedSurrogateEscape", "IPADDR=\\uD800x\n", "IPADDR", "\xEF\xBF\xBDx"},
        ReadCase{"MalformedEscapeInCommentIgnored", "# \\uZZ\nIPADDR=1\n", "IPADDR", "1"},
        ReadCase{"EachByteOneCharacter", "IPADDR=caf\xC3\xA9\xFF\n", "IPADDR",
                 "caf\xC3\x83\xC2\xA9\xC3\xBF"},
        ReadCase{"NonAsciiKey", "\xE9=1\n", "\xC3\xA9", "1"},
        ReadCase{"LongLine", "IPADDR=" + std::string(100000, 'x') + "\n", "IPADDR",
                 std::string(100000, 'x')}),
    test::caseName);

TEST(PropertiesReaderTest, MalformedUnicodeEscapeFailsTheRead) {
  for (const char* text : {"IPADDR=\\u12\n", "IPADDR=\\u12G4\n", "IPADDR=\\u", "\\uZZZZ=1\n",
                           "\\u00=1\n", "A=1\nIPADDR=\\u 123\n"}) {
    // The 0 is there because std::invalid_argument carries no error number.
    EXPECT_EQ(test::errorRaisedBy<std::invalid_argument>([&] { PropertiesReader::parse(text); }),
              (test::RaisedError{"Malformed \\uxxxx encoding.", 0}))
        << text;
  }
}

TEST(PropertiesReaderTest, EmptyAndBlankTextGiveAnEmptyTable) {
  // Blank lines must not create an entry with an empty key, whichever line end they use.
  for (const char* text : {"", "\n\r\n\r", " \t\f\n", "# only\n! comments"}) {
    EXPECT_TRUE(PropertiesReader::parse(text).empty()) << text;
  }
}

}  // namespace
}  // namespace console
