/*
 * Reads a blob-service listing document in one forward pass and fills a BlobListPage as it goes,
 * refusing anything but plain XML. Reader keeps a position into the text, a fixed stack of open
 * elements, each tagged with the Role it plays in the listing, and a capture pointer that sends
 * character data to a field of the entry being read or to the page's next marker. readDocument
 * checks the size and the UTF-8, skips an XML declaration, comments and whitespace, then hands off
 * to readElements, which walks tags, text, comments and CDATA until the document element closes.
 * Each Blob element's end, or its self-closing tag, runs finishBlob, which appends an item or a
 * refused name.
 */
#include "ListPageReader.h"
#include "BlobNames.h"
#include "BlobServiceFormats.h"
#include "StrictUtf8.h"
#include "UntrustedXml.h"

#include <array>
#include <cstring>
#include <cstdlib>
#include <optional>

namespace storage
{
namespace
{
// These are the refusal reasons used in several places; refuse keeps only the first one set, so
// the message names where reading first stopped.
const char* const notPlainXml = "the document is not the plain XML the service writes";
const char* const notWellFormed = "the document is not well-formed XML";
const char* const declaresTypes = "the document declares a document type or entities";

// Only space, tab, CR and LF may separate markup and attributes; isBlank also takes bytes 11 and
// 12, which can only stand in text.
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What counts as blank when a run of text holding nothing else is left out.
bool isBlank (unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Only ASCII letters change, so bytes of multi-byte UTF-8 sequences pass through as they are and
// never match an ASCII name.
char lowerAscii (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c + ('a' - 'A')) : c; }

// Element and attribute names are ASCII: a letter, '_' or ':' first, then
// digits, '-' and '.' too.
enum NameClass : unsigned char { notInName, nameStart, nameChar };

// The table is built at compile time. Every byte other than an ASCII letter, digit, '_', ':', '-'
// or '.' is notInName, so any UTF-8 byte above 0x7F ends a name, and the character that follows is
// then refused as a loose one.
constexpr std::array<unsigned char, 256> nameClasses = []
{
    std::array<unsigned char, 256> classes {};
    for (int c = 0; c < 256; ++c)
    {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool later = (c >= '0' && c <= '9') || c == '-' || c == '.';
        classes[(std::size_t) c] = start ? nameStart : later ? nameChar : notInName;
    }
    return classes;
}();

bool isNameStart (char c) { return nameClasses[static_cast<unsigned char> (c)] == nameStart; }
// Both classes may continue a name: in "Content-Length", 'C' is a nameStart and '-' a nameChar.
bool isNameChar (char c) { return nameClasses[static_cast<unsigned char> (c)] != notInName; }

// The lengths are compared first, so "Blob" never matches "Blobs". Then the bytes are compared
// after lowering ASCII letters, so "ETAG" matches "Etag".
bool sameIgnoringCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii (a[i]) != lowerAscii (b[i]))
            return false;
    return true;
}

// Takes a code point that readReference has already checked to be a Unicode scalar value. For
// example, 0xE9 is below 0x800 and gives the two bytes 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F)
// = 0xA9.
void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
        out += static_cast<char> (c);
    else if (c < 0x800)
    {
        out += static_cast<char> (0xC0 | (c >> 6));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char> (0xE0 | (c >> 12));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char> (0xF0 | (c >> 18));
        out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char> (0x80 | (c & 0x3F));
    }
}

// What an element is to the listing, known from its name and its parent's.
enum class Role : unsigned char
{
    // A role comes from the element's name and its parent's role, so a "Name" counts only directly
    // under a Blob, which counts only under the listing's Blobs. The same names anywhere else are
    // other.
    other, root, blobs, blob, name, properties, contentLength, lastModified, etag, nextMarker
};

// Single use: pos, depth and page are never reset, so read runs once per Reader.
class Reader
{
public:
    explicit Reader (std::string_view xml) : text (xml) {}

    // A refusal is checked before the listing test, so a malformed document is never reported as
    // merely not a listing.
    Result<BlobListPage> read()
    {
        readDocument();
        if (refusal != nullptr)
        {
            BlobError e;
            e.message = std::string ("the answer is refused: ") + refusal;
            return e;
        }
        if (! isListing)
        {
            BlobError e;
            e.message = "the answer is not a blob listing";
            return e;
        }
        return std::move (page);
    }

private:
    struct OpenElement
    {
        // This is a view into text, so it stays valid only while the caller's xml does, which is
        // for the length of readListPage.
        std::string_view name;
        Role role;
    };

