'use strict';
// Writes COUNT small blobs under PREFIX into a container, many requests at
// once over kept-alive connections, for the listing benchmark. The names make
// a tree: 100 folders of 10 sub-folders of (COUNT / 1000) files each.
//   node seed-blobs.js CONTAINER_SAS_URL PREFIX COUNT
// Prints nothing on success; the URL (with its signature) is never printed.

const http = require('node:http');

async function main() {
    const [containerUrl, prefix, countText] = process.argv.slice(2);
    const count = Number(countText);
    if (!containerUrl || prefix === undefined || !(count > 0))
        throw new Error('usage: node seed-blobs.js CONTAINER_SAS_URL PREFIX COUNT');

    const url = new URL(containerUrl);
    if (url.protocol !== 'http:' || url.hostname !== '127.0.0.1')
        throw new Error('only a local emulator is seeded');

    const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });
    const perLeaf = Math.max(1, Math.ceil(count / 1000));
    const nameOf = (i) => {
        const leaf = Math.floor(i / perLeaf);
        const folder = String(Math.floor(leaf / 10)).padStart(3, '0');
        const sub = String(leaf % 10);
        return `${prefix}session-${folder}/take-${sub}/clip ${String(i).padStart(6, '0')}.wav`;
    };

    const put = (name, body) => new Promise((resolve, reject) => {
        const target = new URL(url);
        target.pathname = `${url.pathname}/${name.split('/').map(encodeURIComponent).join('/')}`;
        const req = http.request(target, {
            method: 'PUT', agent,
            headers: { 'x-ms-blob-type': 'BlockBlob', 'x-ms-version': '2021-08-06', 'content-length': body.length },
        }, (res) => {
            res.resume();
            res.on('end', () => (res.statusCode === 201 ? resolve() : reject(new Error(`status ${res.statusCode}`))));
        });
        req.on('error', reject);
        req.end(body);
    });

    // A busy emulator drops a connection now and then: each blob is tried a few times.
    const putWithRetry = async (name, body) => {
        for (let attempt = 1; ; ++attempt) {
            try {
                return await put(name, body);
            } catch (err) {
                if (attempt >= 5)
                    throw err;
                await new Promise((r) => setTimeout(r, 200 * attempt));
            }
        }
    };

    let next = 0;
    const worker = async () => {
        while (next < count) {
            const i = next++;
            await putWithRetry(nameOf(i), Buffer.alloc(1 + (i % 97), 7));
        }
    };
    await Promise.all(Array.from({ length: 16 }, worker));
    agent.destroy();
}

main().catch((err) => {
    process.stderr.write(`seed-blobs: ${err.message}\n`);
    process.exit(1);
});
