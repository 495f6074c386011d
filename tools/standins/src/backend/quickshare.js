'use strict';
// QuickShare links: temporary web links to a folder of the user's "shared" area.

const { HttpError, randomToken, isoSeconds } = require('../http-util');
const { checkPath, bad } = require('./scopes');

const SHARE_LIFETIME_MS = 24 * 60 * 60 * 1000;
const notFound = () => new HttpError(404, { error: 'Not found', message: 'Share not found' });

const isActive = (share) => !share.revoked && Date.now() < share.expiresAtMs;

function ownActiveShare(ctx, user, token) {
    if (typeof token !== 'string' || token === '')
        throw bad('token is required');
    const share = ctx.state.shares.get(token);
    if (!share || share.ownerUserId !== user.userId || !isActive(share))
        throw notFound();
    return share;
}

function isEmailAddress(text) {
    return typeof text === 'string' && /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text);
}

// A share never outlives its folder: moving, renaming or deleting it ends the
// link, unless a test turned that off to see the client revoke by itself.
function revokeSharesUnder(ctx, user, path) {
    if (!ctx.state.config.endSharesWithFolder)
        return;
    for (const share of ctx.state.shares.values()) {
        if (share.ownerUserId === user.userId && (share.folderPath === path || share.folderPath.startsWith(`${path}/`)))
            share.revoked = true;
    }
}

async function create(ctx, r, user, body) {
    const folderPath = checkPath(body.folderPath, 'folderPath');
    if (body.permissions !== 'read' && body.permissions !== 'readwrite')
        throw bad('permissions must be read or readwrite');
    if ((await ctx.blobs.list(`users/${user.userId}/shared/${folderPath}/`)).length === 0)
        throw new HttpError(404, { error: 'Not found', message: 'The folder does not exist' });

    const token = randomToken(24);
    const share = {
        token,
        ownerUserId: user.userId,
        folderPath,
        permissions: body.permissions,
        expiresAtMs: Date.now() + SHARE_LIFETIME_MS,
        revoked: false,
    };
    ctx.state.shares.set(token, share);
    return {
        shareUrl: `${ctx.settings.backendUrl}/quickshare/${token}`,
        token,
        expiresAt: isoSeconds(share.expiresAtMs),
        permissions: share.permissions,
    };
}

function list(ctx, r, user) {
    const shares = [...ctx.state.shares.values()]
        .filter((s) => s.ownerUserId === user.userId && isActive(s))
        .map((s) => ({ token: s.token, folderPath: s.folderPath, permissions: s.permissions, expiresAt: isoSeconds(s.expiresAtMs) }));
    return { shares };
}

function revoke(ctx, r, user, body) {
    ownActiveShare(ctx, user, body.token).revoked = true;
    return { success: true };
}

function sendEmail(ctx, r, user, body) {
    const share = ownActiveShare(ctx, user, body.token);
    if (!isEmailAddress(body.recipientEmail))
        throw bad('recipientEmail is not an e-mail address');
    ctx.state.sentEmails.push({ kind: 'quickshare', to: body.recipientEmail, token: share.token });
    return { success: true };
}

module.exports = {
    revokeSharesUnder,
    isEmailAddress,
    routes: [
        { path: '/api/quickshare/create', handler: create },
        { path: '/api/quickshare/list', handler: list },
        { path: '/api/quickshare/revoke', handler: revoke },
        { path: '/api/quickshare/send-email', handler: sendEmail },
    ],
};
