'use strict';
// Helpers for start.sh:
//   node probe.js ports-free PORT...
//       exit 0 when every port can be bound on 127.0.0.1, else name the first taken one
//   node probe.js wait-ready TIMEOUT_MS AZURITE_PID SERVER_PID AZURITE_URL BACKEND_URL
//       exit 0 once blob storage answers and the backend's health check says ok,
//       printing how long that took; exit 1 on time-out, 2 when one of the two
//       processes has died

const http = require('node:http');
const net = require('node:net');

function portFree(port) {
    return new Promise((resolve) => {
        const server = net.createServer();
        server.once('error', () => resolve(false));
        server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
    });
}

function status(url) {
    return new Promise((resolve) => {
        const req = http.get(url, { timeout: 1000 }, (res) => {
            res.resume();
            resolve(res.statusCode);
        });
        req.on('timeout', () => req.destroy());
        req.on('error', () => resolve(0));
    });
}

function alive(pid) {
    try {
        process.kill(pid, 0);
        return true;
    } catch {
        return false;
    }
}

async function portsFree(ports) {
    for (const port of ports) {
        if (!(await portFree(Number(port)))) {
            process.stderr.write(`port ${port} on 127.0.0.1 is already in use\n`);
            return 1;
        }
    }
    return 0;
}

async function waitReady(timeoutMs, azuritePid, serverPid, azuriteUrl, backendUrl) {
    const started = Date.now();
    const deadline = started + Number(timeoutMs);
    while (Date.now() < deadline) {
        for (const [name, pid] of [['blob storage', azuritePid], ['stand-in server', serverPid]]) {
            if (!alive(Number(pid))) {
                process.stderr.write(`${name} (pid ${pid}) exited during start-up\n`);
                return 2;
            }
        }
        const blobUp = (await status(`${azuriteUrl}?comp=list`)) !== 0;
        if (blobUp && (await status(`${backendUrl}/api/health`)) === 200) {
            process.stdout.write(`ready after ${Date.now() - started} ms\n`);
            return 0;
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    process.stderr.write(`the stand-ins were not ready within ${timeoutMs} ms\n`);
    return 1;
}

const [command, ...args] = process.argv.slice(2);
const run = command === 'ports-free' ? portsFree(args)
    : command === 'wait-ready' ? waitReady(...args)
    : Promise.resolve(64);
run.then((code) => process.exit(code));
