// Backend answers: any body, read as each record and through both error
// rules. Nothing may crash; a value that is not an object reads as a record of
// defaults; server text in an error is capped; escaped surrogate pairs never
// survive as two halves.

#include "ErrorText.h"
#include "FuzzCheck.h"
#include "JsonFields.h"
#include "RecordReader.h"

namespace
{
bool holdsSurrogatePair (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0xD800 && c <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF)
            return true;
    }
    return false;
}

void requireNoSurrogatePairs (const juce::var& value)
{
    if (value.isString())
        fuzz::require (! holdsSurrogatePair (value.toString()), "escaped surrogate pairs are joined");
    else if (auto* array = value.getArray())
        for (const auto& element : *array)
            requireNoSurrogatePairs (element);
    else if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
            requireNoSurrogatePairs (property.value);
}

void readEveryRecord (const juce::var& value)
{
    using Reader = backend::RecordReader;
    const auto initialize = Reader::parseInitializeResponse (value);
    const auto grant = Reader::parseSasTokenResponse (value);
    const auto operation = Reader::parseFileOperationResponse (value);
    const auto usage = Reader::parseUsageUpdateResponse (value);
    const auto project = Reader::parseProjectSummary (value);
    const auto member = Reader::parseMemberSummary (value);
    const auto invitation = Reader::parseInvitationSummary (value);
    const auto share = Reader::parseQuickShareSummary (value);
    const auto created = Reader::parseQuickShareResponse (value);

    if (initialize.quota.has_value())
        fuzz::require (backend::json::isObject (value["quota"]), "a quota is read only from an object");

    if (! backend::json::isObject (value))
    {
        fuzz::require (initialize.userId.empty() && initialize.tier == "free" && initialize.storageRegion == "eu"
                           && ! initialize.quota && ! initialize.limits && initialize.projectCount == 0,
                       "a value that is not an object reads as defaults");
        fuzz::require (grant.sasUrl.empty() && ! grant.quota, "a grant from a non-object is empty");
        fuzz::require (! operation.success && ! operation.quota && ! usage.success, "no success from a non-object");
        fuzz::require (project.status == "active" && project.memberCount == 0 && project.usedMB == 0.0,
                       "a project from a non-object has defaults");
        fuzz::require (member.id.empty() && invitation.invitationToken.empty(), "no ids from a non-object");
        fuzz::require (share.permissions == "read" && created.permissions == "read",
                       "shares from a non-object read only");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // As the transport makes it, from the stream it read the answer into:
    // UTF-8 when the bytes are valid UTF-8, else 8-bit text. (JUCE's reader
    // looks one byte past a body that is only a byte-order mark; the stream
    // always holds spare room there, a bare copy of the bytes would not.)
    juce::MemoryOutputStream received;
    received.write (data, size);
    const auto body = received.toString();
    const auto answer = backend::json::parse (body);

    requireNoSurrogatePairs (answer);
    readEveryRecord (answer);
    if (auto* list = answer.getArray())
        for (const auto& element : *list)
            readEveryRecord (element);
    if (backend::json::isObject (answer))
        for (const auto& property : answer.getDynamicObject()->getProperties())
            readEveryRecord (property.value);

    const auto status = size > 0 ? 400 + data[0] % 200 : 0;
    for (const auto& error : { backend::standardErrorRule (body, status), backend::shortErrorRule (body, status) })
    {
        const auto message = juce::String::fromUTF8 (error.message.data(), static_cast<int> (error.message.size()));
        fuzz::require (static_cast<std::size_t> (message.length()) <= backend::maxErrorTextLength + 3,
                       "server text in an error is capped");
        fuzz::require (error.statusCode == status, "the status is kept");
    }
    return 0;
}
