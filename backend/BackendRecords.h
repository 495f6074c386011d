#pragma once

#include <cstdint>
#include <optional>
#include <string>

/*  The typed answers of the backend API. BackendClient exposes each of these
    under its own name (BackendClient::ProjectSummary and so on); they live
    here so the client's header stays about the client.

    Plain values, copied freely. Text is UTF-8. How each field is read from
    an answer, and what a missing key gives, is RecordReader's business: the
    initialisers below are what a record "made only of defaults" holds. */

namespace backend
{
/** Why a request failed. statusCode is the HTTP status, 0 when no answer came,
    or the (successful) status of an answer whose body could not be used. */
struct ErrorResponse
{
    std::string message;
    int statusCode = 0;
};

/** Storage in use and allowed, in MB. */
struct QuotaInfo
{
    double used = 0.0;
    double total = 0.0;
};

struct TierLimits
{
    int maxProjects = 0;
    int maxCollabsPerProject = 0;
    double storageMB = 0.0;
};

/** The signed-in user's account state, from the user initialisation. */
struct InitializeResponse
{
    std::string userId;
    std::string status;
    bool verified = false;
    bool verificationSent = false;
    std::optional<QuotaInfo> quota;
    std::string tier;
    std::optional<TierLimits> limits;
    int projectCount = 0;
    int pendingInvitations = 0;
    std::string storageRegion;
    std::string minPluginVersion;
    std::string latestPluginVersion;
};

/** One storage grant: a SAS URL for a container or for one blob. */
struct SasTokenResponse
{
    std::string sasUrl;
    std::string containerName;
    std::string prefix;
    std::string permissions;
    std::string expiresAt;
    std::optional<QuotaInfo> quota;
};

/** The result of a copy, move, rename or delete. quota is empty when the
    answer carried none, so a caller never mistakes "not told" for 0 MB. */
struct FileOperationResponse
{
    bool success = false;
    std::string newPath;
    int itemsProcessed = 0;
    double sizeCopiedMB = 0.0;
    double sizeDeletedMB = 0.0;
    int itemsDeleted = 0;
    std::optional<QuotaInfo> quota;
};

/** The backend's word when a copy, move or rename target name is taken. */
struct ConflictResponse
{
    std::string message;
};

/** The answer to a usage report; quota is empty when the answer had none. */
struct UsageUpdateResponse
{
    bool success = false;
    std::optional<QuotaInfo> quota;
};

struct ProjectSummary
{
    std::string id;
    std::string name;
    std::string slug;
    std::string status = "active";
    double usedMB = 0.0;
    std::string role;
    std::int32_t memberCount = 0;
    std::string createdAt;
};

struct MemberSummary
{
    std::string id;
    std::string email;
    std::string displayName;
    std::string role;
    std::string status;
    std::string invitedAt;
    std::string acceptedAt;
};

struct InvitationSummary
{
    std::string projectId;
    std::string projectName;
    std::string invitedBy;
    std::string role;
    std::string invitedAt;
    std::string invitationToken;
};

/** One active QuickShare link. */
struct QuickShareSummary
{
    std::string token;
    std::string folderPath;
    std::string permissions = "read";
    std::string expiresAt;
};

/** A QuickShare link just created. */
struct QuickShareResponse
{
    std::string shareUrl;
    std::string token;
    std::string expiresAt;
    std::string permissions = "read";
};
} // namespace backend
