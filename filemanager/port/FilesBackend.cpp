/*
 * Each request method captures its arguments and a user-bound success callback in a lambda and
 * hands it to send. send fails at once when there is no client; otherwise backend::sendAs runs the
 * lambda with the provider, the token and a failure handler, and the lambda calls the matching
 * BackendClient method. Success and conflict callbacks are wrapped with whileSignedIn at the
 * moment the method is called, for the user it was given. Copy, move, rename and delete also pass
 * the success callback through doneOnlyIfSaidSo, so a successful status whose answer lacks
 * "success": true turns into an error. A ScopeKey becomes a wire name and project id only inside
 * these lambdas.
 */
#include "FilesBackend.h"

#include <UserRequests.h>

namespace filemanager
{
namespace
{
/** A success callback that reaches nobody once its user has ended. */
template <typename Callback>
Callback forUser (const backend::UserRef& user, Callback callback)
{
    if (! callback)
        return callback;   // an empty one stays empty: BackendClient reads that as "none"
    return backend::whileSignedIn (user, std::move (callback));
}

/** A copy, move, rename or delete whose successful status comes with an
    answer that does not say "success": true did nothing: it goes to failed,
    so no command shows it as done nor reloads the pages for it. An empty
    done stays empty. */
BackendClient::FileOperationCallback doneOnlyIfSaidSo (BackendClient::FileOperationCallback done, BackendClient::ErrorCallback failed)
{
    // With no done there is nothing to gate: the answer's success flag is not checked, and an
    // answer without it reaches no callback.
    if (! done)
        return done;
    return [done = std::move (done), failed = std::move (failed)] (const BackendClient::FileOperationResponse& response)
    {
        // The error carries 200, the status the answer came with; with no failure callback the
        // answer is dropped.
        if (response.success)
            done (response);
        else if (failed)
            failed ({ "the server did not complete the operation", 200 });
    };
}

/** The project a request names: the item's, else the destination's. */
const std::string& projectOf (const ScopeKey& from, const ScopeKey& to)
{
    // A move from a personal scope into project P sends P's id; a copy from project A to a
    // personal scope sends A's.
    return from.isProject() ? from.projectId : to.projectId;
}
} // namespace

FilesBackend::FilesBackend (std::shared_ptr<BackendClient> backendClient)
    : client (std::move (backendClient))
{
}

template <typename Call>
void FilesBackend::send (const backend::UserRef& user, ErrorCallback onError, Call call) const
{
    // Code 0: no request went out, so there is no HTTP status.
    if (client == nullptr)
    {
        if (onError)
            onError ({ "Backend client not initialized", 0 });
        return;
    }

    // The shared_ptr is captured by copy, so the BackendClient lives as long as the pending
    // lambda, even if this FilesBackend is gone by then.
    backend::sendAs (user, [client = client, call = std::move (call)]
                           (const std::string& provider, const std::string& token, backend::ErrorHandler failed)
    {
        // failed is the handler sendAs supplies, passed straight to the client method.
        call (*client, provider, token, std::move (failed));
    }, std::move (onError));
}

//==============================================================================
void FilesBackend::listProjects (const backend::UserRef& user, ListCallback<BackendClient::ProjectSummary> onSuccess,
                                 ErrorCallback onError) const
{
    // forUser runs here, at the call, so the callback is bound to this user and not to whoever is
    // signed in when the answer comes.
    send (user, std::move (onError), [done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        c.listProjects (provider, token, done, std::move (failed));
    });
}

void FilesBackend::updateProject (const backend::UserRef& user, const std::string& projectId, const std::string& name,
                                  BackendClient::ProjectCallback onSuccess, ErrorCallback onError) const
{
    // projectId and name are captured by value because the lambda may run after the caller's
    // strings are gone.
    send (user, std::move (onError), [projectId, name, done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        c.updateProject (provider, token, projectId, name, done, std::move (failed));
    });
}

void FilesBackend::deleteProject (const backend::UserRef& user, const std::string& projectId,
                                  FlagCallback onSuccess, ErrorCallback onError) const
{
    send (user, std::move (onError), [projectId, done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        c.deleteProject (provider, token, projectId, done, std::move (failed));
    });
}

//==============================================================================
void FilesBackend::moveOrCopy (const backend::UserRef& user, const Transfer& transfer, const std::string& conflictResolution,
                               BackendClient::FileOperationCallback onSuccess, BackendClient::ConflictCallback onConflict,
                               ErrorCallback onError) const
{
    send (user, std::move (onError), [transfer, conflictResolution, done = forUser (user, std::move (onSuccess)),
                                      conflict = forUser (user, std::move (onConflict))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        // A member-function pointer picks copyItem or moveItem; both take the same arguments, the
        // destination's wire name last.
        const auto call = transfer.isCopy ? &BackendClient::copyItem : &BackendClient::moveItem;
        (c.*call) (provider, token, transfer.from.wireName(), projectOf (transfer.from, transfer.to), transfer.sourcePath,
                   transfer.destinationFolder, transfer.isFolder, conflictResolution, doneOnlyIfSaidSo (done, failed), conflict,
                   failed, transfer.to.wireName());
    });
}

void FilesBackend::renameItem (const backend::UserRef& user, const ScopeKey& scope, const std::string& sourcePath,
                               const std::string& newName, bool isFolder, BackendClient::FileOperationCallback onSuccess,
                               BackendClient::ConflictCallback onConflict, ErrorCallback onError) const
{
    send (user, std::move (onError), [scope, sourcePath, newName, isFolder, done = forUser (user, std::move (onSuccess)),
                                      conflict = forUser (user, std::move (onConflict))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        // failed is copied twice, once into the success gate for answers without "success": true
        // and once as the failure handler, so it is not moved.
        c.renameItem (provider, token, scope.wireName(), scope.projectId, sourcePath, newName, isFolder,
                      doneOnlyIfSaidSo (done, failed), conflict, failed);
    });
}

void FilesBackend::deleteItem (const backend::UserRef& user, const ScopeKey& scope, const std::string& path, bool isFolder,
                               BackendClient::FileOperationCallback onSuccess, ErrorCallback onError) const
{
    send (user, std::move (onError), [scope, path, isFolder, done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        // A delete has no conflict callback; only the success gate and the failure handler are
        // passed.
        c.deleteItem (provider, token, scope.wireName(), scope.projectId, path, isFolder, doneOnlyIfSaidSo (done, failed), failed);
    });
}

//==============================================================================
void FilesBackend::createQuickShare (const backend::UserRef& user, const std::string& folderPath, const std::string& permissions,
                                     std::function<void (const BackendClient::QuickShareResponse&)> onSuccess,
                                     ErrorCallback onError) const
{
    // The QuickShare calls take a plain folder path and no scope or project id.
    send (user, std::move (onError), [folderPath, permissions, done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        c.createQuickShare (provider, token, folderPath, permissions, done, std::move (failed));
    });
}

void FilesBackend::listQuickShares (const backend::UserRef& user, ListCallback<BackendClient::QuickShareSummary> onSuccess,
                                    ErrorCallback onError) const
{
    // Every list request goes through the same send path, so with no client onError runs at once
    // and nothing is sent.
    send (user, std::move (onError), [done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        c.listQuickShares (provider, token, done, std::move (failed));
    });
}

void FilesBackend::revokeQuickShare (const backend::UserRef& user, const std::string& shareToken,
                                     FlagCallback onSuccess, ErrorCallback onError) const
{
    // shareToken is the link's token, a separate argument from the user's token that sendAs
    // supplies.
    send (user, std::move (onError), [shareToken, done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        c.revokeQuickShare (provider, token, shareToken, done, std::move (failed));
    });
}

void FilesBackend::sendQuickShareEmail (const backend::UserRef& user, const std::string& shareToken,
                                        const std::string& recipientEmail, FlagCallback onSuccess, ErrorCallback onError) const
{
    send (user, std::move (onError), [shareToken, recipientEmail, done = forUser (user, std::move (onSuccess))]
                                     (BackendClient& c, const std::string& provider, const std::string& token, ErrorCallback failed)
    {
        c.sendQuickShareEmail (provider, token, shareToken, recipientEmail, done, std::move (failed));
    });
}
} // namespace filemanager
