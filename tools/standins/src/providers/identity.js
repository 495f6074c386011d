'use strict';
// Who signs in at a provider fake: the configured next user once, otherwise
// the default tester. Ids are derived from the e-mail address, so the same
// person signing in twice keeps the same id, in each provider's own id form.

const crypto = require('node:crypto');
const { DEFAULT_USER } = require('../state');

function digest(provider, email) {
    return crypto.createHash('sha256').update(`${provider}\n${email.toLowerCase()}`).digest();
}

function digitsFrom(bytes, count) {
    let out = '';
    for (let i = 0; out.length < count; ++i)
        out += String(bytes[i % bytes.length] % 10);
    return (out[0] === '0' ? '1' : out[0]) + out.slice(1, count);
}

function providerUserId(provider, email) {
    const bytes = digest(provider, email);
    switch (provider) {
        case 'google': return digitsFrom(bytes, 21);
        case 'github': return digitsFrom(bytes, 8);          // a JSON number in GitHub's answers
        case 'discord': return digitsFrom(bytes, 18);
        case 'microsoft': {
            const hex = bytes.toString('hex');
            return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20, 32)}`;
        }
        default: throw new Error(`unknown provider ${provider}`);
    }
}

// Takes the next user out of the configuration (it is used once).
function takeSigningInUser(state, provider) {
    const next = state.config.nextUser;
    state.config.nextUser = null;
    const email = (next && next.email) || DEFAULT_USER.email;
    const name = (next && next.name) || DEFAULT_USER.name;
    const login = (next && next.login) || email.split('@')[0].replace(/[^A-Za-z0-9-]/g, '-');
    const id = (next && next.id) || providerUserId(provider, email);
    return { provider, id, email, name, login };
}

module.exports = { takeSigningInUser, providerUserId };
