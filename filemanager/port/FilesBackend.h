#pragma once

#include "ScopeKey.h"

#include <BackendClient.h>
#include <SignedInUser.h>

#include <memory>
#include <string>
#include <vector>

namespace filemanager
{
/** The backend requests of the Files page and its commands, each made for the
    user it is given: the request carries that user's token of the moment it
    is sent, a token refused with 401 is renewed once (with every request
    refused meanwhile) and the request sent again, and nothing is sent for a
    null or ended user. An answer that arrives after its user has ended
    reaches neither callback.

    The scope is a ScopeKey here and text only in the request: its wire name
    and project id are written once, in these calls.

    A copyable value over the page's BackendClient. Message thread; the
    callbacks run there, and never inside the call. */
class FilesBackend
{
public:
    using ErrorCallback = BackendClient::ErrorCallback;
    using FlagCallback = BackendClient::FlagCallback;
    template <typename Record>
    using ListCallback = BackendClient::ListCallback<Record>;

    explicit FilesBackend (std::shared_ptr<BackendClient> client);

    /** False without a client (tests of the commands' refusals). */
    bool hasClient() const noexcept { return client != nullptr; }

    //==============================================================================
    void listProjects (const backend::UserRef& user, ListCallback<BackendClient::ProjectSummary> onSuccess,
                       ErrorCallback onError) const;
    void updateProject (const backend::UserRef& user, const std::string& projectId, const std::string& name,
                        BackendClient::ProjectCallback onSuccess, ErrorCallback onError) const;
    void deleteProject (const backend::UserRef& user, const std::string& projectId,
                        FlagCallback onSuccess, ErrorCallback onError) const;

    //==============================================================================
    /** What a move or a copy takes: the item in from, the folder in to. */
    struct Transfer
    {
        bool isCopy = false;
        ScopeKey from, to;
        std::string sourcePath, destinationFolder;
        bool isFolder = false;
    };

    // Copy, move, rename and delete: onSuccess only when the answer says
    // "success": true; a successful status without it goes to onError.

    /** conflictResolution: "" (a taken name answers 409), "replace" or "keepBoth". */
    void moveOrCopy (const backend::UserRef& user, const Transfer& transfer, const std::string& conflictResolution,
                     BackendClient::FileOperationCallback onSuccess, BackendClient::ConflictCallback onConflict,
                     ErrorCallback onError) const;
    void renameItem (const backend::UserRef& user, const ScopeKey& scope, const std::string& sourcePath,
                     const std::string& newName, bool isFolder, BackendClient::FileOperationCallback onSuccess,
                     BackendClient::ConflictCallback onConflict, ErrorCallback onError) const;
    void deleteItem (const backend::UserRef& user, const ScopeKey& scope, const std::string& path, bool isFolder,
                     BackendClient::FileOperationCallback onSuccess, ErrorCallback onError) const;

    //==============================================================================
    void createQuickShare (const backend::UserRef& user, const std::string& folderPath, const std::string& permissions,
                           std::function<void (const BackendClient::QuickShareResponse&)> onSuccess,
                           ErrorCallback onError) const;
    void listQuickShares (const backend::UserRef& user, ListCallback<BackendClient::QuickShareSummary> onSuccess,
                          ErrorCallback onError) const;
    void revokeQuickShare (const backend::UserRef& user, const std::string& shareToken,
                           FlagCallback onSuccess, ErrorCallback onError) const;
    void sendQuickShareEmail (const backend::UserRef& user, const std::string& shareToken,
                              const std::string& recipientEmail, FlagCallback onSuccess, ErrorCallback onError) const;

private:
    /** Sends through the client for user; call gets the client, the provider
        name, the token and the failure handler to pass on. */
    template <typename Call>
    void send (const backend::UserRef& user, ErrorCallback onError, Call call) const;

    std::shared_ptr<BackendClient> client;
};
} // namespace filemanager
