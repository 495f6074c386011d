'use strict';
// Who is calling the backend, and how much storage they have. A provider's
// access token, sent in the body as "oauthToken" with "oauthProvider", names a
// user of that provider; the backend keeps one account per provider user.

const { HttpError, randomHex } = require('../http-util');
const { accessTokenUser } = require('../providers/oauth-core');
const { TIER_LIMITS } = require('../state');

const PROVIDERS = ['google', 'microsoft', 'github', 'discord'];
const MIB = 1024 * 1024;

const unauthorized = () => new HttpError(401, { error: 'Unauthorized', message: 'Invalid or expired token' });

function requireUser(ctx, body) {
    const provider = body.oauthProvider;
    const token = body.oauthToken;
    if (typeof provider !== 'string' || typeof token !== 'string' || !PROVIDERS.includes(provider))
        throw unauthorized();
    const providerUser = accessTokenUser(ctx, provider, token);
    if (!providerUser)
        throw unauthorized();

    const key = `${provider}:${providerUser.id}`;
    let user = ctx.state.users.get(key);
    if (!user) {
        user = {
            key,
            userId: `usr_${randomHex(8)}`,
            provider,
            email: providerUser.email,
            displayName: providerUser.name,
            createdAt: new Date().toISOString(),
        };
        ctx.state.users.set(key, user);
    }
    return user;
}

function findUserById(ctx, userId) {
    for (const user of ctx.state.users.values()) {
        if (user.userId === userId)
            return user;
    }
    return null;
}

function tierLimits(ctx) {
    return TIER_LIMITS[ctx.state.config.tier];
}

// Usage is what the account's blobs take (its own areas and the projects it
// owns), plus the configured extra, so it always matches what is stored.
// Measuring lists every blob of the account, on every grant: over a scope of
// 100,000 blobs that takes the emulator longer than a client waits, so a
// benchmark of such a scope turns it off and gets the configured extra alone.
async function quotaOf(ctx, userId) {
    const { config, projects } = ctx.state;
    let bytes = 0;
    if (config.usageFromBlobs) {
        bytes += await ctx.blobs.totalBytes(`users/${userId}/`);
        for (const project of projects.values()) {
            if (project.ownerUserId === userId)
                bytes += await ctx.blobs.totalBytes(`projects/${project.id}/`);
        }
    }
    const total = config.quotaMB !== null ? config.quotaMB : tierLimits(ctx).storageMB;
    return { used: config.usedMB + bytes / MIB, total };
}

module.exports = { requireUser, findUserById, quotaOf, tierLimits, PROVIDERS, MIB };
