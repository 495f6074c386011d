// How each record is read from a parsed answer.

#include "RecordReader.h"

#include "JsonFields.h"

namespace backend
{
using namespace json;

std::optional<QuotaInfo> RecordReader::parseQuota (const juce::var& answer)
{
    // Only an object is a quota. A missing key, or a null or any other value
    // under it, leaves the quota unknown rather than 0 MB, so a caller keeps
    // the quota it already has instead of showing zero storage.
    const auto quota = answer.getProperty ("quota", {});
    if (! has (answer, "quota") || ! isObject (quota))
        return std::nullopt;

    return QuotaInfo { number (quota, "used"), number (quota, "total") };
}

InitializeResponse RecordReader::parseInitializeResponse (const juce::var& answer)
{
    InitializeResponse r;
    r.userId = text (answer, "userId");
    r.status = text (answer, "status");
    r.verified = flag (answer, "verified");
    r.verificationSent = flag (answer, "verificationSent");
    r.quota = parseQuota (answer);
    r.storageRegion = text (answer, "storageRegion", "eu");
    r.tier = text (answer, "tier", "free");
    r.projectCount = integer (answer, "projectCount");
    r.pendingInvitations = integer (answer, "pendingInvitations");

    if (has (answer, "limits"))
    {
        const auto limits = answer["limits"];
        r.limits = TierLimits { integer (limits, "maxProjects", 1),
                                integer (limits, "maxCollabsPerProject", 1),
                                number (limits, "storageMB", 200.0) };
    }

    r.minPluginVersion = text (answer, "minPluginVersion");
    r.latestPluginVersion = text (answer, "latestPluginVersion");
    return r;
}

SasTokenResponse RecordReader::parseSasTokenResponse (const juce::var& answer)
{
    SasTokenResponse r;
    r.sasUrl = text (answer, "sasUrl");
    r.containerName = text (answer, "containerName");
    r.prefix = text (answer, "prefix");
    r.permissions = text (answer, "permissions");
    r.expiresAt = text (answer, "expiresAt");
    r.quota = parseQuota (answer);
    return r;
}

FileOperationResponse RecordReader::parseFileOperationResponse (const juce::var& answer)
{
    FileOperationResponse r;
    r.success = flag (answer, "success");
    r.newPath = text (answer, "newPath");
    r.itemsProcessed = integer (answer, "itemsProcessed");
    r.sizeCopiedMB = number (answer, "sizeCopiedMB");
    r.sizeDeletedMB = number (answer, "sizeDeletedMB");
    r.itemsDeleted = integer (answer, "itemsDeleted");
    r.quota = parseQuota (answer);
    return r;
}

UsageUpdateResponse RecordReader::parseUsageUpdateResponse (const juce::var& answer)
{
    return { flag (answer, "success"), parseQuota (answer) };
}

ProjectSummary RecordReader::parseProjectSummary (const juce::var& value)
{
    const ProjectSummary defaults;
    ProjectSummary r;
    r.id = text (value, "id", defaults.id);
    r.name = text (value, "name", defaults.name);
    r.slug = text (value, "slug", defaults.slug);
    r.status = text (value, "status", defaults.status);
    r.usedMB = number (value, "usedMB", defaults.usedMB);
    r.role = text (value, "role", defaults.role);
    r.memberCount = integer (value, "memberCount", defaults.memberCount);
    r.createdAt = text (value, "createdAt", defaults.createdAt);
    return r;
}

MemberSummary RecordReader::parseMemberSummary (const juce::var& value)
{
    MemberSummary r;
    r.id = text (value, "id");
    r.email = text (value, "email");
    r.displayName = text (value, "displayName");
    r.role = text (value, "role");
    r.status = text (value, "status");
    r.invitedAt = text (value, "invitedAt");
    r.acceptedAt = text (value, "acceptedAt");
    return r;
}

InvitationSummary RecordReader::parseInvitationSummary (const juce::var& value)
{
    InvitationSummary r;
    r.projectId = text (value, "projectId");
    r.projectName = text (value, "projectName");
    r.invitedBy = text (value, "invitedBy");
    r.role = text (value, "role");
    r.invitedAt = text (value, "invitedAt");
    r.invitationToken = text (value, "invitationToken");
    return r;
}

QuickShareSummary RecordReader::parseQuickShareSummary (const juce::var& value)
{
    const QuickShareSummary defaults;
    QuickShareSummary r;
    r.token = text (value, "token");
    r.folderPath = text (value, "folderPath");
    r.permissions = text (value, "permissions", defaults.permissions);
    r.expiresAt = text (value, "expiresAt");
    return r;
}

QuickShareResponse RecordReader::parseQuickShareResponse (const juce::var& value)
{
    const QuickShareResponse defaults;
    QuickShareResponse r;
    r.shareUrl = text (value, "shareUrl");
    r.token = text (value, "token");
    r.expiresAt = text (value, "expiresAt");
    r.permissions = text (value, "permissions", defaults.permissions);
    return r;
}
} // namespace backend
