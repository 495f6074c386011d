'use strict';
// "/api/storage/sas" and "/api/storage/update-usage".

const { HttpError, isoSeconds } = require('../http-util');
const { quotaOf } = require('./accounts');
const { checkPath, resolveScope, bad } = require('./scopes');

async function sas(ctx, r, user, body) {
    const { scope, permissions } = body;
    if (permissions !== 'read' && permissions !== 'write')
        throw bad('permissions must be read or write');
    const projectId = body.projectId === undefined ? '' : body.projectId;
    const blobPath = body.blobPath === undefined ? '' : checkPath(body.blobPath, 'blobPath', { allowTrailingSlash: true });
    const { prefix, ownerUserId } = resolveScope(ctx, user, scope, projectId, permissions);

    // A full account gets no write grant; a folder marker takes no space and still may be written.
    const isFolderMarker = blobPath.endsWith('/');
    if (permissions === 'write' && !isFolderMarker) {
        const ownerQuota = await quotaOf(ctx, ownerUserId);
        if (ownerQuota.used >= ownerQuota.total)
            throw new HttpError(403, { error: 'Quota exceeded', message: 'Storage quota exceeded', quota: ownerQuota });
    }

    const expiresAtMs = Date.now() + ctx.state.config.sasLifetimeSeconds * 1000;
    const letters = permissions === 'read' ? (blobPath ? 'r' : 'rl') : 'cw';
    const sasUrl = blobPath
        ? ctx.blobs.blobSasUrl(prefix + blobPath, letters, expiresAtMs)
        : ctx.blobs.containerSasUrl(letters, expiresAtMs);

    return {
        sasUrl,
        containerName: ctx.settings.container,
        prefix,
        permissions,
        expiresAt: isoSeconds(expiresAtMs),
        quota: await quotaOf(ctx, user.userId),
    };
}

// Usage is measured from the stored blobs, so the report is checked and
// recorded but does not move the figure by itself.
async function updateUsage(ctx, r, user, body) {
    if (typeof body.deltaMB !== 'number' || !Number.isFinite(body.deltaMB))
        throw bad('deltaMB must be a number');
    return { success: true, quota: await quotaOf(ctx, user.userId) };
}

module.exports = {
    routes: [
        { path: '/api/storage/sas', handler: sas },
        { path: '/api/storage/update-usage', handler: updateUsage },
    ],
};
