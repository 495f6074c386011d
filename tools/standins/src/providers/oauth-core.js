'use strict';
// The parts of an OAuth 2.0 authorization server that the four provider fakes
// share: the authorization endpoint with S256 PKCE, single-use short-lived
// codes, tokens with rotation on refresh, and bearer checks.

const crypto = require('node:crypto');
const { randomToken, redirect, sendHtml } = require('../http-util');
const { takeSigningInUser } = require('./identity');

const VERIFIER_PATTERN = /^[A-Za-z0-9\-._~]{43,128}$/;
const CHALLENGE_PATTERN = /^[A-Za-z0-9\-_]{43}$/;

function s256(verifier) {
    return crypto.createHash('sha256').update(verifier, 'ascii').digest('base64url');
}

function scopeSet(scope) {
    return new Set(String(scope || '').split(/\s+/).filter(Boolean));
}

function sameScope(a, b) {
    const sa = scopeSet(a);
    const sb = scopeSet(b);
    return sa.size === sb.size && [...sa].every((s) => sb.has(s));
}

function withQuery(base, pairs) {
    const query = pairs
        .filter(([, v]) => v !== undefined)
        .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v)}`)
        .join('&');
    return base + (base.includes('?') ? '&' : '?') + query;
}

/* The authorization endpoint. A bad client id or redirect URI is shown to the
   user and never redirected (the redirect target is not trusted then); every
   other problem goes back to the callback as an error with the state. */
function authorize(ctx, provider, query, res) {
    const { state: store, settings } = ctx;
    const q = Object.fromEntries(query);

    if (q.client_id !== settings.clientIds[provider.name])
        return sendHtml(res, 400, 'invalid_client', `The OAuth client was not found (${provider.name}).`);
    if (q.redirect_uri !== settings.redirectUri)
        return sendHtml(res, 400, 'redirect_uri_mismatch', 'The redirect URI in the request does not match the registered one.');

    const fail = (error, description) => redirect(res, withQuery(settings.redirectUri, [
        ['error', error], ['error_description', description], ['state', q.state]]));

    if (q.response_type !== 'code')
        return fail('unsupported_response_type', 'response_type must be code');
    if (!sameScope(q.scope, provider.scope))
        return fail('invalid_scope', `scope must be "${provider.scope}"`);
    if (!q.state)
        return fail('invalid_request', 'state is required');
    if (q.code_challenge_method !== 'S256')
        return fail('invalid_request', 'code_challenge_method must be S256');
    if (!CHALLENGE_PATTERN.test(q.code_challenge || ''))
        return fail('invalid_request', 'code_challenge must be 43 characters of URL-safe Base64');
    const shapeProblem = provider.checkAuthorizeQuery ? provider.checkAuthorizeQuery(q) : null;
    if (shapeProblem)
        return fail('invalid_request', shapeProblem);

    if (store.config.denyConsent)
        return redirect(res, withQuery(settings.redirectUri, provider.deniedParams(q.state)));

    const code = provider.makeCode();
    store.codes.set(code, {
        provider: provider.name,
        clientId: q.client_id,
        redirectUri: q.redirect_uri,
        challenge: q.code_challenge,
        scope: q.scope,
        offline: q.access_type === 'offline',
        user: takeSigningInUser(store, provider.name),
        expiresAt: Date.now() + store.config.codeLifetimeSeconds * 1000,
        redeemed: false,
        issued: [],
    });
    return redirect(res, withQuery(settings.redirectUri, provider.callbackParams(code, q.state, q)));
}

function revoke(store, tokens) {
    for (const token of tokens) {
        store.accessTokens.delete(token);
        store.refreshTokens.delete(token);
    }
}

/* Redeems a code. Any attempt with a known code uses it up, whatever its
   outcome; a second attempt also revokes what the first one obtained.
   Returns { grant } or { error, description }. */
function redeemCode(ctx, providerName, { code, clientId, redirectUri, codeVerifier }) {
    const store = ctx.state;
    if (!code)
        return { error: 'invalid_request', description: 'Missing required parameter: code' };
    const grant = store.codes.get(code);
    if (!grant || grant.provider !== providerName)
        return { error: 'invalid_grant', description: 'The authorization code is not valid' };
    if (grant.redeemed) {
        revoke(store, grant.issued);
        return { error: 'invalid_grant', description: 'The authorization code was already used' };
    }
    grant.redeemed = true;
    if (Date.now() >= grant.expiresAt)
        return { error: 'invalid_grant', description: 'The authorization code has expired' };
    if (clientId !== grant.clientId)
        return { error: 'invalid_grant', description: 'The authorization code was issued to another client' };
    if (redirectUri !== grant.redirectUri)
        return { error: 'invalid_grant', description: 'redirect_uri does not match the authorization request' };
    if (!codeVerifier)
        return { error: 'invalid_request', description: 'Missing required parameter: code_verifier' };
    if (!VERIFIER_PATTERN.test(codeVerifier) || s256(codeVerifier) !== grant.challenge)
        return { error: 'invalid_grant', description: 'code_verifier does not match the code_challenge' };
    return { grant };
}

function issueTokens(ctx, provider, { user, clientId, scope, withRefresh, fromGrant }) {
    const store = ctx.state;
    const lifetime = store.config.accessTokenLifetimeSeconds;
    const accessToken = provider.makeAccessToken();
    store.accessTokens.set(accessToken, {
        provider: provider.name, user, scope, expiresAt: Date.now() + lifetime * 1000,
    });
    let refreshToken;
    if (withRefresh) {
        refreshToken = provider.makeRefreshToken();
        store.refreshTokens.set(refreshToken, { provider: provider.name, user, clientId, scope });
    }
    if (fromGrant)
        fromGrant.issued.push(accessToken, ...(refreshToken ? [refreshToken] : []));
    return { accessToken, refreshToken, expiresIn: lifetime, user, scope };
}

/* Refresh with rotation: the refresh token used is gone afterwards, and the
   answer carries its successor. */
function refreshTokens(ctx, provider, { refreshToken, clientId, requestedScope }) {
    const store = ctx.state;
    if (!refreshToken)
        return { error: 'invalid_request', description: 'Missing required parameter: refresh_token' };
    const entry = store.refreshTokens.get(refreshToken);
    if (!entry || entry.provider !== provider.name)
        return { error: 'invalid_grant', description: 'The refresh token is not valid' };
    if (clientId !== undefined && clientId !== entry.clientId)
        return { error: 'invalid_grant', description: 'The refresh token was issued to another client' };
    if (requestedScope !== undefined) {
        const granted = scopeSet(entry.scope);
        if (![...scopeSet(requestedScope)].every((s) => granted.has(s)))
            return { error: 'invalid_scope', description: 'The requested scope exceeds what was granted' };
    }
    store.refreshTokens.delete(refreshToken);
    return { tokens: issueTokens(ctx, provider, { ...entry, withRefresh: true }) };
}

// The signed-in provider user of a "Bearer" Authorization header, or null.
function bearerUser(ctx, providerName, req) {
    const match = /^Bearer (\S+)$/i.exec(req.headers.authorization || '');
    if (!match)
        return null;
    return accessTokenUser(ctx, providerName, match[1]);
}

function accessTokenUser(ctx, providerName, token) {
    const entry = ctx.state.accessTokens.get(token);
    if (!entry || entry.provider !== providerName || Date.now() >= entry.expiresAt)
        return null;
    return entry.user;
}

// An unsigned token in the form of a JSON Web Token: the plug-in keeps it
// without looking inside.
function makeIdToken(issuer, audience, user) {
    const now = Math.floor(Date.now() / 1000);
    const part = (obj) => Buffer.from(JSON.stringify(obj)).toString('base64url');
    return [part({ alg: 'RS256', typ: 'JWT' }),
            part({ iss: issuer, aud: audience, sub: user.id, email: user.email, name: user.name, iat: now, exp: now + 3600 }),
            randomToken(64)].join('.');
}

module.exports = {
    authorize, redeemCode, issueTokens, refreshTokens, bearerUser, accessTokenUser, makeIdToken, s256,
};
