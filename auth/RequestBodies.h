#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace auth
{
using RequestFields = std::initializer_list<std::pair<const char*, std::string>>;

/** A JSON object of string members in the given order, as the token proxy
    takes it (JUCE's multi-line form). */
std::string jsonRequestBody (RequestFields fields);

/** "name=value&name=value..." in the given order; each value URL-escaped
    (letters, digits and , $ _ - . * ! ' ( ) unchanged, every other byte
    %XX), names as they stand. */
std::string formRequestBody (RequestFields fields);
} // namespace auth
