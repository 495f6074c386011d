#pragma once

#include "JsonFields.h"

#include <string>
#include <vector>

namespace backendtests
{
/** The member names of a JSON object's text in the order the text lists them. */
inline std::vector<std::string> keysInOrder (const std::string& jsonText)
{
    std::vector<std::string> keys;
    const auto parsed = backend::json::parse (juce::String::fromUTF8 (jsonText.c_str()));
    if (auto* object = parsed.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.push_back (property.name.toString().toStdString());
    return keys;
}
} // namespace backendtests
