'use strict';
// Every request a client sent (test-control requests aside), exactly as it
// arrived: method, path, raw query, header lines in order and the raw body,
// so tests can check key order and that no token travels in a URL.

const MAX_ENTRIES = 5000;

class RequestLog {
    constructor() {
        this.clear();
    }

    clear() {
        this.entries = [];
        this.nextSeq = 1;
    }

    record(r) {
        const entry = {
            seq: this.nextSeq++,
            time: new Date().toISOString(),
            method: r.req.method,
            path: r.path,
            query: r.rawQuery,
            headers: pairs(r.req.rawHeaders),
            body: r.body.toString('utf8'),
            status: null,
        };
        this.entries.push(entry);
        if (this.entries.length > MAX_ENTRIES)
            this.entries.shift();
        return entry;
    }

    find(path) {
        return path ? this.entries.filter((e) => e.path === path) : this.entries;
    }
}

function pairs(raw) {
    const out = [];
    for (let i = 0; i + 1 < raw.length; i += 2)
        out.push([raw[i], raw[i + 1]]);
    return out;
}

module.exports = { RequestLog };
