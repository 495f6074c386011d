'use strict';
// Small helpers shared by every handler: reading bodies, answering, ids.

const crypto = require('node:crypto');

const MAX_BODY_BYTES = 1024 * 1024;

class HttpError extends Error {
    constructor(status, body, headers = {}) {
        super(typeof body === 'object' && body !== null ? (body.message || body.error || `HTTP ${status}`) : String(body));
        this.status = status;
        this.body = body;
        this.headers = headers;
    }
}

function readBody(req) {
    return new Promise((resolve, reject) => {
        const chunks = [];
        let size = 0;
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > MAX_BODY_BYTES) {
                reject(new HttpError(413, { error: 'Payload too large' }));
                req.destroy();
                return;
            }
            chunks.push(chunk);
        });
        req.on('end', () => resolve(Buffer.concat(chunks)));
        req.on('error', reject);
    });
}

function send(res, status, body, headers = {}) {
    if (res.headersSent || res.destroyed)
        return;
    let payload = body;
    const allHeaders = { ...headers };
    if (typeof body === 'object' && body !== null && !Buffer.isBuffer(body)) {
        payload = JSON.stringify(body);
        if (!allHeaders['Content-Type'])
            allHeaders['Content-Type'] = 'application/json; charset=utf-8';
    }
    payload = payload === undefined ? '' : payload;
    allHeaders['Content-Length'] = Buffer.byteLength(payload);
    res.writeHead(status, allHeaders);
    res.end(payload);
}

function sendHtml(res, status, title, text) {
    const escape = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
    send(res, status,
         `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${escape(title)}</title></head>`
         + `<body><h1>${escape(title)}</h1><p>${escape(text)}</p></body></html>`,
         { 'Content-Type': 'text/html; charset=utf-8' });
}

function redirect(res, location) {
    send(res, 302, '', { Location: location });
}

function contentTypeIs(req, expected) {
    const value = (req.headers['content-type'] || '').split(';')[0].trim().toLowerCase();
    return value === expected;
}

// Parses a JSON body that must be an object; anything else is the caller's 400.
function parseJsonObject(buffer) {
    let value;
    try {
        value = JSON.parse(buffer.toString('utf8'));
    } catch {
        return null;
    }
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? value : null;
}

function parseForm(buffer) {
    const params = new URLSearchParams(buffer.toString('utf8'));
    const out = {};
    for (const [key, value] of params) {
        if (!(key in out))
            out[key] = value;
    }
    return out;
}

function randomToken(bytes = 32) {
    return crypto.randomBytes(bytes).toString('base64url');
}

function randomAlnum(count) {
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
    let out = '';
    while (out.length < count)
        out += alphabet[crypto.randomInt(alphabet.length)];
    return out;
}

function randomHex(bytes) {
    return crypto.randomBytes(bytes).toString('hex');
}

function isoSeconds(ms) {
    return new Date(ms).toISOString().replace(/\.\d{3}Z$/, 'Z');
}

module.exports = {
    HttpError, readBody, send, sendHtml, redirect, contentTypeIs, parseJsonObject, parseForm,
    randomToken, randomAlnum, randomHex, isoSeconds,
};
