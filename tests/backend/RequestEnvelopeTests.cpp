// The JSON object every request sends.

#include "KeyOrder.h"
#include "RequestEnvelope.h"

#include <gtest/gtest.h>

namespace
{
using KeyNames = std::vector<std::string>;

TEST (RequestEnvelope, ListsTheCredentialsFirstThenKeysInTheOrderAdded)
{
    // The credentials come first. withIf adds its key only when its flag is true, so projectId is
    // written and conflictResolution is left out.
    backend::RequestEnvelope envelope ("google", "tok");
    envelope.with ("scope", std::string ("project"))
        .withIf (true, "projectId", "p1")
        .with ("sourcePath", std::string ("a/b.wav"))
        .with ("isFolder", false)
        .withIf (false, "conflictResolution", "replace")
        .with ("deltaMB", 1.5);

    const auto text = envelope.toJson();
    EXPECT_EQ (backendtests::keysInOrder (text),
               (KeyNames { "oauthProvider", "oauthToken", "scope", "projectId", "sourcePath", "isFolder", "deltaMB" }));

    // The JSON must parse back with its types intact: isFolder stays a bool and deltaMB a number.
    const auto parsed = backend::json::parse (juce::String::fromUTF8 (text.c_str()));
    EXPECT_EQ (parsed["oauthProvider"].toString(), "google");
    EXPECT_EQ (parsed["oauthToken"].toString(), "tok");
    EXPECT_TRUE (parsed["isFolder"].isBool());
    EXPECT_DOUBLE_EQ (static_cast<double> (parsed["deltaMB"]), 1.5);

    // The multi-line layout, not one line.
    EXPECT_NE (text.find ('\n'), std::string::npos);
}

TEST (RequestEnvelope, CarriesAnyTextIntactAsUtf8)
{
    // Quotes, a backslash, a slash, an accented letter, a four-byte character and a newline must
    // all come back byte for byte.
    const std::string awkward = "Caf\xC3\xA9 \"quoted\" \\ back/slash \xF0\x9F\x8E\xB5 line\nbreak";
    backend::RequestEnvelope envelope ("discord", "t");
    envelope.with ("name", awkward).with ("empty", std::string());

    const auto text = envelope.toJson();
    const auto parsed = backend::json::parse (juce::String::fromUTF8 (text.c_str()));
    EXPECT_EQ (parsed["name"].toString().toStdString(), awkward);
    // An empty value is still written under its key rather than dropped.
    EXPECT_TRUE (parsed.getDynamicObject()->hasProperty ("empty"));
    EXPECT_EQ (parsed["empty"].toString(), "");
}

TEST (RequestEnvelope, WritesEveryControlCharacterAsAJsonEscape)
{
    // The bell character, and a backslash followed by the letter a, which
    // must stay the escaped backslash it is.
    std::string value = "bell\x07 then \\a and \x01\x1f";
    backend::RequestEnvelope envelope ("google", "t");
    envelope.with ("name", value);

    const auto text = envelope.toJson();
    EXPECT_NE (text.find ("bell\\u0007 then \\\\a and \\u0001\\u001f"), std::string::npos) << text;

    // Checks that each backslash is followed by a character JSON allows after one. It then skips
    // that character, so an escaped backslash is not taken as the start of another escape.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '\\')
            continue;
        EXPECT_NE (std::string ("\"\\/bfnrtu").find (text[i + 1]), std::string::npos)
            << "no escape JSON lacks: \\" << text[i + 1];
        ++i;
    }

    const auto parsed = backend::json::parse (juce::String::fromUTF8 (text.c_str()));
    // The escaped control characters must parse back into the exact original bytes.
    EXPECT_EQ (parsed["name"].toString().toStdString(), value);
}
} // namespace
