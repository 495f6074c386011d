#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace juce { class XmlElement; }

namespace storage
{
/** Parses an XML document that came from the network.

    JUCE's parser expands the entities a document type declares, recursively
    and without bound, and descends one stack frame per nested element; a
    hostile answer of a few bytes could exhaust memory or the stack. So a body
    is refused, before JUCE sees it, when it declares a document type or an
    entity (or carries any other "<!" markup than a comment or CDATA), when it
    is larger than maxUntrustedXmlBytes, or when its elements nest deeper than
    maxUntrustedXmlDepth. Pure; any thread. */
struct UntrustedXml
{
    /** The document element, or nullptr with refusal saying why. */
    std::unique_ptr<juce::XmlElement> root;
    std::string refusal;

    static UntrustedXml parse (const std::string& body);
};

/** A listing page of 5000 blobs with long names is a few MB. */
inline constexpr std::size_t maxUntrustedXmlBytes = 16 * 1024 * 1024;

/** The service's documents nest five or six elements deep. */
inline constexpr int maxUntrustedXmlDepth = 32;
} // namespace storage
