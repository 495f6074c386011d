'use strict';
// Settings come from standins.conf next to the scripts; a variable of the same
// name in the environment wins. Nothing secret or environment-specific is
// written into the server's code itself.

const fs = require('node:fs');
const path = require('node:path');

const CONF_FILE = path.join(__dirname, '..', 'standins.conf');

function parseConf(text) {
    const values = {};
    for (const rawLine of text.split(/\r?\n/)) {
        const line = rawLine.trim();
        if (line === '' || line.startsWith('#'))
            continue;
        const eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        values[line.slice(0, eq).trim()] = line.slice(eq + 1).trim();
    }
    return values;
}

function loadSettings(env = process.env, confFile = CONF_FILE) {
    const fromFile = fs.existsSync(confFile) ? parseConf(fs.readFileSync(confFile, 'utf8')) : {};
    const get = (name) => (env[name] !== undefined ? env[name] : fromFile[name]);

    const required = (name) => {
        const value = get(name);
        if (value === undefined || value === '')
            throw new Error(`setting ${name} is missing (standins.conf or environment)`);
        return value;
    };

    const port = (name) => {
        const value = Number(required(name));
        if (!Number.isInteger(value) || value < 1 || value > 65535)
            throw new Error(`setting ${name} is not a port number`);
        if (value === 8080)
            throw new Error(`setting ${name} may not be 8080: that is the plug-in's sign-in callback port`);
        return value;
    };

    const azurePort = port('QM_AZURITE_PORT');
    const backendPort = port('QM_BACKEND_PORT');
    const account = required('QM_AZURITE_ACCOUNT');

    return {
        host: '127.0.0.1',
        backendPort,
        backendUrl: `http://127.0.0.1:${backendPort}`,
        azuritePort: azurePort,
        blobAccount: account,
        blobAccountKey: required('QM_AZURITE_ACCOUNT_KEY'),
        blobServiceUrl: `http://127.0.0.1:${azurePort}/${account}`,
        container: required('QM_BLOB_CONTAINER'),
        redirectUri: required('QM_REDIRECT_URI'),
        clientIds: {
            google: required('QM_GOOGLE_CLIENT_ID'),
            microsoft: required('QM_MICROSOFT_CLIENT_ID'),
            github: required('QM_GITHUB_CLIENT_ID'),
            discord: required('QM_DISCORD_CLIENT_ID'),
        },
        discordClientSecret: get('QM_DISCORD_CLIENT_SECRET') || '',
    };
}

module.exports = { loadSettings, parseConf };
