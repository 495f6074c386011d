#include "JsonFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace backend::json
{
namespace
{
bool isHighSurrogate (juce::juce_wchar c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate (juce::juce_wchar c) noexcept  { return c >= 0xDC00 && c <= 0xDFFF; }

// JUCE's parser turns each half of an escaped surrogate pair into a character
// of its own, which is not text; this joins the halves again.
juce::String joinSurrogatePairs (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isHighSurrogate (c) && isLowSurrogate (*p))
        {
            const auto low = p.getAndAdvance();
            out += static_cast<juce::juce_wchar> (0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        }
        else
        {
            out += c;
        }
    }
    return out;
}

void repairText (juce::var& value)
{
    if (value.isString())
    {
        value = joinSurrogatePairs (value.toString());
    }
    else if (auto* array = value.getArray())
    {
        for (auto& element : *array)
            repairText (element);
    }
    else if (auto* object = value.getDynamicObject())
    {
        auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
            if (auto* property = properties.getVarPointerAt (i))
                repairText (*property);
    }
}

// The deepest nesting of arrays and objects, strings skipped. JUCE's parser
// (and the var it builds) takes a stack frame per level, so an answer of a
// few kilobytes of "[" would overflow the stack. Strings are read as JUCE
// reads them, in double or single quotes, so the two never part before JUCE
// meets an error and stops.
int deepestNesting (const juce::String& body)
{
    int depth = 0, deepest = 0;
    juce::juce_wchar quote = 0;

    for (auto p = body.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (quote != 0)
        {
            if (c == '\\' && ! p.isEmpty())
                p.getAndAdvance();
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            deepest = std::max (deepest, ++depth);
        }
        else if (c == ']' || c == '}')
        {
            depth = std::max (0, depth - 1);
        }
    }
    return deepest;
}

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// JUCE's reader takes whatever follows a minus sign (after white space) as a
// number's first digit, a quote or a letter too, and goes on into the digits
// after it: {"n": -"12345678901234567890"} overflows although its digits sit
// between quotes. Outside a string a minus sign must come before a digit.
bool startsWithDigit (juce::String::CharPointerType p) noexcept
{
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    return isDigit (*p);
}

// JUCE's reader gathers a number's integer digits in a 64-bit integer, and on
// Windows its exponent digits in an int, without a check: 19 integer digits or
// 10 exponent digits can overflow, which is undefined behaviour. No answer of
// the backend holds such a number, so a body with one is not read at all.
bool holdsNumberTooLongToRead (const juce::String& body)
{
    juce::juce_wchar quote = 0, previous = 0, beforePrevious = 0;
    bool escaped = false;
    int digits = 0, mostDigits = 0;

    for (auto p = body.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '-' && ! startsWithDigit (p))
        {
            return true;
        }
        else if (isDigit (c))
        {
            if (digits++ == 0)
            {
                // Digits after a decimal point are read as a double, safely, however many.
                const bool exponent = previous == 'e' || previous == 'E'
                                   || ((previous == '+' || previous == '-') && (beforePrevious == 'e' || beforePrevious == 'E'));
                mostDigits = previous == '.' ? std::numeric_limits<int>::max() : (exponent ? 9 : 18);
            }

            if (digits > mostDigits)
                return true;
        }

        if (! isDigit (c))
            digits = 0;
        beforePrevious = previous;
        previous = c;
    }
    return false;
}
} // namespace

juce::var parse (const juce::String& body)
{
    // JUCE's reader steps over some characters by their first byte alone: in
    // text that is not UTF-8 it can step over a quote into a string's digits,
    // which the checks below took for text, and read them as a number.
    if (! juce::CharPointer_UTF8::isValidString (body.toRawUTF8(), std::numeric_limits<int>::max()))
        return {};

    if (deepestNesting (body) > maxNesting)
        return {};

    juce::var result;
    if (holdsNumberTooLongToRead (body) || juce::JSON::parse (body, result).failed())
        return {};

    if (body.containsIgnoreCase ("\\ud"))
        repairText (result);

    return result;
}

bool isObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

bool has (const juce::var& object, const char* key)
{
    auto* dynamicObject = object.getDynamicObject();
    return dynamicObject != nullptr && dynamicObject->hasProperty (key);
}

std::string textOf (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString().toStdString();
    if (value.isBool())
        return static_cast<bool> (value) ? "true" : "false";
    return {};
}

double numberOf (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return static_cast<double> (value);
    if (value.isString())
        return value.toString().getDoubleValue();
    return 0.0;
}

int integerOf (const juce::var& value)
{
    const auto n = numberOf (value);
    if (! std::isfinite (n))
        return 0;
    constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
    return static_cast<int> (juce::jlimit (lowest, highest, std::trunc (n)));
}

bool flagOf (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined() || value.isArray() || value.isObject())
        return false;
    return static_cast<bool> (value);
}

std::string text (const juce::var& object, const char* key, const std::string& whenAbsent)
{
    return has (object, key) ? textOf (object[key]) : whenAbsent;
}

double number (const juce::var& object, const char* key, double whenAbsent)
{
    return has (object, key) ? numberOf (object[key]) : whenAbsent;
}

int integer (const juce::var& object, const char* key, int whenAbsent)
{
    return has (object, key) ? integerOf (object[key]) : whenAbsent;
}

bool flag (const juce::var& object, const char* key, bool whenAbsent)
{
    return has (object, key) ? flagOf (object[key]) : whenAbsent;
}
} // namespace backend::json