    // The entry being read; its strings keep their capacity from one to the next.
    struct PendingBlob
    {
        // roleOf clears these flags at each Blob start. Each has-flag also makes only the first
        // matching child count, so a second Name or Etag is skipped as other.
        bool hasName = false, encoded = false;
        bool hasProperties = false, hasLength = false, hasModified = false, hasEtag = false;
        std::string name, length, modified, etag;
    };

    std::string_view text;
    std::size_t pos = 0;
    const char* refusal = nullptr;

    // A fixed array, so deep nesting cannot grow memory; readStartTag refuses a push past
    // maxUntrustedXmlDepth.
    std::array<OpenElement, maxUntrustedXmlDepth> open {};
    int depth = 0;

    // The text of the element at captureDepth goes to capture, a run at a time.
    std::string* capture = nullptr;
    // This is the depth at which capturing began. readEndTag ends the capture only when that
    // element closes, so text inside its child elements is captured as well.
    int captureDepth = 0;
    // Holds the current run of text until endRun knows whether it held anything but blanks;
    // runHasContent records that.
    std::string run;
    bool runHasContent = false;

    // blobsSeen and markerSeen make only the first Blobs and the first NextMarker under the root
    // count.
    bool isListing = false, blobsSeen = false, markerSeen = false;
    PendingBlob blob;
    BlobListPage page;

    // Returns false so callers can write "return refuse (...)". A later reason never replaces the
    // first one.
    bool refuse (const char* why)
    {
        if (refusal == nullptr)
            refusal = why;
        return false;
    }

    bool startsWith (const char* literal) const
    {
        // Compares at most the literal's length, so a shorter tail at the end of text simply does
        // not match.
        return text.compare (pos, std::char_traits<char>::length (literal), literal) == 0;
    }

    // Answers '\0' past the end. isStrictUtf8WithoutNul has already refused any NUL, so '\0' can
    // only mean the end, and lookahead such as at (pos + 1) needs no bounds check.
    char at (std::size_t k) const { return k < text.size() ? text[k] : '\0'; }

    // Where c first is in [from, to), or to.
    std::size_t indexOf (char c, std::size_t from, std::size_t to) const
    {
        // memchr scans [from, to); an empty range or no match answers to, so callers can treat to
        // as "not found".
        const auto* found = from < to ? static_cast<const char*> (std::memchr (text.data() + from, c, to - from)) : nullptr;
        return found != nullptr ? static_cast<std::size_t> (found - text.data()) : to;
    }

    // Answers whether it skipped anything; readStartTag uses this to demand whitespace before each
    // attribute.
    bool skipSpace()
    {
        const auto start = pos;
        while (pos < text.size() && isSpace (text[pos]))
            ++pos;
        return pos != start;
    }

    // "<!DOCTYPE" or "<!ENTITY" in any case at k.
    bool declarationAt (std::size_t k) const
    {
        // substr clamps at the end of text, so a short tail just fails to match. Both keywords are
        // matched ignoring case.
        return at (k) == '<' && at (k + 1) == '!'
            && (sameIgnoringCase (text.substr (k + 2, 7), "DOCTYPE") || sameIgnoringCase (text.substr (k + 2, 6), "ENTITY"));
    }

