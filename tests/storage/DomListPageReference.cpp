/*
 * Reads one blob listing page the slow way: UntrustedXml parses the whole answer into a JUCE tree,
 * and the tree is then walked. The root must be EnumerationResults. NextMarker is taken as text.
 * Each Blob under the first Blobs element becomes an item, or, when its name is missing or
 * blobnames refuses it, an entry in refusedNames. Fields come from the first Properties child, and
 * a Blob without one keeps the item's default values.
 */
#include "DomListPageReference.h"

#include <BlobNames.h>
#include <BlobServiceFormats.h>
#include <UntrustedXml.h>

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace storage::reference
{
namespace
{
std::string childText (const juce::XmlElement& parent, const char* name)
{
    // The text of the first child with that tag, including the text of elements nested in it. An
    // absent child gives an empty string, so callers cannot tell a missing element from an empty
    // one.
    if (auto* child = parent.getChildByName (name))
        return child->getAllSubText().toStdString();
    return {};
}

std::optional<std::string> blobNameOf (const juce::XmlElement& blob, std::string& asWritten)
{
    // asWritten gets the name exactly as the document has it, even when it is decoded afterwards,
    // so a refused name is recorded in its raw form. It stays empty when the Blob has no Name
    // element.
    auto* nameElement = blob.getChildByName ("Name");
    if (nameElement == nullptr)
        return std::nullopt;
    asWritten = nameElement->getAllSubText().toStdString();
    // Only an Encoded attribute equal to "true", in any case, turns on percent decoding. Any other
    // value, or no attribute, keeps the text as written.
    if (nameElement->getStringAttribute ("Encoded").equalsIgnoreCase ("true"))
        return blobnames::percentDecoded (asWritten);
    return asWritten;
}
} // namespace

Result<BlobListPage> parseListPageByDom (const std::string& xml)
{
    auto parsed = UntrustedXml::parse (xml);
    if (parsed.root == nullptr || ! parsed.root->hasTagName ("EnumerationResults"))
    {
        BlobError e;
        // A null root means UntrustedXml refused the text, and its reason is passed on. A wrong
        // root tag means the document parsed but is some other answer, such as an Error body.
        e.message = parsed.root == nullptr ? "the answer is refused: " + parsed.refusal
                                           : std::string ("the answer is not a blob listing");
        return e;
    }

    const auto& root = parsed.root;
    BlobListPage page;
    page.nextMarker = childText (*root, "NextMarker");

    if (auto* blobs = root->getChildByName ("Blobs"))
    {
        for (auto* blob : blobs->getChildWithTagNameIterator ("Blob"))
        {
            std::string asWritten;
            const auto name = blobNameOf (*blob, asWritten);
            // A missing name is recorded as an empty string. A name refused after decoding is
            // recorded undecoded.
            if (! name || blobnames::refusalOf (*name) != nullptr)
            {
                page.refusedNames.push_back (asWritten);
                continue;
            }

            BlobItem item;
            item.name = *name;
            if (auto* properties = blob->getChildByName ("Properties"))
            {
                // strtoll skips leading blanks and stops at the first non-digit, so " 42" reads 42
                // and an empty or absent Content-Length reads 0. A date that fails to parse also
                // reads 0.
                item.sizeBytes = std::strtoll (childText (*properties, "Content-Length").c_str(), nullptr, 10);
                item.lastModifiedMs = formats::parseHttpDate (childText (*properties, "Last-Modified")).value_or (0);
                item.etag = childText (*properties, "Etag");
            }
            page.items.push_back (std::move (item));
        }
    }
    return page;
}
} // namespace storage::reference
