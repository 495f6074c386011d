'use strict';
// Faults injected by tests: for the next N requests to a path (and, with
// bodyContains, only those whose body holds that text), answer with a given
// status, wait first, or drop the connection without an answer.

const { HttpError } = require('./http-util');

function checkFault(spec) {
    if (typeof spec !== 'object' || spec === null || Array.isArray(spec))
        throw new HttpError(400, { error: 'fault expects a JSON object' });
    const known = ['path', 'method', 'bodyContains', 'count', 'status', 'body', 'headers', 'delayMs', 'drop'];
    for (const key of Object.keys(spec)) {
        if (!known.includes(key))
            throw new HttpError(400, { error: `unknown fault field: ${key}` });
    }
    if (typeof spec.path !== 'string' || !spec.path.startsWith('/'))
        throw new HttpError(400, { error: 'path must start with /' });
    if (spec.bodyContains !== undefined && (typeof spec.bodyContains !== 'string' || spec.bodyContains === ''))
        throw new HttpError(400, { error: 'bodyContains must be a non-empty string' });
    const count = spec.count === undefined ? 1 : spec.count;
    if (!Number.isInteger(count) || count < 1)
        throw new HttpError(400, { error: 'count must be a positive integer' });
    if (spec.status !== undefined && !(Number.isInteger(spec.status) && spec.status >= 100 && spec.status <= 599))
        throw new HttpError(400, { error: 'status must be an HTTP status' });
    if (spec.delayMs !== undefined && !(Number.isFinite(spec.delayMs) && spec.delayMs >= 0 && spec.delayMs <= 120000))
        throw new HttpError(400, { error: 'delayMs must be between 0 and 120000' });
    if (spec.drop !== undefined && typeof spec.drop !== 'boolean')
        throw new HttpError(400, { error: 'drop must be true or false' });
    if (spec.status === undefined && !spec.drop && spec.delayMs === undefined)
        throw new HttpError(400, { error: 'a fault needs status, delayMs or drop' });
    return {
        path: spec.path,
        method: spec.method ? String(spec.method).toUpperCase() : null,
        bodyContains: spec.bodyContains || null,
        remaining: count,
        status: spec.status,
        body: spec.body,
        headers: spec.headers || {},
        delayMs: spec.delayMs || 0,
        drop: spec.drop === true,
    };
}

class Faults {
    constructor() {
        this.pending = [];
    }

    add(spec) {
        const fault = checkFault(spec);
        this.pending.push(fault);
        return fault;
    }

    clear() {
        this.pending = [];
    }

    // The first fault for this request, counted down; null when none applies.
    take(method, path, body) {
        const fault = this.pending.find((f) => f.path === path && (!f.method || f.method === method)
                                            && (!f.bodyContains || body.includes(f.bodyContains)));
        if (!fault)
            return null;
        if (--fault.remaining === 0)
            this.pending = this.pending.filter((f) => f !== fault);
        return fault;
    }
}

module.exports = { Faults };