    // Moves past the terminator and answers where the skipped text ends.
    std::optional<std::size_t> skipPast (std::string_view terminator)
    {
        // Searches all the remaining text for the terminator, then checks every '<' inside the
        // skipped span, so a DOCTYPE or ENTITY hidden in a comment, a declaration or a CDATA
        // section is still refused.
        const auto end = text.find (terminator, pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        for (auto k = indexOf ('<', pos, end); k < end; k = indexOf ('<', k + 1, end))
            if (declarationAt (k))
                return refuse (declaresTypes), std::nullopt;
        pos = end + terminator.size();
        return end;
    }

    bool skipComment()
    {
        // pos is at "<!--". If no "-->" follows, the comment is refused as not plain XML.
        pos += 4;
        return skipPast ("-->").has_value() || refuse (notPlainXml);
    }

    // Whitespace and comments, before and after the document element.
    bool skipMisc()
    {
        // Whitespace and comments may alternate, so the loop runs until neither is left. What
        // follows is left for the caller to judge.
        for (;;)
        {
            skipSpace();
            if (! startsWith ("<!--"))
                return true;
            if (! skipComment())
                return false;
        }
    }

    void readDocument()
    {
        // The size is checked before the UTF-8 scan, so an oversized body is never scanned.
        if (text.size() > maxUntrustedXmlBytes)
            return (void) refuse ("the document is too large");
        if (! isStrictUtf8WithoutNul (text))
            return (void) refuse ("the document is not valid UTF-8");

        // The UTF-8 byte-order mark is skipped.
        if (startsWith ("\xEF\xBB\xBF"))
            pos = 3;
        // "<?xml" counts as the declaration only when a space or '?' follows. Any other "<?" is
        // left in place and refused at the root check below, because '?' cannot start a name.
        if (startsWith ("<?xml") && (isSpace (at (pos + 5)) || at (pos + 5) == '?'))
        {
            pos += 5;
            if (! skipPast ("?>"))
                return (void) refuse (notPlainXml);
        }

        if (! skipMisc())
            return;
        // The reason is chosen here: a declaration gives declaresTypes, an exhausted text gives
        // notWellFormed, and anything else, such as stray text or a processing instruction, gives
        // notPlainXml.
        if (at (pos) != '<' || ! isNameStart (at (pos + 1)))
            return (void) refuse (declarationAt (pos) ? declaresTypes : pos == text.size() ? notWellFormed : notPlainXml);
        if (! readElements() || ! skipMisc())
            return;
        // Anything but whitespace and comments after the root's end tag is refused.
        if (pos != text.size())
            refuse (notPlainXml);
    }

    // From the document element's start tag to its end tag.
    bool readElements()
    {
        // A self-closing root pushes nothing, so the loop never runs. "<EnumerationResults/>"
        // reads as a listing with an empty page.
        if (! readStartTag())
            return false;

        while (depth > 0)
        {
            // The text ended while elements were still open.
            if (pos >= text.size())
                return refuse (notWellFormed);
            if (text[pos] != '<')
            {
                if (! readText())
                    return false;
                continue;
            }
            const auto next = at (pos + 1);
            if (next == '!' && startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
                continue;
            }

            // endRun runs before every markup except a comment. Text on both sides of a comment
            // therefore joins into one run and is judged blank or not as a whole.
            endRun();
            if (next == '/')
            {
                if (! readEndTag())
                    return false;
            }
            else if (isNameStart (next))
            {
                if (! readStartTag())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                // The CDATA content goes straight to capture, bypassing run. It is kept even if it
                // is all blanks, and its line ends stay as they are. endRun has already flushed
                // the earlier text, so the order is preserved.
                pos += 9;
                const auto start = pos;
                const auto end = skipPast ("]]>");
                if (! end)
                    return refuse (notPlainXml);
                if (capture != nullptr)
                    capture->append (text.substr (start, *end - start));
            }
            else
                return refuse (declarationAt (pos) ? declaresTypes : notPlainXml);
        }
        return true;
    }

    // Character data up to the next '<'.
    bool readText()
    {
        // Alternates between references, which are decoded one at a time, and plain stretches,
        // which are copied whole.
        while (pos < text.size() && text[pos] != '<')
        {
            if (text[pos] == '&')
            {
                const auto c = readReference();
                if (! c)
                    return false;
                if (capture != nullptr)
                {
                    appendUtf8 (run, *c);
                    // A reference counts as content unless it decodes to an ASCII blank. A run
                    // holding only "&#32;" is dropped, while "&amp;" keeps its run.
                    runHasContent = runHasContent || *c > 0x7F || ! isBlank (static_cast<unsigned char> (*c));
                }
                continue;
            }

            const auto start = pos;
            // A plain stretch ends at the first '<' or '&': first the '<' is found, then '&' is
            // searched only up to it.
            pos = indexOf ('<', start, text.size());
            pos = indexOf ('&', start, pos);
            if (capture != nullptr)
                appendRun (start, pos);
        }
        return true;
    }

    // Line ends become "\n", as the reader of the whole tree made them.
    void appendRun (std::size_t start, std::size_t end)
    {
        // A CR followed by LF is dropped, and the LF is copied with the next segment; a lone CR
        // becomes "\n". For "a\r\nb": "a" is appended, the next byte is '\n' so nothing is added,
        // then "\nb" gives "a\nb".
        while (start < end)
        {
            const auto lineEnd = indexOf ('\r', start, end);
            for (auto k = start; ! runHasContent && k < lineEnd; ++k)
                runHasContent = ! isBlank (static_cast<unsigned char> (text[k]));
            run.append (text.data() + start, lineEnd - start);
            if (lineEnd == end)
                return;
            if (at (lineEnd + 1) != '\n')
                run += '\n';
            start = lineEnd + 1;
        }
    }

    // A run of text that held only blanks is left out of the element's text.
    void endRun()
    {
        // clear keeps run's capacity for the next run.
        if (capture != nullptr && runHasContent)
            capture->append (run);
        run.clear();
        runHasContent = false;
    }

    // '&' at pos: a predefined entity or a reference to a character other than NUL.
    std::optional<std::uint32_t> readReference()
    {
        // The five entities are matched with exact case. Any other name after '&' is refused.
        static constexpr std::pair<const char*, char> entities[] = {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
        };
        for (const auto& [entity, c] : entities)
            if (startsWith (entity))
            {
                pos += std::char_traits<char>::length (entity);
                return static_cast<std::uint32_t> (c);
            }

        if (at (pos + 1) != '#')
            return refuse (notPlainXml), std::nullopt;
        auto k = pos + 2;
        // Only a lowercase 'x' marks hex, so "&#X41;" finds no digits and is refused.
        const bool hex = at (k) == 'x';
        if (hex)
            ++k;

        std::uint32_t value = 0;
        const auto digitsStart = k;
        // At most 8 digits are read, so the value fits in 32 bits (8 hex digits reach 0xFFFFFFFF
        // at most). A ninth digit is not ';', so the reference is refused.
        for (; k - digitsStart < 8; ++k)
        {
            const auto c = at (k);
            const int digit = c >= '0' && c <= '9'           ? c - '0'
                            : hex && lowerAscii (c) >= 'a' && lowerAscii (c) <= 'f' ? lowerAscii (c) - 'a' + 10
                                                                                   : -1;
            if (digit < 0)
                break;
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t> (digit);
        }
        // NUL, values above 0x10FFFF and surrogates are refused. "&#x41;" gives 0x41, and pos
        // moves past the ';'.
        const bool scalarValue = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (k == digitsStart || at (k) != ';' || ! scalarValue)
            return refuse (notPlainXml), std::nullopt;
        pos = k + 1;
        return value;
    }

    // Answers an empty view when pos is not at a name start; callers refuse an empty name.
    std::string_view readName()
    {
        const auto start = pos;
        if (isNameStart (at (pos)))
            while (pos < text.size() && isNameChar (text[pos]))
                ++pos;
        return text.substr (start, pos - start);
    }

    // Called before the push, so depth counts the new element's ancestors and open[depth-1] is its
    // parent. A depth of 0 is the root, and its name alone decides isListing.
    Role roleOf (std::string_view name)
    {
        const auto parent = depth == 0 ? Role::other : open[(std::size_t) depth - 1].role;
        if (depth == 0)
        {
            isListing = sameIgnoringCase (name, "EnumerationResults");
            return Role::root;
        }
        if (parent == Role::root && isListing)
        {
            if (! blobsSeen && sameIgnoringCase (name, "Blobs"))
                return blobsSeen = true, Role::blobs;
            if (! markerSeen && sameIgnoringCase (name, "NextMarker"))
                return markerSeen = true, Role::nextMarker;
        }
        if (parent == Role::blobs && sameIgnoringCase (name, "Blob"))
        {
            // Every field is reset at each Blob, so nothing from the previous entry carries over.
            // clear keeps the strings' capacity.
            blob.hasName = blob.encoded = blob.hasProperties = blob.hasLength = blob.hasModified = blob.hasEtag = false;
            blob.name.clear(), blob.length.clear(), blob.modified.clear(), blob.etag.clear();
            return Role::blob;
        }
        if (parent == Role::blob)
        {
            if (! blob.hasName && sameIgnoringCase (name, "Name"))
                return blob.hasName = true, Role::name;
            if (! blob.hasProperties && sameIgnoringCase (name, "Properties"))
                return blob.hasProperties = true, Role::properties;
        }
        if (parent == Role::properties)
        {
            if (! blob.hasLength && sameIgnoringCase (name, "Content-Length"))
                return blob.hasLength = true, Role::contentLength;
            if (! blob.hasModified && sameIgnoringCase (name, "Last-Modified"))
                return blob.hasModified = true, Role::lastModified;
            if (! blob.hasEtag && sameIgnoringCase (name, "Etag"))
                return blob.hasEtag = true, Role::etag;
        }
        return Role::other;
    }

    // Only these five roles collect text; every other element's text is dropped unless an
    // enclosing capture is active.
    std::string* textTargetOf (Role role)
    {
        switch (role)
        {
            case Role::name:          return &blob.name;
            case Role::contentLength: return &blob.length;
            case Role::lastModified:  return &blob.modified;
            case Role::etag:          return &blob.etag;
            case Role::nextMarker:    return &page.nextMarker;
            default:                  return nullptr;
        }
    }

    // '<' and a name start at pos.
    bool readStartTag()
    {
        // roleOf runs even for a self-closing tag, so "<Blob/>" resets the pending entry and then
        // reaches finishBlob with no name.
        ++pos;
        const auto name = readName();
        const auto role = roleOf (name);

        bool encodedSeen = false;
        std::string encodedValue;
        for (;;)
        {
            const bool hadSpace = skipSpace();
            // The loop stops at '>' or "/>". Each attribute needs whitespace before it, so '<Blob
            // a="1"b="2">' is refused.
            if (at (pos) == '>' || (at (pos) == '/' && at (pos + 1) == '>'))
                break;
            if (! hadSpace)
                return refuse (notPlainXml);
            const auto attribute = readName();
            if (attribute.empty())
                return refuse (notPlainXml);
            skipSpace();
            if (at (pos) != '=')
                return refuse (notPlainXml);
            ++pos;
            skipSpace();

            // The first "Encoded" of a blob's name says whether it is percent-escaped.
            const bool keep = role == Role::name && ! encodedSeen && attribute == "Encoded";
            encodedSeen = encodedSeen || keep;
            if (! readAttributeValue (keep ? &encodedValue : nullptr))
                return false;
        }

        // The value is compared with "true" ignoring case. A missing attribute leaves encodedValue
        // empty, which means not encoded.
        if (role == Role::name)
            blob.encoded = sameIgnoringCase (encodedValue, "true");

        // A self-closing tag pushes nothing and captures nothing, and a self-closing Blob is
        // finished at once.
        if (at (pos) == '/')
        {
            pos += 2;
            if (role == Role::blob)
                finishBlob();
            return true;
        }

        ++pos;
        // The depth limit is checked only for tags that stay open, so a self-closing tag at the
        // limit is accepted.
        if (depth == maxUntrustedXmlDepth)
            return refuse ("the document nests too deeply");
        open[(std::size_t) depth++] = { name, role };
        // Capturing starts only when none is active, and it collects all text below the element
        // until that element closes.
        if (capture == nullptr)
            if (auto* target = textTargetOf (role))
                capture = target, captureDepth = depth;
        return true;
    }

    // Refuses '<' inside a value. The value's whitespace and line ends are kept as written.
    bool readAttributeValue (std::string* value)
    {
        const auto quote = at (pos);
        if (quote != '"' && quote != '\'')
            return refuse (notPlainXml);
        ++pos;
        while (pos < text.size() && text[pos] != quote)
        {
            if (text[pos] == '<')
                return refuse (notPlainXml);
            if (text[pos] == '&')
            {
                const auto c = readReference();
                if (! c)
                    return false;
                if (value != nullptr)
                    appendUtf8 (*value, *c);
                continue;
            }
            if (value != nullptr)
                *value += text[pos];
            ++pos;
        }
        if (pos >= text.size())
            return refuse (notPlainXml);
        ++pos;
        return true;
    }

    // "</" at pos.
    bool readEndTag()
    {
        // Whitespace is allowed only before '>'. The name must equal the open element's name
        // exactly, even though roles are matched ignoring case.
        pos += 2;
        const auto name = readName();
        skipSpace();
        if (name.empty() || at (pos) != '>')
            return refuse (notPlainXml);
        ++pos;

        const auto& element = open[(std::size_t) depth - 1];
        if (name != element.name)
            return refuse (notWellFormed);
        // readElements called endRun before this, so the element's last run has already reached
        // capture when capture ends here.
        if (capture != nullptr && captureDepth == depth)
            capture = nullptr;
        // finishBlob runs before depth drops. It reads only the pending blob, not the stack.
        if (element.role == Role::blob)
            finishBlob();
        --depth;
        return true;
    }

    // The name is decoded first when Encoded was true, then checked by blobnames::refusalOf. An
    // entry that fails either step goes to refusedNames as its raw document text. An entry without
    // a Name adds an empty string there.
    void finishBlob()
    {
        if (! blob.hasName)
            return page.refusedNames.emplace_back(), void();

        auto name = blob.encoded ? blobnames::percentDecoded (blob.name) : std::optional<std::string> (blob.name);
        if (! name || blobnames::refusalOf (*name) != nullptr)
            return page.refusedNames.push_back (blob.name), void();

        BlobItem item;
        item.name = std::move (*name);
        // strtoll answers 0 for an empty or non-numeric length, and an unparsable date gives 0, so
        // a Blob with only a Name still yields an item.
        item.sizeBytes = std::strtoll (blob.length.c_str(), nullptr, 10);
        item.lastModifiedMs = formats::parseHttpDate (blob.modified).value_or (0);
        item.etag = blob.etag;
        page.items.push_back (std::move (item));
    }
};
} // namespace

// Each call uses a fresh Reader, and the page refers to nothing in xml once it is returned.
Result<BlobListPage> readListPage (std::string_view xml)
{
    return Reader (xml).read();
}
} // namespace storage
