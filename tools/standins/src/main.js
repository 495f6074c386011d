'use strict';
// The stand-in server: the backend, the four sign-in provider fakes and the
// test controls in one process on 127.0.0.1. Blob storage is the separate
// storage emulator process that start.sh runs next to it.

const http = require('node:http');
const { loadSettings } = require('./settings');
const { newState } = require('./state');
const { BlobStore } = require('./backend/blob-store');
const { RequestLog } = require('./request-log');
const { Faults } = require('./faults');
const { Router } = require('./router');
const { HttpError, readBody, send } = require('./http-util');

const TEST_PREFIX = '/__test/';

function buildRouter() {
    return new Router([
        ...require('./test-control').routes,
        ...require('./backend/api').routes,
        ...['google', 'github', 'microsoft', 'discord'].flatMap((name) => require(`./providers/${name}`).routes),
    ]);
}

function decodePath(rawPath) {
    try {
        return decodeURIComponent(rawPath);
    } catch {
        return rawPath;
    }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function handle(ctx, router, req, res) {
    const url = new URL(req.url, 'http://127.0.0.1');
    const r = {
        req,
        res,
        path: decodePath(url.pathname),
        rawQuery: url.search.startsWith('?') ? url.search.slice(1) : '',
        query: url.searchParams,
        body: Buffer.alloc(0),
        status: null,
    };
    // The log file names the route only: queries carry codes and states, and
    // unknown paths may carry anything.
    const found = router.find(req.method, r.path);
    const routeName = found ? found.name : '(no such path)';
    res.on('finish', () => process.stdout.write(`${new Date().toISOString()} ${req.method} ${routeName} ${res.statusCode}\n`));

    try {
        r.body = await readBody(req);
        const isControl = r.path.startsWith(TEST_PREFIX);
        if (!isControl) {
            const entry = ctx.log.record(r);
            res.on('finish', () => { entry.status = res.statusCode; });
            res.on('close', () => { if (entry.status === null) entry.status = 'dropped'; });

            const fault = ctx.faults.take(req.method, r.path, r.body.toString('utf8'));
            if (fault) {
                if (fault.delayMs > 0)
                    await sleep(fault.delayMs);
                if (fault.drop) {
                    req.socket.destroy();
                    return;
                }
                if (fault.status !== undefined) {
                    send(res, fault.status, fault.body === undefined ? { error: 'Injected failure' } : fault.body, fault.headers);
                    return;
                }
            }
        }

        if (!found)
            throw new HttpError(404, { error: 'Not found', message: 'No such endpoint' });
        if (!found.route)
            throw new HttpError(405, { error: 'Method not allowed' }, { Allow: found.allowed.join(', ') });
        await found.route.handler(ctx, r);
    } catch (err) {
        if (err instanceof HttpError) {
            send(res, err.status, err.body, err.headers);
        } else {
            process.stderr.write(`${new Date().toISOString()} internal error on ${routeName}: ${err.stack || err}\n`);
            send(res, 500, { error: 'Internal error', message: String(err.message || err) });
        }
    }
}

async function main() {
    const settings = loadSettings();
    const blobs = new BlobStore(settings);
    await blobs.ensureContainer();

    const ctx = { settings, blobs, state: newState(), log: new RequestLog(), faults: new Faults() };
    const router = buildRouter();
    const server = http.createServer((req, res) => {
        handle(ctx, router, req, res);
    });
    server.keepAliveTimeout = 5000;

    server.on('error', (err) => {
        const reason = err.code === 'EADDRINUSE'
            ? `port ${settings.backendPort} on ${settings.host} is already in use`
            : err.message;
        process.stderr.write(`stand-in server cannot listen: ${reason}\n`);
        process.exit(2);
    });
    server.listen(settings.backendPort, settings.host, () => {
        process.stdout.write(`stand-in server listening on ${settings.backendUrl}\n`);
    });

    const stop = () => {
        server.close(() => process.exit(0));
        server.closeAllConnections();
        setTimeout(() => process.exit(0), 2000).unref();
    };
    process.on('SIGTERM', stop);
    process.on('SIGINT', stop);
}

main().catch((err) => {
    process.stderr.write(`stand-in server failed to start: ${err.message}\n`);
    process.exit(1);
});
