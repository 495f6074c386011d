// The stored parts header and parts of a credential record (CredentialParts.h).
// Input: the header text, then each part's text, separated by NUL bytes; as
// the store's answers, a text that begins with byte 1 is "not found" and one
// that begins with byte 2 "no answer".
// Holds: no crash; a header that reads writes back as one that reads the same
// (its bank included), and names the first part of a bank;
// joined parts have the header's length and come only from parts of the
// header's generation; a record split into parts joins back to itself, fits
// the store's bound per part, and never joins with a part of another save.
// A record read from the credential and its parts is torn exactly when the
// credential holds a header, every part asked for was answered, and a part is
// missing or the parts do not join under it; failed exactly when the store did
// not answer for the credential or a part; none only when the credential holds
// nothing; found with the credential's own text when it holds no header, else
// with the joined parts. Parts are asked for only under a header, in order
// from its first, never past its last, and none after one missing or failed.

#include "CredentialParts.h"
#include "CredentialStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

std::vector<std::string> piecesOf (const std::string& input)
{
    std::vector<std::string> pieces (1);
    for (const auto c : input)
    {
        if (c == '\0')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

platform::CredentialRead answerFor (const std::string& piece)
{
    platform::CredentialRead read;
    if (! piece.empty() && piece.front() == '\x02')
    {
        read.outcome = platform::CredentialRead::Outcome::failed;
    }
    else if (piece.empty() || piece.front() != '\x01')
    {
        read.outcome = platform::CredentialRead::Outcome::found;
        read.blob = piece;
    }
    return read;
}

void checkAssembly (const std::string& input)
{
    using Outcome = auth::StoredRecordText::Outcome;

    const auto pieces = piecesOf (input);
    const auto credential = answerFor (pieces.front());
    const auto header = credential.found() ? auth::readPartsHeader (credential.blob) : std::nullopt;

    std::vector<platform::CredentialRead> answered;
    const auto record = auth::assembleStoredRecord (credential, [&] (std::size_t number)
    {
        require (header.has_value());
        require (number == header->firstPart + answered.size());
        require (answered.size() < header->count);
        require (answered.empty() || answered.back().found());

        const auto index = number - header->firstPart + 1;
        answered.push_back (index < pieces.size() ? answerFor (pieces[index]) : platform::CredentialRead {});
        return answered.back();
    });

    bool partFailed = false, partMissing = false;
    std::vector<std::string> parts;
    for (const auto& part : answered)
    {
        partFailed = partFailed || part.failed();
        partMissing = partMissing || ! part.found();
        parts.push_back (part.blob);
    }
    const auto joined = header.has_value() && ! partMissing ? auth::joinParts (*header, parts) : std::nullopt;

    require ((record.outcome == Outcome::failed) == (credential.failed() || partFailed));
    require ((record.outcome == Outcome::none) == (credential.outcome == platform::CredentialRead::Outcome::notFound));
    require ((record.outcome == Outcome::torn) == (header.has_value() && ! partFailed && (partMissing || ! joined.has_value())));

    if (record.outcome == Outcome::found)
        require (record.text == (header.has_value() ? *joined : credential.blob));
    else
        require (record.text.empty());

    if (header.has_value() && record.outcome == Outcome::found)
        require (answered.size() == header->count);
}

void checkStoredTexts (const std::string& input)
{
    const auto pieces = piecesOf (input);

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
    const std::string input (reinterpret_cast<const char*> (data), size);
    checkStoredTexts (input);
    checkAssembly (input);
    checkRoundTrip (data, size);
    return 0;
}
