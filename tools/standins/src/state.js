'use strict';
// Everything the stand-ins remember lives in one object, so a reset is one
// assignment and no handler keeps state of its own.

const { HttpError } = require('./http-util');

function defaultConfig() {
    return {
        sasLifetimeSeconds: 3600,        // may be 0 or negative: grants that are already expired
        quotaMB: null,                    // null: the tier's storage
        usedMB: 0,                        // added to what the user's blobs take
        usageFromBlobs: true,             // false: usage is usedMB alone, no blob is listed for it
        tier: 'free',
        verified: true,
        minPluginVersion: '0.7.0.0',
        latestPluginVersion: '0.7.6.1',
        accessTokenLifetimeSeconds: 3600,
        codeLifetimeSeconds: 60,
        denyConsent: false,               // the user refuses at every provider's consent step
        nextUser: null,                   // identity for the next sign-in, then the default again
        endSharesWithFolder: true,        // false: moving, renaming or deleting a shared folder leaves its links
    };
}

const TIER_LIMITS = {
    free: { maxProjects: 1, maxCollabsPerProject: 1, storageMB: 200 },
    starter: { maxProjects: 5, maxCollabsPerProject: 5, storageMB: 5120 },
    pro: { maxProjects: 100, maxCollabsPerProject: 50, storageMB: 51200 },
};

const DEFAULT_USER = { email: 'tester@quillmere.test', name: 'Quillmere Tester' };

function newState() {
    return {
        config: defaultConfig(),
        codes: new Map(),          // authorization code -> grant waiting for its exchange
        accessTokens: new Map(),   // provider access token -> { provider, user, expiresAt, scope }
        refreshTokens: new Map(),  // provider refresh token -> { provider, user, clientId, scope }
        users: new Map(),          // provider + ":" + provider user id -> backend user
        projects: new Map(),
        shares: new Map(),         // QuickShare token -> share
        sentEmails: [],
    };
}

const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const isVersion = (v) => typeof v === 'string' && /^\d+(\.\d+){0,3}$/.test(v);

const CONFIG_RULES = {
    sasLifetimeSeconds: isFiniteNumber,
    quotaMB: (v) => v === null || (isFiniteNumber(v) && v >= 0),
    usedMB: (v) => isFiniteNumber(v) && v >= 0,
    usageFromBlobs: (v) => typeof v === 'boolean',
    tier: (v) => typeof v === 'string' && v in TIER_LIMITS,
    verified: (v) => typeof v === 'boolean',
    minPluginVersion: (v) => v === '' || isVersion(v),
    latestPluginVersion: (v) => v === '' || isVersion(v),
    accessTokenLifetimeSeconds: isFiniteNumber,
    codeLifetimeSeconds: isFiniteNumber,
    denyConsent: (v) => typeof v === 'boolean',
    endSharesWithFolder: (v) => typeof v === 'boolean',
    nextUser: (v) => v === null || (typeof v === 'object' && !Array.isArray(v)
        && ['email', 'name', 'id', 'login'].every((k) => v[k] === undefined || typeof v[k] === 'string')),
};

// Applies a partial configuration; unknown keys and wrong types are refused
// whole, so a typo in a test fails loudly instead of being ignored.
function applyConfig(state, patch) {
    if (typeof patch !== 'object' || patch === null || Array.isArray(patch))
        throw new HttpError(400, { error: 'configure expects a JSON object' });
    for (const [key, value] of Object.entries(patch)) {
        if (!(key in CONFIG_RULES))
            throw new HttpError(400, { error: `unknown setting: ${key}` });
        if (!CONFIG_RULES[key](value))
            throw new HttpError(400, { error: `bad value for ${key}` });
    }
    Object.assign(state.config, patch);
    return state.config;
}

module.exports = { newState, defaultConfig, applyConfig, TIER_LIMITS, DEFAULT_USER };
