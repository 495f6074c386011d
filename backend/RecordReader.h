#pragma once

#include "BackendRecords.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace backend
{
/** Reads the typed records out of a parsed backend answer.

    None of these fails: a missing key gives the field's default, a present
    null gives "", 0 or false, a value of another type is converted (a number
    as its decimal text, a string by its leading number), and a value that is
    not an object gives a record of defaults. The answer rules decide which
    value a record is read from; these only read it.

    Stateless; any thread. */
class RecordReader
{
public:
    /** Set only when the answer's "quota" holds an object: a caller told
        nothing keeps the quota it already has instead of showing 0 MB. */
    static std::optional<QuotaInfo> parseQuota (const juce::var& answer);

    static InitializeResponse parseInitializeResponse (const juce::var& answer);
    static SasTokenResponse parseSasTokenResponse (const juce::var& answer);
    static FileOperationResponse parseFileOperationResponse (const juce::var& answer);
    static UsageUpdateResponse parseUsageUpdateResponse (const juce::var& answer);

    static ProjectSummary parseProjectSummary (const juce::var& value);
    static MemberSummary parseMemberSummary (const juce::var& value);
    static InvitationSummary parseInvitationSummary (const juce::var& value);
    static QuickShareSummary parseQuickShareSummary (const juce::var& value);
    static QuickShareResponse parseQuickShareResponse (const juce::var& value);

    RecordReader() = delete;
};
} // namespace backend
