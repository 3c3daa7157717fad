/*
 * Checks how JSON text is parsed and written back: key order, integer versus real numbers,
 * repeated keys, replacement of unpaired surrogates and invalid UTF-8, and the nesting limit.
 * Several tests compare the text from dumpJson with an expected string, so a failure there can lie
 * in either the parser or the serializer. The two parameterized suites take their rows from small
 * structs, whose name field also becomes the name of the test. One test covers the texts that
 * exceptions turn into.
 */
#include "core/common/json.h"
#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

TEST(Json, KeepsKeyOrderAndIntegerVersusReal)
{
    const Json value = parseJson(std::string_view(R"({"b":1,"a":1.0,"c":[2,2.5]})"));
    // The real must come back as 1.0, since a plain 1 would be an integer when read again.
    EXPECT_EQ(dumpJson(value), R"({"b":1,"a":1.0,"c":[2,2.5]})");
    EXPECT_TRUE(value["b"].is_number_integer());
    EXPECT_TRUE(value["a"].is_number_float());
}

// A key given twice keeps its first place and takes its last value, in a
// small object and in one large enough to be searched by its index; nested
// values land where they belong.
TEST(Json, ARepeatedKeyKeepsItsPlaceAndTakesTheLastValueInObjectsOfAnySize)
{
    // The size counts distinct keys. The input holds three entries more, because k1 is repeated
    // once and k0 twice: for size 3 it has six entries and the output three.
    for (const int size : {3, 16, 17, 200}) {
        SCOPED_TRACE(size);
        std::string text = "{";
        std::string expected = "{";
        for (int i = 0; i < size; ++i) {
            const std::string key = "\"k" + std::to_string(i) + "\"";
            text += key + ":" + std::to_string(i) + ",";
            // k1 stands second in the output although its final value comes after all the other
            // keys. k0 ends with the 0 it began with, so the "a" in between must leave no trace.
            expected += key + ":" + (i == 1 ? std::string(R"({"x":[1,{"y":null}]})") : std::to_string(i)) + ",";
        }
        // k1 again after the others, and k0 written over twice.
        text += R"("k1":{"x":[1,{"y":null}]},"k0":"a","k0":0})";
        // Turns the comma after the last entry into the closing brace. The input keeps its comma,
        // as the repeated keys follow it.
        expected.back() = '}';
        EXPECT_EQ(dumpJson(parseJson(std::string_view(text))), expected);
    }
}

struct SurrogateCase {
    const char *name;
    const char *input;
    const char *expected;
};

// GoogleTest finds this overload by argument lookup and uses it to print the parameter; otherwise
// a failure would show the raw bytes of the struct.
inline void PrintTo(const SurrogateCase &value, std::ostream *out) { *out << value.name; }

