// How each record is read from a parsed answer.

#include "RecordReader.h"

#include "JsonFields.h"

namespace backend
{
std::optional<QuotaInfo> RecordReader::parseQuota (const juce::var& answer)
{
    // Only an object is a quota. A missing key, or a null or any other value
    // under it, leaves the quota unknown rather than 0 MB, so a caller keeps
    // the quota it already has instead of showing zero storage.
    const auto quota = answer.getProperty ("quota", {});
    if (! json::has (answer, "quota") || ! json::isObject (quota))
        return std::nullopt;

    // Keys missing inside the object read as 0 rather than unknown: {"quota":{"used":5}} gives
    // used 5 and total 0.
    return QuotaInfo { json::number (quota, "used"), json::number (quota, "total") };
}

// Fields absent from the answer take the fallbacks given here: region "eu", tier "free", counts 0,
// flags false.
InitializeResponse RecordReader::parseInitializeResponse (const juce::var& answer)
{
    InitializeResponse r;
    r.userId = json::text (answer, "userId");
    r.status = json::text (answer, "status");
    r.verified = json::flag (answer, "verified");
    r.verificationSent = json::flag (answer, "verificationSent");
    // Left empty when the answer has no quota object, so the caller keeps the quota it already
    // shows.
    r.quota = parseQuota (answer);
    r.storageRegion = json::text (answer, "storageRegion", "eu");
    r.tier = json::text (answer, "tier", "free");
    r.projectCount = json::integer (answer, "projectCount");
    r.pendingInvitations = json::integer (answer, "pendingInvitations");

    // Any present "limits" sets r.limits, even null or a non-object; then each limit takes its
    // fallback: 1 project, 1 collaborator per project, 200 MB.
    if (json::has (answer, "limits"))
    {
        const auto limits = answer["limits"];
        r.limits = TierLimits { json::integer (limits, "maxProjects", 1),
                                json::integer (limits, "maxCollabsPerProject", 1),
                                json::number (limits, "storageMB", 200.0) };
    }

    // Versions stay as text; an answer without them gives "", which the record carries without an
    // error.
    r.minPluginVersion = json::text (answer, "minPluginVersion");
    r.latestPluginVersion = json::text (answer, "latestPluginVersion");
    return r;
}

// Every field but the quota is text; a missing sasUrl reads as "" rather than failing.
SasTokenResponse RecordReader::parseSasTokenResponse (const juce::var& answer)
{
    SasTokenResponse r;
    r.sasUrl = json::text (answer, "sasUrl");
    r.containerName = json::text (answer, "containerName");
    r.prefix = json::text (answer, "prefix");
    r.permissions = json::text (answer, "permissions");
    r.expiresAt = json::text (answer, "expiresAt");
    r.quota = parseQuota (answer);
    return r;
}

// An answer without "success" reads as a failure, and its absent counts and sizes as 0.
FileOperationResponse RecordReader::parseFileOperationResponse (const juce::var& answer)
{
    FileOperationResponse r;
    r.success = json::flag (answer, "success");
    r.newPath = json::text (answer, "newPath");
    r.itemsProcessed = json::integer (answer, "itemsProcessed");
    r.sizeCopiedMB = json::number (answer, "sizeCopiedMB");
    r.sizeDeletedMB = json::number (answer, "sizeDeletedMB");
    r.itemsDeleted = json::integer (answer, "itemsDeleted");
    r.quota = parseQuota (answer);
    return r;
}

UsageUpdateResponse RecordReader::parseUsageUpdateResponse (const juce::var& answer)
{
    // Built in member order: the success flag first, then the quota when the answer holds one.
    return { json::flag (answer, "success"), parseQuota (answer) };
}

ProjectSummary RecordReader::parseProjectSummary (const juce::var& value)
{
    // A default-constructed record supplies each missing field's fallback, so the record's own
    // initialisers stay the one place those values are set.
    const ProjectSummary defaults;
    ProjectSummary r;
    r.id = json::text (value, "id", defaults.id);
    r.name = json::text (value, "name", defaults.name);
    r.slug = json::text (value, "slug", defaults.slug);
    r.status = json::text (value, "status", defaults.status);
    r.usedMB = json::number (value, "usedMB", defaults.usedMB);
    // The role is kept as text here; it is not turned into a ProjectRole.
    r.role = json::text (value, "role", defaults.role);
    r.memberCount = json::integer (value, "memberCount", defaults.memberCount);
    r.createdAt = json::text (value, "createdAt", defaults.createdAt);
    return r;
}

MemberSummary RecordReader::parseMemberSummary (const juce::var& value)
{
    // No defaults record is used: every missing field reads as "".
    MemberSummary r;
    r.id = json::text (value, "id");
    r.email = json::text (value, "email");
    r.displayName = json::text (value, "displayName");
    r.role = json::text (value, "role");
    r.status = json::text (value, "status");
    r.invitedAt = json::text (value, "invitedAt");
    r.acceptedAt = json::text (value, "acceptedAt");
    return r;
}

InvitationSummary RecordReader::parseInvitationSummary (const juce::var& value)
{
    InvitationSummary r;
    r.projectId = json::text (value, "projectId");
    r.projectName = json::text (value, "projectName");
    r.invitedBy = json::text (value, "invitedBy");
    r.role = json::text (value, "role");
    r.invitedAt = json::text (value, "invitedAt");
    r.invitationToken = json::text (value, "invitationToken");
    return r;
}

QuickShareSummary RecordReader::parseQuickShareSummary (const juce::var& value)
{
    // Only permissions falls back to the record's own default; token, path and expiry read as ""
    // when missing.
    const QuickShareSummary defaults;
    QuickShareSummary r;
    r.token = json::text (value, "token");
    r.folderPath = json::text (value, "folderPath");
    r.permissions = json::text (value, "permissions", defaults.permissions);
    r.expiresAt = json::text (value, "expiresAt");
    return r;
}

QuickShareResponse RecordReader::parseQuickShareResponse (const juce::var& value)
{
    // As with the summary, permissions alone takes the record's default when the key is absent.
    const QuickShareResponse defaults;
    QuickShareResponse r;
    r.shareUrl = json::text (value, "shareUrl");
    r.token = json::text (value, "token");
    r.expiresAt = json::text (value, "expiresAt");
    r.permissions = json::text (value, "permissions", defaults.permissions);
    return r;
}
} // namespace backend
