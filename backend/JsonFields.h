#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace backend::json
{
/*  How the client reads a field from an answer. A key that is absent gives
    the caller's default; a key that is present gives its value converted,
    with null reading as "", 0 or false. Nothing here throws. */

/** Arrays and objects nested deeper than this make a body unreadable; the
    backend's answers nest three or four levels. */
inline constexpr int maxNesting = 64;

/** The body parsed as JSON; a void var when it is not JSON at all, when it
    is not valid UTF-8, when it nests deeper than maxNesting, or when it
    holds a number JUCE's reader
    cannot take safely (19 or more digits before a decimal point, or 10 or
    more in an exponent). Characters
    outside the Basic Multilingual Plane written as escaped surrogate pairs
    ("\ud83c\udfb5") come out as the one character they stand for. */
juce::var parse (const juce::String& body);

/** True for a JSON object. (juce::var::isObject() is true for arrays too.) */
bool isObject (const juce::var& value);

/** True when the value is a JSON object that has the key, null values included. */
bool has (const juce::var& object, const char* key);

/** A value as text: strings unchanged, numbers in decimal, true/false for
    flags; null, arrays and objects give "". */
std::string textOf (const juce::var& value);

/** A value as a number: numbers as they are, strings by their leading
    decimal number (0 when they have none), flags as 1 or 0, anything else 0. */
double numberOf (const juce::var& value);

/** numberOf cut toward zero and held inside the int range. */
int integerOf (const juce::var& value);

bool flagOf (const juce::var& value);

std::string text (const juce::var& object, const char* key, const std::string& whenAbsent = {});
double number (const juce::var& object, const char* key, double whenAbsent = 0.0);
int integer (const juce::var& object, const char* key, int whenAbsent = 0);
bool flag (const juce::var& object, const char* key, bool whenAbsent = false);
} // namespace backend::json
