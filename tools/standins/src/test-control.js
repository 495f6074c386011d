'use strict';
// Controls for tests, under "/__test/", a path no client of the real services
// uses: reset, configure, inject faults, read what clients sent, and hand out
// a signed-in token without a browser.

const { HttpError, parseJsonObject, send } = require('./http-util');
const { newState, applyConfig } = require('./state');
const core = require('./providers/oauth-core');
const { takeSigningInUser } = require('./providers/identity');

const PROVIDERS = Object.fromEntries(['google', 'github', 'microsoft', 'discord']
    .map((name) => [name, require(`./providers/${name}`).provider]));

function jsonBody(r) {
    const body = r.body.length === 0 ? {} : parseJsonObject(r.body);
    if (!body)
        throw new HttpError(400, { error: 'expected a JSON object' });
    return body;
}

async function reset(ctx, r) {
    ctx.state = newState();
    ctx.log.clear();
    ctx.faults.clear();
    await ctx.blobs.removeAll();
    send(r.res, 200, { ok: true });
}

function configure(ctx, r) {
    send(r.res, 200, { config: applyConfig(ctx.state, jsonBody(r)) });
}

function addFault(ctx, r) {
    ctx.faults.add(jsonBody(r));
    send(r.res, 200, { ok: true, pending: ctx.faults.pending.length });
}

function requests(ctx, r) {
    send(r.res, 200, { requests: ctx.log.find(r.query.get('path')) });
}

function clearRequests(ctx, r) {
    ctx.log.clear();
    send(r.res, 200, { ok: true });
}

// A provider token as a finished sign-in would have it, for tests of the
// backend and of blob storage that do not go through a browser.
function issueToken(ctx, r) {
    const body = jsonBody(r);
    const provider = PROVIDERS[body.provider];
    if (!provider)
        throw new HttpError(400, { error: 'provider must be google, github, microsoft or discord' });
    // The user named here, or the default one; a next user configured for a
    // browser sign-in stays waiting for it.
    const waiting = ctx.state.config.nextUser;
    applyConfig(ctx.state, { nextUser: body.user === undefined ? null : body.user });
    const user = takeSigningInUser(ctx.state, provider.name);
    ctx.state.config.nextUser = waiting;
    const tokens = core.issueTokens(ctx, provider, {
        user,
        clientId: ctx.settings.clientIds[provider.name],
        scope: provider.scope,
        withRefresh: provider.name !== 'github',
    });
    send(r.res, 200, {
        provider: provider.name,
        access_token: tokens.accessToken,
        refresh_token: tokens.refreshToken || null,
        expires_in: tokens.expiresIn,
        user,
    });
}

const routes = [
    { method: 'POST', path: '/__test/reset', handler: reset },
    { method: 'POST', path: '/__test/configure', handler: configure },
    { method: 'GET', path: '/__test/config', handler: (ctx, r) => send(r.res, 200, { config: ctx.state.config }) },
    { method: 'POST', path: '/__test/fault', handler: addFault },
    { method: 'GET', path: '/__test/requests', handler: requests },
    { method: 'DELETE', path: '/__test/requests', handler: clearRequests },
    { method: 'POST', path: '/__test/issue-token', handler: issueToken },
    { method: 'GET', path: '/__test/emails', handler: (ctx, r) => send(r.res, 200, { emails: ctx.state.sentEmails }) },
];

module.exports = { routes };
