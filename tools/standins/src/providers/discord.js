'use strict';
// Discord's OAuth2 endpoints ("/oauth2/authorize", "/api/oauth2/token") and
// "/api/users/@me".

const { HttpError, parseJsonObject, randomAlnum, send } = require('../http-util');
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
    // alone, and a secret that is sent anyway is wrong. With one, it must come.
    checkClientSecret: (ctx, secret) => {
        const expected = clientSecretOf(ctx);
        if (secret === undefined)
            return expected === '' ? null : 'Missing client_secret';
        return secret === expected && secret !== '' ? null : 'Invalid client_secret';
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

// The secret a test set (until the next reset), else the configured one.
function clientSecretOf(ctx) {
    const set = ctx.state.discordClientSecret;
    return set !== undefined ? set : ctx.settings.discordClientSecret;
}

// POST /__test/discord-client-secret {"secret":"..."}: the application's
// secret from now until the next reset ("" for a public client).
function setClientSecret(ctx, r) {
    const body = parseJsonObject(r.body);
    if (!body || typeof body.secret !== 'string')
        throw new HttpError(400, { error: 'expected {"secret":"..."}' });
    ctx.state.discordClientSecret = body.secret;
    send(r.res, 200, { ok: true });
}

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
    { method: 'POST', path: '/__test/discord-client-secret', handler: setClientSecret },
];

module.exports = { provider: discord, routes };
