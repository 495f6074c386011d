// The stored parts header and parts of a credential record (CredentialParts.h).
// Input: the header text, then each part's text, separated by NUL bytes.
// Holds: no crash; a header that reads writes back as one that reads the same
// (its bank included), and names the first part of a bank;
// joined parts have the header's length and come only from parts of the
// header's generation; a record split into parts joins back to itself, fits
// the store's bound per part, and never joins with a part of another save.

#include "CredentialParts.h"
#include "CredentialStore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
void require (bool condition)
{
    if (! condition)
        __builtin_trap();
}

bool sameHeader (const auth::PartsHeader& a, const auth::PartsHeader& b)
{
    return a.count == b.count && a.totalBytes == b.totalBytes && a.generation == b.generation
        && a.firstPart == b.firstPart;
}

void checkStoredTexts (const std::string& input)
{
    std::vector<std::string> pieces (1);
    for (const auto c : input)
    {
        if (c == '\0')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }

    const auto header = auth::readPartsHeader (pieces.front());
    if (! header.has_value())
        return;

    require (pieces.front().find ('|') == std::string::npos);
    require (header->count >= 1 && header->count <= auth::maxRecordParts);
    require (header->firstPart == auth::firstBank || (header->firstPart == auth::secondBank && header->generation.has_value()));

    const auto again = auth::readPartsHeader (auth::writePartsHeader (*header));
    require (again.has_value() && sameHeader (*again, *header));

    const std::vector<std::string> parts (pieces.begin() + 1, pieces.end());
    const auto record = auth::joinParts (*header, parts);
    if (! record.has_value())
        return;

    require (record->size() == header->totalBytes);

    std::string payloads;
    const auto prefixBytes = header->generation.has_value() ? 17u : 0u;
    for (const auto& part : parts)
    {
        require (part.size() >= prefixBytes);
        if (header->generation.has_value())
            require (part.compare (0, prefixBytes, parts.front(), 0, prefixBytes) == 0);
        payloads += part.substr (prefixBytes);
    }
    require (payloads == *record);
}

void checkRoundTrip (const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return;

    std::uint64_t generation = 0;
    for (int i = 0; i < 8; ++i)
        generation = (generation << 8) | data[i];

    // Short inputs are stretched so that records of several parts get tried too.
    std::string record (reinterpret_cast<const char*> (data + 8), size - 8);
    if (! record.empty() && record.size() < 64)
        record = std::string (static_cast<std::size_t> (static_cast<unsigned char> (record[0])) * 97, record.back()) + record;

    const auto parts = auth::splitIntoParts (record, generation);
    const auto header = auth::partsHeaderFor (record, generation, (data[0] & 1) != 0 ? auth::secondBank : auth::firstBank);
    if (parts.empty())
    {
        require (record.empty() || header.count > auth::maxRecordParts);
        return;
    }

    require (parts.size() == header.count);
    for (const auto& part : parts)
        require (part.size() <= platform::maxCredentialBlobBytes);

    const auto readBack = auth::readPartsHeader (auth::writePartsHeader (header));
    require (readBack.has_value() && sameHeader (*readBack, header));

    const auto joined = auth::joinParts (header, parts);
    require (joined.has_value() && *joined == record);

    // The last part of another save with another generation never joins in.
    auto mixed = parts;
    mixed.back() = auth::splitIntoParts (record, generation ^ 1).back();
    require (! auth::joinParts (header, mixed).has_value());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    checkStoredTexts (std::string (reinterpret_cast<const char*> (data), size));
    checkRoundTrip (data, size);
    return 0;
}
