#pragma once

#include "BlobTypes.h"
#include "StorageResult.h"

#include <string_view>

namespace storage
{
/** Reads an "EnumerationResults" document in one pass, straight into a
    BlobListPage, without building a tree of it.

    It takes only the plain XML the blob service writes and refuses the rest
    unread: a body over maxUntrustedXmlBytes, text that is not strict UTF-8 or
    holds a NUL, elements nested deeper than maxUntrustedXmlDepth, a document
    type, an entity declaration or a processing instruction (an XML
    declaration first is read), any "<!" other than a comment or a CDATA
    section, a reference other than the five predefined entities and a
    character reference to a character other than NUL, a tag with a
    non-ASCII name or a loose attribute, an end tag that does not close the
    element open, text or markup outside the document element. A byte-order
    mark at the start is skipped.

    Element names are matched ignoring ASCII case; unknown elements are
    skipped. An element's text is all character data below it: text runs
    between other markup (comments removed, line ends made "\n"), a run of
    whitespace alone left out, CDATA sections as they stand. Entries whose
    names may not reach a caller go to refusedNames (see parseListPage).
    Pure; any thread. */
Result<BlobListPage> readListPage (std::string_view xml);
} // namespace storage
