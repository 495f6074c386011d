#include "LogRedaction.h"

#include <regex>

namespace
{
constexpr const char* mask = "***";

// Field names whose values are credentials. Matched without regard to case,
// with or without an underscore between the words.
constexpr const char* sensitiveKeys =
    "access_?token|refresh_?token|id_?token|oauth_?token|token|code|code_?verifier|"
    "code_?challenge|state|client_?secret|secret|password|sig|signature|"
    "invitation_?token|invite_?token|share_?token|authorization";

const std::regex& urlQuery()
{
    // The query and fragment of an http(s) URL, up to white space or a quote.
    static const std::regex re (R"((https?://[^\s"'?#<>]*)[?#][^\s"'<>]*)", std::regex::icase);
    return re;
}

const std::regex& keyValue()
{
    static const std::regex re (std::string ("(^|[^A-Za-z0-9_])(") + sensitiveKeys + R"()=[^&\s"']*)",
                                std::regex::icase);
    return re;
}

const std::regex& jsonMember()
{
    static const std::regex re (std::string (R"delim(("(?:)delim") + sensitiveKeys + R"delim()"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\s]+))delim",
                                std::regex::icase);
    return re;
}

const std::regex& bearer()
{
    static const std::regex re (R"((Bearer|Basic)\s+[A-Za-z0-9._~+/=-]+)", std::regex::icase);
    return re;
}
} // namespace

std::string redactForLog (const std::string& text)
{
    try
    {
        auto out = std::regex_replace (text, urlQuery(), "$1?<redacted>");
        out = std::regex_replace (out, jsonMember(), std::string ("$1\"") + mask + "\"");
        out = std::regex_replace (out, keyValue(), std::string ("$1$2=") + mask);
        out = std::regex_replace (out, bearer(), std::string ("$1 ") + mask);
        return out;
    }
    catch (...)
    {
        // Should the expression engine fail on some input, log nothing of it
        // rather than the raw text.
        return "<unloggable text>";
    }
}