class JsonSurrogateRepair : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(JsonSurrogateRepair, RewritesOnlyUnpairedEscapes)
{
    EXPECT_EQ(repairLoneSurrogateEscapes(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonSurrogateRepair,
    ::testing::Values(
        SurrogateCase{"pairKept", R"("\uD83D\uDE00")", R"("\uD83D\uDE00")"},
        SurrogateCase{"loneHighAtEnd", R"("a\uD83D")", R"("a\uFFFD")"},
        SurrogateCase{"loneLow", R"("\uDE00b")", R"("\uFFFDb")"},
        SurrogateCase{"highThenPair", R"("\uD83D\uD83D\uDE00")", R"("\uFFFD\uD83D\uDE00")"},
        SurrogateCase{"escapedBackslashIsNotAnEscape", R"("\\uD83D")", R"("\\uD83D")"},
        SurrogateCase{"ordinaryEscapeKept", R"("\u00e9\n")", R"("\u00e9\n")"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Json, ParsesLoneSurrogateAsReplacementCharacter)
{
    // One unpaired half stands in the key and one in the value, so the repair has to reach both.
    const Json value = parseJson(std::string_view(R"({"k\uD800":"x\uDC00y"})"));
    ASSERT_TRUE(value.is_object());
    const auto key = fromJsonString(value.begin().key());
    EXPECT_EQ(key, QStringLiteral("k\uFFFD"));
    EXPECT_EQ(jsonStringValue(value.begin().value()), QStringLiteral("x\uFFFDy"));
}

TEST(Json, BadTextIsFormatException)
{
    EXPECT_THROW(parseJson(std::string_view("{\"a\":")), FormatException);
    try {
        parseJson(std::string_view("nope"));
    } catch (const FormatException &error) {
        EXPECT_TRUE(error.toString().startsWith(QStringLiteral("FormatException: ")));
    }
}

TEST(Json, ToJsonStringRepairsBeforeUtf8)
{
    // A QString may hold half a surrogate pair, which has no valid UTF-8 form.
    const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    // EF BF BD is U+FFFD in UTF-8. The literal is split because b is a hex digit and would
    // otherwise be read as part of the \xBD escape.
    EXPECT_EQ(toJsonString(broken), "a\xEF\xBF\xBD" "b");
}

TEST(Json, InvalidUtf8BytesInStringsBecomeReplacementCharacters)
{
    // ED A0 80 is what U+D800 would give if encoded like an ordinary character; UTF-8 does not
    // allow it.
    const std::string text = "[\"a\xED\xA0\x80z\"]";
    const Json value = parseJson(std::string_view(text));
    // Each of the three bytes gets a replacement character of its own, not one for the whole
    // sequence.
    EXPECT_EQ(jsonStringValue(value[0]), QStringLiteral("a\uFFFD\uFFFD\uFFFDz"));
}

TEST(LumoraException, TextForms)
{
    EXPECT_EQ(StateError(QStringLiteral("x")).toString(), QStringLiteral("Bad state: x"));
    EXPECT_EQ(exceptionText(std::make_exception_ptr(StateError(QStringLiteral("y")))),
              QStringLiteral("Bad state: y"));
    // A standard exception gives its bare message, without the prefix a StateError carries.
    EXPECT_EQ(exceptionText(std::make_exception_ptr(std::runtime_error("boom"))), QStringLiteral("boom"));
}

// Nesting is limited so that no document can exhaust the stack of the
// recursive serializer, Unicode repair or value copies.
struct NestedDocument {
    const char *name;
    int depth;
    bool accepted;
};

class JsonNesting : public ::testing::TestWithParam<NestedDocument> {};

TEST_P(JsonNesting, IsRefusedBeyondTheLimit)
{
    const int depth = GetParam().depth;
    // A depth of 3 gives [[[]]], so the innermost array counts as a level too.
    const std::string arrays = std::string(static_cast<std::size_t>(depth), '[')
                               + std::string(static_cast<std::size_t>(depth), ']');
    std::string objects;
    for (int i = 0; i < depth; ++i)
        objects += "{\"a\":";
    // A depth of 2 gives {"a":{"a":1}}; the number inside adds no level.
    objects += "1" + std::string(static_cast<std::size_t>(depth), '}');
    if (GetParam().accepted) {
        const Json parsed = parseJson(arrays);
        EXPECT_EQ(parseJson(dumpJson(parsed)), parsed);
        EXPECT_NO_THROW(parseJson(objects));
    } else {
        EXPECT_THROW(parseJson(arrays), FormatException);
        EXPECT_THROW(parseJson(objects), FormatException);
        // The QString overload has to keep the same limit as the one for bytes.
        EXPECT_THROW(parseJson(QString::fromStdString(arrays)), FormatException);
    }
}

// The first two rows follow the constant, so they stay on either side of the limit when it
// changes.
INSTANTIATE_TEST_SUITE_P(Depths, JsonNesting,
                         ::testing::Values(NestedDocument{"AtTheLimit", maxJsonNestingDepth, true},
                                           NestedDocument{"JustBeyond", maxJsonNestingDepth + 1, false},
                                           NestedDocument{"HundredThousand", 100000, false}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Json, BracketsInsideStringsDoNotCountAsNesting)
{
    // In the JSON text the middle part is an escaped quote, which does not end the string, so the
    // braces after it are still inside.
    const std::string text = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
    const Json parsed = parseJson(text);
    ASSERT_TRUE(parsed.is_array());
    // 1000 brackets, one quote once its escape is resolved, and 1000 braces.
    EXPECT_EQ(parsed[0].get<std::string>().size(), 2001u);
}
