'use strict';
// Writes COUNT small blobs under PREFIX into a container of a STOPPED storage
// emulator's on-disk store, for the listing benchmark. The names make a tree:
// 100 folders of 10 sub-folders of (COUNT / 1000) files each.
//   node seed-blobs.js LOCATION ACCOUNT CONTAINER PREFIX COUNT
// LOCATION is the folder the emulator was started with (--location); the
// container must exist there (the emulator made it) and hold nothing under
// PREFIX yet. Start the emulator again on LOCATION afterwards: it reads the
// blobs from its store like any others.
//
// Why not through the emulator's REST API: every Put Blob looks the name up
// with a scan of all the blobs it holds, so seeding that way slows down as the
// store grows (about 160 puts/s at 1,000 blobs, 60 at 10,000, 13 at 30,000):
// 100,000 blobs would take hours. Here the emulator's own store classes write
// the same records as its Put Blob handler (content into its extent files, one
// blob document each into its metadata database) without that look-up, and
// save them in its own file formats.

const path = require('node:path');
const crypto = require('node:crypto');
const fs = require('node:fs');

const azurite = path.join(__dirname, '..', 'standins', 'node_modules', 'azurite', 'dist', 'src');
const load = (file) => require(path.join(azurite, file)).default;
const LokiBlobMetadataStore = load('blob/persistence/LokiBlobMetadataStore');
const LokiExtentMetadataStore = load('common/persistence/LokiExtentMetadataStore');
const FSExtentStore = load('common/persistence/FSExtentStore');
const Logger = load('common/Logger');
const blobConstants = require(path.join(azurite, 'blob', 'utils', 'constants'));
const { newEtag } = require(path.join(azurite, 'common', 'utils', 'utils'));
const Models = require(path.join(azurite, 'blob', 'generated', 'artifacts', 'models'));

// Blobs written at once: the extent store spreads them over its own writers.
const inFlight = 64;

function nameOf(prefix, count) {
    const perLeaf = Math.max(1, Math.ceil(count / 1000));
    return (i) => {
        const leaf = Math.floor(i / perLeaf);
        const folder = String(Math.floor(leaf / 10)).padStart(3, '0');
        const sub = String(leaf % 10);
        return `${prefix}session-${folder}/take-${sub}/clip ${String(i).padStart(6, '0')}.wav`;
    };
}

// What the emulator's Put Blob stores for a body sent without headers of its own.
function blobDocument(account, container, name, body, persistency) {
    const date = new Date();
    return {
        deleted: false,
        metadata: undefined,
        accountName: account,
        containerName: container,
        name,
        properties: {
            creationTime: date,
            lastModified: date,
            etag: newEtag(),
            contentLength: body.length,
            contentType: 'application/octet-stream',
            contentEncoding: undefined,
            contentLanguage: undefined,
            contentMD5: crypto.createHash('md5').update(body).digest(),
            contentDisposition: undefined,
            cacheControl: undefined,
            blobType: Models.BlobType.BlockBlob,
            leaseStatus: Models.LeaseStatusType.Unlocked,
            leaseState: Models.LeaseStateType.Available,
            serverEncrypted: true,
            accessTier: Models.AccessTier.Hot,
            accessTierInferred: true,
            accessTierChangeTime: date,
        },
        snapshot: '',
        isCommitted: true,
        persistency,
        blobTags: undefined,
    };
}

async function main() {
    const [location, account, container, prefix, countText] = process.argv.slice(2);
    const count = Number(countText);
    if (!location || !account || !container || prefix === undefined || !(Number.isInteger(count) && count > 0))
        throw new Error('usage: node seed-blobs.js LOCATION ACCOUNT CONTAINER PREFIX COUNT');
    const metadataPath = path.join(location, blobConstants.DEFAULT_BLOB_LOKI_DB_PATH);
    if (!fs.existsSync(metadataPath))
        throw new Error(`no emulator store in ${location}`);

    const metadataStore = new LokiBlobMetadataStore(metadataPath, false);
    const extentMetadataStore = new LokiExtentMetadataStore(
        path.join(location, blobConstants.DEFAULT_BLOB_EXTENT_LOKI_DB_PATH), false);
    const extentStore = new FSExtentStore(extentMetadataStore, [{
        locationId: 'Default',
        locationPath: path.join(location, blobConstants.DEFAULT_BLOB_PERSISTENCE_PATH),
        maxConcurrency: blobConstants.DEFAULT_WRITE_CONCURRENCY_PER_LOCATION,
    }], Logger);
    await metadataStore.init();
    await extentMetadataStore.init();
    await extentStore.init();

    const db = metadataStore.db;
    const containers = db.getCollection(metadataStore.CONTAINERS_COLLECTION);
    if (!containers.findOne({ accountName: account, name: container }))
        throw new Error(`no container ${container} in the store`);
    const blobs = db.getCollection(metadataStore.BLOBS_COLLECTION);
    if (blobs.data.some((b) => b.accountName === account && b.containerName === container && b.name.startsWith(prefix)))
        throw new Error(`the container already holds blobs under ${prefix}`);

    const nameAt = nameOf(prefix, count);
    let next = 0;
    const writer = async () => {
        while (next < count) {
            const i = next++;
            const body = Buffer.alloc(1 + (i % 97), 7);
            const persistency = await extentStore.appendExtent(body);
            if (persistency.count !== body.length)
                throw new Error(`the extent store wrote ${persistency.count} bytes of ${body.length}`);
            blobs.insert(blobDocument(account, container, nameAt(i), body, persistency));
        }
    };
    await Promise.all(Array.from({ length: inFlight }, writer));

    // Closing saves both databases in the emulator's own format.
    await extentStore.close();
    await extentMetadataStore.close();
    await metadataStore.close();
}

main().catch((err) => {
    process.stderr.write(`seed-blobs: ${err.message}\n`);
    process.exit(1);
});
