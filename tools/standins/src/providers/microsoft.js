'use strict';
// Microsoft's identity platform (common tenant, v2.0) for a public client, and
// Microsoft Graph's "/v1.0/me".

const crypto = require('node:crypto');
const { randomToken, send } = require('../http-util');
const core = require('./oauth-core');
const { tokenEndpoint } = require('./form-token-endpoint');

const AADSTS = {
    invalid_request: 900144,
    invalid_grant: 70008,
    invalid_client: 700016,
    invalid_scope: 70011,
    unsupported_grant_type: 70003,
};

const microsoft = {
    name: 'microsoft',
    scope: 'openid profile email offline_access User.Read',
    makeCode: () => `M.C5_BAY.2.U.${randomToken(48)}`,
    makeAccessToken: () => `EwB${randomToken(120)}`,
    makeRefreshToken: () => `M.C5_BAY.0.U.${randomToken(96)}`,
    checkAuthorizeQuery: (q) =>
        (q.response_mode !== undefined && q.response_mode !== 'query' ? 'response_mode must be query' : null),
    callbackParams: (code, state) => [['code', code], ['state', state]],
    deniedParams: (state) => [
        ['error', 'access_denied'],
        ['error_description', 'The user has denied access to the scope requested by the client application.'],
        ['state', state]],
    // A refresh token only comes with offline_access.
    wantsRefreshToken: (grant) => grant.scope.split(/\s+/).includes('offline_access'),
    // A public client holds no secret; the identity platform refuses one.
    checkClientSecret: (ctx, secret) =>
        (secret !== undefined ? "AADSTS700025: Client is public so neither 'client_assertion' nor 'client_secret' should be presented." : null),
    errorBody: (error, description) => ({
        error,
        error_description: `AADSTS${AADSTS[error] || 90000}: ${description}`,
        error_codes: [AADSTS[error] || 90000],
        timestamp: new Date().toISOString().replace('T', ' ').replace(/\.\d+Z$/, 'Z'),
        trace_id: crypto.randomUUID(),
        correlation_id: crypto.randomUUID(),
    }),
    tokenAnswer: (ctx, tokens) => ({
        token_type: 'Bearer',
        scope: 'User.Read profile openid email',
        expires_in: tokens.expiresIn,
        ext_expires_in: tokens.expiresIn,
        access_token: tokens.accessToken,
        ...(tokens.refreshToken ? { refresh_token: tokens.refreshToken } : {}),
        id_token: core.makeIdToken('https://login.microsoftonline.com/9188040d-6c67-4c5b-b112-36a304b66dad/v2.0',
                                   ctx.settings.clientIds.microsoft, tokens.user),
    }),
};

function me(ctx, r) {
    const user = core.bearerUser(ctx, 'microsoft', r.req);
    if (!user) {
        return send(r.res, 401, {
            error: {
                code: 'InvalidAuthenticationToken',
                message: 'Access token is empty or not valid.',
                innerError: { date: new Date().toISOString(), 'request-id': crypto.randomUUID() },
            },
        });
    }
    const [given, ...rest] = user.name.split(' ');
    return send(r.res, 200, {
        '@odata.context': 'https://graph.microsoft.com/v1.0/$metadata#users/$entity',
        businessPhones: [],
        displayName: user.name,
        givenName: given,
        jobTitle: null,
        mail: user.email,
        mobilePhone: null,
        officeLocation: null,
        preferredLanguage: null,
        surname: rest.join(' '),
        userPrincipalName: user.email,
        id: user.id,
    });
}

const routes = [
    { method: 'GET', path: '/microsoft/common/oauth2/v2.0/authorize', handler: (ctx, r) => core.authorize(ctx, microsoft, r.query, r.res) },
    { method: 'POST', path: '/microsoft/common/oauth2/v2.0/token', handler: tokenEndpoint(microsoft) },
    { method: 'GET', path: '/microsoft/graph/v1.0/me', handler: me },
];

module.exports = { provider: microsoft, routes };
