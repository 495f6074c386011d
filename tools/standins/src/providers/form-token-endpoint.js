'use strict';
// A token endpoint that takes an application/x-www-form-urlencoded body, as
// Microsoft's and Discord's do. The provider supplies its error shape, its
// client-secret rule and its answer.

const { contentTypeIs, parseForm, send } = require('../http-util');
const core = require('./oauth-core');

function tokenEndpoint(provider) {
    return (ctx, r) => {
        const fail = (error, description, status = 400) =>
            send(r.res, status, provider.errorBody(error, description));

        if (!contentTypeIs(r.req, 'application/x-www-form-urlencoded'))
            return fail('invalid_request', 'The request body must be application/x-www-form-urlencoded');
        const form = parseForm(r.body);

        if (form.client_id !== ctx.settings.clientIds[provider.name])
            return fail('invalid_client', 'Unknown client_id', 401);
        const secretProblem = provider.checkClientSecret(ctx, form.client_secret);
        if (secretProblem)
            return fail('invalid_client', secretProblem, 401);

        if (form.grant_type === 'authorization_code') {
            const result = core.redeemCode(ctx, provider.name, {
                code: form.code,
                clientId: form.client_id,
                redirectUri: form.redirect_uri,
                codeVerifier: form.code_verifier,
            });
            if (result.error)
                return fail(result.error, result.description);
            const tokens = core.issueTokens(ctx, provider, {
                user: result.grant.user,
                clientId: form.client_id,
                scope: result.grant.scope,
                withRefresh: provider.wantsRefreshToken(result.grant),
                fromGrant: result.grant,
            });
            return send(r.res, 200, provider.tokenAnswer(ctx, tokens));
        }

        if (form.grant_type === 'refresh_token') {
            const result = core.refreshTokens(ctx, provider, {
                refreshToken: form.refresh_token,
                clientId: form.client_id,
                requestedScope: form.scope,
            });
            if (result.error)
                return fail(result.error, result.description);
            return send(r.res, 200, provider.tokenAnswer(ctx, result.tokens));
        }

        return fail('unsupported_grant_type', 'grant_type must be authorization_code or refresh_token');
    };
}

module.exports = { tokenEndpoint };
