'use strict';
// Small helpers for the stand-in tests, so they need nothing beyond bash,
// curl and node:
//   node helper.js pkce                 prints a verifier and its S256 challenge, one a line
//   node helper.js get PATH < json      prints the value at PATH (a.b.0.c): text as is, others as JSON

const crypto = require('node:crypto');

const [command, ...args] = process.argv.slice(2);

function readStdin() {
    return require('node:fs').readFileSync(0, 'utf8');
}

switch (command) {
    case 'pkce': {
        const verifier = crypto.randomBytes(32).toString('base64url');
        const challenge = crypto.createHash('sha256').update(verifier).digest('base64url');
        process.stdout.write(`${verifier}\n${challenge}\n`);
        break;
    }
    case 'get': {
        let value = JSON.parse(readStdin());
        for (const part of args[0].split('.').filter(Boolean))
            value = value === null || value === undefined ? undefined : value[part];
        if (value !== undefined)
            process.stdout.write(typeof value === 'string' ? value : JSON.stringify(value));
        break;
    }
    default:
        process.stderr.write(`unknown command ${command}\n`);
        process.exit(64);
}
