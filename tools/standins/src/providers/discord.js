'use strict';
// Discord's OAuth2 endpoints ("/oauth2/authorize", "/api/oauth2/token") and
// "/api/users/@me".

const { randomAlnum, send } = require('../http-util');
const core = require('./oauth-core');
const { tokenEndpoint } = require('./form-token-endpoint');

const discord = {
    name: 'discord',
    scope: 'identify email',
    makeCode: () => randomAlnum(30),
    makeAccessToken: () => randomAlnum(30),
    makeRefreshToken: () => randomAlnum(30),
    callbackParams: (code, state) => [['code', code], ['state', state]],
    deniedParams: (state) => [
        ['error', 'access_denied'],
        ['error_description', 'The resource owner or authorization server denied the request'],
        ['state', state]],
    wantsRefreshToken: () => true,
    // Without a configured secret the application is a public client: PKCE
    // alone, and a secret that is sent anyway is wrong.
    checkClientSecret: (ctx, secret) => {
        if (secret === undefined)
            return null;
        return secret === ctx.settings.discordClientSecret && secret !== '' ? null : 'Invalid client_secret';
    },
    errorBody: (error, description) => ({ error, error_description: description }),
    tokenAnswer: (ctx, tokens) => ({
        token_type: 'Bearer',
        access_token: tokens.accessToken,
        expires_in: tokens.expiresIn,
        refresh_token: tokens.refreshToken,
        scope: 'identify email',
    }),
};

function me(ctx, r) {
    const user = core.bearerUser(ctx, 'discord', r.req);
    if (!user)
        return send(r.res, 401, { message: '401: Unauthorized', code: 0 });
    return send(r.res, 200, {
        id: user.id,
        username: user.login.toLowerCase(),
        avatar: null,
        discriminator: '0',
        public_flags: 0,
        flags: 0,
        banner: null,
        accent_color: null,
        global_name: user.name,
        avatar_decoration_data: null,
        banner_color: null,
        mfa_enabled: false,
        locale: 'en-US',
        premium_type: 0,
        email: user.email,
        verified: true,
    });
}

const routes = [
    { method: 'GET', path: '/discord/oauth2/authorize', handler: (ctx, r) => core.authorize(ctx, discord, r.query, r.res) },
    { method: 'POST', path: '/discord/api/oauth2/token', handler: tokenEndpoint(discord) },
    { method: 'GET', path: '/discord/api/users/@me', handler: me },
];

module.exports = { provider: discord, routes };
