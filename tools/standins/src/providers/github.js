'use strict';
// GitHub's authorization endpoint and REST API ("/user", "/user/emails"). Its
// code exchange is the backend's token proxy (backend/token-exchange.js).

const { randomAlnum, randomHex, send } = require('../http-util');
const core = require('./oauth-core');

const github = {
    name: 'github',
    scope: 'read:user user:email',
    makeCode: () => randomHex(10),
    makeAccessToken: () => `gho_${randomAlnum(36)}`,
    makeRefreshToken: () => `ghr_${randomAlnum(76)}`,
    callbackParams: (code, state) => [['code', code], ['state', state]],
    deniedParams: (state) => [
        ['error', 'access_denied'],
        ['error_description', 'The user has denied your application access.'],
        ['state', state]],
    wantsRefreshToken: () => false,
    tokenAnswer: (ctx, tokens) => ({
        access_token: tokens.accessToken,
        token_type: 'bearer',
        scope: 'read:user,user:email',
    }),
};

// GitHub's API refuses requests without a User-Agent before it looks at anything else.
function apiUser(ctx, r) {
    if (!r.req.headers['user-agent']) {
        send(r.res, 403, { message: 'Request forbidden by administrative rules. Please make sure your request has a User-Agent header.' });
        return null;
    }
    const user = core.bearerUser(ctx, 'github', r.req);
    if (!user)
        send(r.res, 401, { message: 'Bad credentials', documentation_url: 'https://docs.github.com/rest', status: '401' });
    return user;
}

function user(ctx, r) {
    const u = apiUser(ctx, r);
    if (!u)
        return undefined;
    return send(r.res, 200, {
        login: u.login,
        id: Number(u.id),
        node_id: `U_${Buffer.from(u.id).toString('base64url')}`,
        avatar_url: `https://avatars.githubusercontent.com/u/${u.id}?v=4`,
        type: 'User',
        name: u.name,
        email: null,
    });
}

// The no-reply address comes first: a client must pick the primary, verified one.
function emails(ctx, r) {
    const u = apiUser(ctx, r);
    if (!u)
        return undefined;
    return send(r.res, 200, [
        { email: `${u.id}+${u.login}@users.noreply.github.com`, primary: false, verified: true, visibility: null },
        { email: u.email, primary: true, verified: true, visibility: 'private' },
    ]);
}

const routes = [
    { method: 'GET', path: '/github/login/oauth/authorize', handler: (ctx, r) => core.authorize(ctx, github, r.query, r.res) },
    { method: 'GET', path: '/github/api/user', handler: user },
    { method: 'GET', path: '/github/api/user/emails', handler: emails },
];

module.exports = { provider: github, routes };
