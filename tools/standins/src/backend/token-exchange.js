'use strict';
// "/api/auth/token-exchange": the backend's token proxy for Google and GitHub.
// The backend holds those registrations, so the plug-in sends no client id; the
// proxy redeems codes against the provider fakes' own records.

const { contentTypeIs, parseJsonObject, send } = require('../http-util');
const core = require('../providers/oauth-core');
const { provider: google } = require('../providers/google');
const { provider: github } = require('../providers/github');

const PROXIED = { google, github };

function tokenExchange(ctx, r) {
    const fail = (error, description, status = 400) =>
        send(r.res, status, { error, error_description: description });

    if (!contentTypeIs(r.req, 'application/json'))
        return fail('invalid_request', 'Content-Type must be application/json', 415);
    const body = parseJsonObject(r.body);
    if (!body)
        return fail('invalid_request', 'The body must be a JSON object');
    const provider = PROXIED[body.provider];
    if (!provider)
        return fail('unsupported_provider', 'provider must be google or github');
    const clientId = ctx.settings.clientIds[provider.name];

    if (body.grant_type === 'authorization_code') {
        const result = core.redeemCode(ctx, provider.name, {
            code: body.code, clientId, redirectUri: body.redirect_uri, codeVerifier: body.code_verifier,
        });
        if (result.error)
            return fail(result.error, result.description);
        const tokens = core.issueTokens(ctx, provider, {
            user: result.grant.user,
            clientId,
            scope: result.grant.scope,
            withRefresh: provider.wantsRefreshToken(result.grant),
            fromGrant: result.grant,
        });
        return send(r.res, 200, provider.tokenAnswer(ctx, tokens));
    }

    if (body.grant_type === 'refresh_token' && provider === google) {
        const result = core.refreshTokens(ctx, provider, { refreshToken: body.refresh_token, clientId });
        if (result.error)
            return fail(result.error, result.description);
        return send(r.res, 200, provider.tokenAnswer(ctx, result.tokens));
    }

    return fail('unsupported_grant_type', `grant_type is not supported for ${provider.name}`);
}

module.exports = {
    routes: [{ method: 'POST', path: '/api/auth/token-exchange', handler: tokenExchange }],
};
