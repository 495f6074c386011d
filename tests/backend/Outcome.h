/*
 * Collects what a backend request's callbacks did into an Outcome, so a test can check a whole
 * answer as one line of text. The factories success, flagSuccess, error and conflict each return a
 * callback that captures an Outcome by reference and calls record, so that Outcome must stay alive
 * until the request's callback has run. The describe overloads turn each record type into
 * slash-separated fields, and the vector overload adds the element count in front. summary then
 * joins kind, status and detail into the string the tests compare against.
 */
#pragma once

#include "BackendClient.h"

#include <juce_events/juce_events.h>

#include <string>
#include <vector>

namespace backendtests
{
/** What a request's callbacks did: how often any of them ran, which one ran
    last ("success", "conflict" or "error"), what it got (rendered as text)
    and whether every call came on the message thread. */
struct Outcome
{
    // Counts every callback that ran, so a request answered twice or not at all shows up as a
    // count other than 1.
    int calls = 0;
    std::string kind;
    std::string detail;
    // Stays -1 unless an error callback records one; success and conflict callbacks leave it at
    // -1.
    int status = -1;
    bool allOnMessageThread = true;

    void record (std::string kindToRecord, std::string detailToRecord, int statusToRecord = -1)
    {
        ++calls;
        kind = std::move (kindToRecord);
        detail = std::move (detailToRecord);
        status = statusToRecord;
        // Once any call runs off the message thread, or runs when no MessageManager exists, the
        // flag is cleared and later calls never set it back.
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm == nullptr || ! mm->isThisTheMessageThread())
            allOnMessageThread = false;
    }

    /** "success:<detail>", "conflict:<detail>" or "error:<status>:<detail>". */
    std::string summary() const
    {
        // Only errors include the status, e.g. kind error, status 404 and detail Project not found
        // give error:404:Project not found.
        return kind == "error" ? kind + ":" + std::to_string (status) + ":" + detail : kind + ":" + detail;
    }
};

inline std::string quotaText (const std::optional<backend::QuotaInfo>& q)
{
    // Formats through juce::String, so the tests can expect 0/200 and 0.00390625/200; an empty
    // optional gives none.
    return q ? juce::String (q->used).toStdString() + "/" + juce::String (q->total).toStdString() : std::string ("none");
}

inline std::string describe (bool b) { return b ? "true" : "false"; }
inline std::string describe (const std::string& s) { return s; }
inline std::string describe (const backend::ProjectSummary& p)
{
    return "project:" + p.id + "/" + p.name + "/" + p.status + "/" + p.role + "/" + std::to_string (p.memberCount);
}
inline std::string describe (const backend::MemberSummary& m) { return "member:" + m.id + "/" + m.email + "/" + m.role + "/" + m.status; }
inline std::string describe (const backend::InvitationSummary& i) { return "inv:" + i.projectId + "/" + i.projectName + "/" + i.invitedBy + "/" + i.invitationToken; }
inline std::string describe (const backend::QuickShareSummary& s) { return "qs:" + s.token + "/" + s.folderPath + "/" + s.permissions; }
inline std::string describe (const backend::QuickShareResponse& q) { return "share:" + q.shareUrl + "/" + q.token + "/" + q.permissions + "/" + q.expiresAt; }
inline std::string describe (const backend::InitializeResponse& r)
{
    return "init:" + r.userId + "/" + r.tier + "/" + describe (r.verified) + "/quota=" + quotaText (r.quota)
           + "/limits=" + (r.limits ? std::to_string (r.limits->maxProjects) : std::string ("none"))
           + "/" + r.storageRegion + "/" + r.minPluginVersion;
}
inline std::string describe (const backend::SasTokenResponse& g)
{
    return "sas:" + g.sasUrl + "/" + g.containerName + "/" + g.prefix + "/" + g.permissions + "/quota=" + quotaText (g.quota);
}
inline std::string describe (const backend::FileOperationResponse& f)
{
    return "fileop:" + describe (f.success) + "/" + f.newPath + "/" + std::to_string (f.itemsProcessed) + "/quota=" + quotaText (f.quota);
}
inline std::string describe (const backend::UsageUpdateResponse& u) { return "usage:" + describe (u.success) + "/quota=" + quotaText (u.quota); }

template <typename Record>
std::string describe (const std::vector<Record>& list)
{
    // Puts the count first, so an empty list reads list0 and two records read list2|a|b.
    std::string out = "list" + std::to_string (list.size());
    for (const auto& r : list)
        out += "|" + describe (r);
    return out;
}

/** An onSuccess for any record type. */
template <typename Value>
std::function<void (const Value&)> success (Outcome& o)
{
    // Captures o by reference, so o must outlive the request until its callback has run.
    return [&o] (const Value& v) { o.record ("success", describe (v)); };
}

// For requests whose success callback takes a bool, which is recorded as true or false.
inline std::function<void (bool)> flagSuccess (Outcome& o)
{
    return [&o] (bool v) { o.record ("success", describe (v)); };
}

inline BackendClient::ErrorCallback error (Outcome& o)
{
    // Keeps both the server's message and its status code, so summary can show both.
    return [&o] (const BackendClient::ErrorResponse& e) { o.record ("error", e.message, e.statusCode); };
}

inline BackendClient::ConflictCallback conflict (Outcome& o)
{
    // A conflict records only its message, so status stays -1 and summary leaves it out.
    return [&o] (const BackendClient::ConflictResponse& c) { o.record ("conflict", c.message); };
}
} // namespace backendtests
