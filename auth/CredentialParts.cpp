/*
 * Stores a record too long for one credential as parts, each prefixed by a generation, and reads
 * them back. It writes and parses the header that describes the parts, and joins them only when
 * the count, each part's generation prefix and the total length all agree. A save uses
 * newPartsGeneration, bankReplacing, splitIntoParts and partsHeaderFor. A read goes through
 * assembleStoredRecord, which parses the credential's text with readPartsHeader, fetches each part
 * through the caller's readPart and calls joinParts. Text that is not a header is returned as the
 * whole record.
 */
#include "CredentialParts.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <random>

namespace auth
{
namespace
{
constexpr const char* headerPrefix = "parts:";
constexpr std::size_t generationDigits = 16;
constexpr std::size_t generationPrefixBytes = generationDigits + 1;   // the digits and ':'

std::string generationText (std::uint64_t generation)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string text (generationDigits, '0');
    // Fills the digits from the right, four bits at a time, so the text is always 16 digits with
    // leading zeros. For example, 0x1a gives "000000000000001a".
    for (auto i = generationDigits; i-- > 0; generation >>= 4)
        text[i] = hexDigits[generation & 0xF];
    return text;
}

// Exactly the sixteen lower-case digits generationText writes.
std::optional<std::uint64_t> readGeneration (const char* first, const char* last)
{
    // The length check and the lower-case check accept exactly what generationText writes, so
    // upper-case digits or a sign are refused.
    if (last - first != static_cast<std::ptrdiff_t> (generationDigits))
        return std::nullopt;

    for (auto* c = first; c != last; ++c)
        if (! ((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')))
            return std::nullopt;

    std::uint64_t generation = 0;
    // Sixteen hex digits always fit in 64 bits, so this call cannot overflow and its result needs
    // no check.
    std::from_chars (first, last, generation, 16);
    return generation;
}

// Digits only: from_chars would also take a '-' for a signed type, and
// std::size_t is not one, but a '+' or a space must not pass either.
const char* readCount (const char* first, const char* last, std::size_t& value)
{
    if (first == last || *first < '0' || *first > '9')
        return nullptr;

    // A count too large for std::size_t makes from_chars fail, and the caller then gets nullptr.
    const auto [end, error] = std::from_chars (first, last, value);
    return error == std::errc() ? end : nullptr;
}
} // namespace

std::size_t partPayloadBytes (bool withGeneration) noexcept
{
    // With a generation, each part gives up 17 bytes: the 16 digits and the ':'.
    return platform::maxCredentialBlobBytes - (withGeneration ? generationPrefixBytes : 0);
}

std::optional<PartsHeader> readPartsHeader (const std::string& text)
{
    const std::string prefix (headerPrefix);
    // A compare starting at position 0 does not throw for a text shorter than the prefix; such a
    // text simply differs and is not a header.
    if (text.compare (0, prefix.size(), prefix) != 0 || text.find ('|') != std::string::npos)
        return std::nullopt;

    PartsHeader header;
    const auto* end = text.data() + text.size();

    // Parsed left to right: count ':' total, then optionally ':' generation, and after that
    // optionally ':' bank. For example, "parts:3:5000:00000000000000ff:17" gives a generation of
    // 255 and a firstPart of 17.
    const auto* afterCount = readCount (text.data() + prefix.size(), end, header.count);
    if (afterCount == nullptr || afterCount == end || *afterCount != ':')
        return std::nullopt;

    const auto* afterTotal = readCount (afterCount + 1, end, header.totalBytes);
    if (afterTotal == nullptr)
        return std::nullopt;

    if (afterTotal != end)
    {
        if (*afterTotal != ':')
            return std::nullopt;

        // The generation, then the second bank's number when the parts are there.
        const auto* generationEnd = std::find (afterTotal + 1, end, ':');
        header.generation = readGeneration (afterTotal + 1, generationEnd);
        if (! header.generation.has_value())
            return std::nullopt;

        if (generationEnd != end)
        {
            const auto* afterFirst = readCount (generationEnd + 1, end, header.firstPart);
            // writePartsHeader writes a fifth field only for the second bank, so an explicit ":1"
            // is refused.
            if (afterFirst != end || header.firstPart != secondBank)
                return std::nullopt;
        }
    }

    // count is at most 16, so the product cannot overflow. The bound uses the payload of the
    // header's own kind: a header without a generation allows 17 more bytes per part.
    if (header.count == 0 || header.count > maxRecordParts
        || header.totalBytes > header.count * partPayloadBytes (header.generation.has_value()))
        return std::nullopt;

    return header;
}

std::string writePartsHeader (const PartsHeader& header)
{
    auto text = headerPrefix + std::to_string (header.count) + ":" + std::to_string (header.totalBytes);
    if (header.generation.has_value())
    {
        text += ":" + generationText (*header.generation);
        // Field order mirrors readPartsHeader. The bank field follows a generation and appears
        // only for the second bank.
        if (header.firstPart != firstBank)
            text += ":" + std::to_string (header.firstPart);
    }
    return text;
}

std::size_t bankReplacing (const std::optional<PartsHeader>& replaced) noexcept
{
    // Nothing, a plain record, or a header in the second bank all lead to the first bank. Only a
    // header that uses the first bank sends the save to the second.
    return replaced.has_value() && replaced->firstPart == firstBank ? secondBank : firstBank;
}

PartsHeader partsHeaderFor (const std::string& record, std::uint64_t generation, std::size_t firstPart)
{
    const auto payload = partPayloadBytes (true);
    // Ceiling division: a record of payload + 1 bytes needs 2 parts. An empty record needs 0
    // parts, which splitIntoParts turns into an empty list.
    return { (record.size() + payload - 1) / payload, record.size(), generation, firstPart };
}

std::vector<std::string> splitIntoParts (const std::string& record, std::uint64_t generation)
{
    const auto header = partsHeaderFor (record, generation);
    if (header.count == 0 || header.count > maxRecordParts)
        return {};

    const auto payload = partPayloadBytes (true);
    const auto prefix = generationText (generation) + ":";

    std::vector<std::string> parts;
    parts.reserve (header.count);
    for (std::size_t index = 0; index < header.count; ++index)
        parts.push_back (prefix + record.substr (index * payload, payload));
    return parts;
}

std::optional<std::string> joinParts (const PartsHeader& header, const std::vector<std::string>& parts)
{
    if (parts.size() != header.count)
        return std::nullopt;

    // A header without a generation has an empty prefix, so each part is taken whole.
    const auto prefix = header.generation.has_value() ? generationText (*header.generation) + ":" : std::string();

    std::string record;
    for (const auto& part : parts)
    {
        if (part.compare (0, prefix.size(), prefix) != 0)
            return std::nullopt;

        record.append (part, prefix.size());
        // The running length is checked after each part, so an oversized part stops the join
        // early.
        if (record.size() > header.totalBytes)
            return std::nullopt;
    }

    // Without generations this is the only guard: parts of two different saves
    // rarely add up to the length the header gives.
    if (record.size() != header.totalBytes)
        return std::nullopt;

    return record;
}

std::uint64_t newPartsGeneration (std::optional<std::uint64_t> replaced)
{
    // Random, so two processes saving at once pick different ones; the clock
    // in case the system's random source fails.
    auto generation = static_cast<std::uint64_t> (std::chrono::system_clock::now().time_since_epoch().count());

    try
    {
        std::random_device source;
        generation ^= (static_cast<std::uint64_t> (source()) << 32) ^ source();
    }
    catch (...)
    {
    }

    // random_device's bits are XOR-ed into the clock value, so the clock value alone remains if it
    // throws. Bumping on equality keeps the result different from replaced, even across the wrap
    // to 0.
    if (replaced == generation)
        ++generation;

    return generation;
}
StoredRecordText assembleStoredRecord (const platform::CredentialRead& credential,
                                       const std::function<platform::CredentialRead (std::size_t partNumber)>& readPart)
{
    StoredRecordText record;
    // A failed read wins over found, so a credential the store did not answer for is never treated
    // as empty.
    if (credential.failed())
    {
        record.outcome = StoredRecordText::Outcome::failed;
        return record;
    }
    if (! credential.found())
        return record;

    const auto header = readPartsHeader (credential.blob);
    if (! header.has_value())
    {
        record.outcome = StoredRecordText::Outcome::found;
        record.text = credential.blob;
        return record;
    }

    // A header whose parts are missing or do not belong to it is read while
    // another save is under way, or after one was cut off; a part the store
    // does not answer for leaves the record unknown.
    std::vector<std::string> parts;
    for (std::size_t index = 0; index < header->count; ++index)
    {
        // For each part, failed is checked before found, so a part the store did not answer for
        // marks the record failed rather than torn.
        auto part = readPart (header->firstPart + index);
        if (part.failed())
        {
            record.outcome = StoredRecordText::Outcome::failed;
            return record;
        }
        if (! part.found())
        {
            record.outcome = StoredRecordText::Outcome::torn;
            return record;
        }
        parts.push_back (std::move (part.blob));
    }

    if (auto joined = joinParts (*header, parts))
    {
        record.outcome = StoredRecordText::Outcome::found;
        record.text = std::move (*joined);
    }
    else
    {
        // Parts that are all present but do not join are reported as torn, the same as a missing
        // part.
        record.outcome = StoredRecordText::Outcome::torn;
    }
    return record;
}
} // namespace auth
