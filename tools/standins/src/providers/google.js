'use strict';
// Google's authorization endpoint and user information. Its code exchange and
// refresh are the backend's token proxy (backend/token-exchange.js).

const { randomToken, send } = require('../http-util');
const core = require('./oauth-core');

const GRANTED_SCOPE = 'https://www.googleapis.com/auth/userinfo.email https://www.googleapis.com/auth/userinfo.profile openid';

const google = {
    name: 'google',
    scope: 'openid email profile',
    // Google's codes carry a slash, so a client that does not decode the
    // callback's query sends a code that is refused.
    makeCode: () => `4/0${randomToken(54)}`,
    makeAccessToken: () => `ya29.${randomToken(96)}`,
    makeRefreshToken: () => `1//0${randomToken(72)}`,
    checkAuthorizeQuery: (q) =>
        (q.access_type !== undefined && !['online', 'offline'].includes(q.access_type)
            ? 'access_type must be online or offline' : null),
    callbackParams: (code, state) => [
        ['state', state], ['code', code], ['scope', GRANTED_SCOPE], ['authuser', '0'], ['prompt', 'consent']],
    deniedParams: (state) => [['error', 'access_denied'], ['state', state]],
    // Google hands out a refresh token only when access_type=offline was asked for.
    wantsRefreshToken: (grant) => grant.offline,
    tokenAnswer: (ctx, tokens) => ({
        access_token: tokens.accessToken,
        expires_in: tokens.expiresIn,
        ...(tokens.refreshToken ? { refresh_token: tokens.refreshToken } : {}),
        scope: GRANTED_SCOPE,
        token_type: 'Bearer',
        id_token: core.makeIdToken('https://accounts.google.com', ctx.settings.clientIds.google, tokens.user),
    }),
};

function userInfo(ctx, r) {
    const user = core.bearerUser(ctx, 'google', r.req);
    if (!user) {
        return send(r.res, 401, {
            error: {
                code: 401,
                message: 'Request is missing required authentication credential. Expected OAuth 2 access token.',
                status: 'UNAUTHENTICATED',
            },
        }, { 'WWW-Authenticate': 'Bearer realm="https://accounts.google.com/", error="invalid_token"' });
    }
    const [given, ...rest] = user.name.split(' ');
    return send(r.res, 200, {
        id: user.id,
        email: user.email,
        verified_email: true,
        name: user.name,
        given_name: given,
        family_name: rest.join(' '),
        picture: 'https://lh3.googleusercontent.com/a/default-user',
    });
}

const routes = [
    { method: 'GET', path: '/google/o/oauth2/v2/auth', handler: (ctx, r) => core.authorize(ctx, google, r.query, r.res) },
    { method: 'GET', path: '/google/oauth2/v2/userinfo', handler: userInfo },
];

module.exports = { provider: google, routes };
