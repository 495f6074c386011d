'use strict';
// The account endpoints: user initialisation, verification e-mail, account
// deletion, and the two subscription addresses (checkout, billing portal).

const { HttpError, randomToken, sendHtml } = require('../http-util');
const { quotaOf, tierLimits } = require('./accounts');
const { bad, forbidden } = require('./scopes');
const { pendingInvitationCount, projectCount, removeAccountFromProjects } = require('./projects');

function checkText(value, what) {
    if (typeof value !== 'string')
        throw bad(`${what} must be a string`);
    return value;
}

async function initialize(ctx, r, user, body) {
    checkText(body.email, 'email');
    checkText(body.displayName, 'displayName');
    user.pluginVersion = checkText(body.pluginVersion, 'pluginVersion');
    if (body.displayName !== '')
        user.displayName = body.displayName;

    const { config } = ctx.state;
    const limits = tierLimits(ctx);
    return {
        userId: user.userId,
        status: 'active',
        verified: config.verified,
        verificationSent: !config.verified,
        quota: await quotaOf(ctx, user.userId),
        tier: config.tier,
        limits: { maxProjects: limits.maxProjects, maxCollabsPerProject: limits.maxCollabsPerProject, storageMB: limits.storageMB },
        projectCount: projectCount(ctx, user),
        pendingInvitations: pendingInvitationCount(ctx, user),
        storageRegion: 'eu',
        minPluginVersion: config.minPluginVersion,
        latestPluginVersion: config.latestPluginVersion,
    };
}

function sendVerification(ctx, r, user, body) {
    if (body.userId !== user.userId)
        throw forbidden('userId does not belong to this account');
    checkText(body.email, 'email');
    checkText(body.displayName, 'displayName');
    if (ctx.state.config.verified)
        throw bad('The e-mail address is already verified');
    ctx.state.sentEmails.push({ kind: 'verification', to: user.email });
    return { success: true, message: 'Verification email sent' };
}

async function deleteAccount(ctx, r, user) {
    for (const blob of await ctx.blobs.list(`users/${user.userId}/`))
        await ctx.blobs.remove(blob.name);
    await removeAccountFromProjects(ctx, user);
    for (const [token, share] of ctx.state.shares) {
        if (share.ownerUserId === user.userId)
            ctx.state.shares.delete(token);
    }
    ctx.state.users.delete(user.key);
    return { success: true, message: 'Account deleted' };
}

function checkout(ctx, r, user, body) {
    if (body.tier !== 'starter' && body.tier !== 'pro')
        throw bad('tier must be starter or pro');
    return { checkoutUrl: `${ctx.settings.backendUrl}/billing/checkout/${body.tier}/${randomToken(16)}` };
}

function portal(ctx) {
    if (ctx.state.config.tier === 'free')
        throw new HttpError(404, { error: 'No subscription', message: 'There is no subscription to manage on the free plan' });
    return { portalUrl: `${ctx.settings.backendUrl}/billing/portal/${randomToken(16)}` };
}

// The pages behind the two addresses, for the browser the plug-in opens.
function billingPage(ctx, r) {
    const isCheckout = r.path.startsWith('/billing/checkout/');
    sendHtml(r.res, 200, isCheckout ? 'Checkout (local stand-in)' : 'Billing portal (local stand-in)',
             'Nothing is charged here. Change the tier through the test controls.');
}

module.exports = {
    routes: [
        { path: '/api/user/initialize', handler: initialize },
        { path: '/api/user/send-verification', handler: sendVerification },
        { path: '/api/user/delete', handler: deleteAccount },
        { path: '/api/subscription/checkout', handler: checkout },
        { path: '/api/subscription/portal', handler: portal },
    ],
    pageRoutes: [
        { method: 'GET', prefix: '/billing/checkout/', handler: billingPage },
        { method: 'GET', prefix: '/billing/portal/', handler: billingPage },
    ],
};
